// The catalogue of reasons: every code with its words in English, the
// source of every translation. The whole text goes to Details, the
// tooltip, the terminal and the JSON; the brief one must fit the two lines
// beside the bar, in every language, with an address or a path in it.

#include "Reasons.h"

#include <memory>
#include <mutex>

namespace reasons {

const char* const kLoginFailed = QT_TRANSLATE_NOOP("Reason", "Login failed");
const char* const kListingFailed = QT_TRANSLATE_NOOP("Reason", "Listing failed");
const char* const kOpeningFailed = QT_TRANSLATE_NOOP("Reason", "Opening the remote file failed");
const char* const kWritingFailed = QT_TRANSLATE_NOOP("Reason", "Writing to the panel failed");
const char* const kNotConfirmed = QT_TRANSLATE_NOOP("Reason", "The panel did not confirm the backup");
const char* const kReadingFailed = QT_TRANSLATE_NOOP("Reason", "Reading the file from the panel failed");
const char* const kSizeFailed = QT_TRANSLATE_NOOP("Reason", "Asking the panel the size of the file failed");

// "<lead>: <what went wrong><reply>."
const char* const kLeadFrame = QT_TRANSLATE_NOOP("Reason", "%1: %2%3.");
const char* const kReplyFrame = QT_TRANSLATE_NOOP("Reason", " (panel reply %1)");
const char* const kBareReplyFrame = QT_TRANSLATE_NOOP("Reason", " (panel reply %1, a code without text)");

const ReasonEntry kLoginRefused {"login.refused", QT_TRANSLATE_NOOP("Reason", "the panel refused the user name or password"),
                                 QT_TRANSLATE_NOOP("Reason", "Login refused. Check user and password.")};
const ReasonEntry kNothingListens {
    "panel.not-listening",
    QT_TRANSLATE_NOOP("Reason", "nothing listens at %1 port %2: the connection was refused (check the address and port in Panel "
                                "Settings, and that the panel's FTP service is on)"),
    QT_TRANSLATE_NOOP("Reason", "%1:%2 refuses. Check the address.")};
const ReasonEntry kUnreachable {
    "panel.unreachable",
    QT_TRANSLATE_NOOP("Reason", "the panel could not be reached at %1 port %2: the connection failed"
                                " (check the address in Panel Settings, the cable, and that the panel is on and on this computer's network)"),
    QT_TRANSLATE_NOOP("Reason", "%1:%2 is out of reach. Check the cable.")};
const ReasonEntry kNoRoute {
    "panel.no-route",
    QT_TRANSLATE_NOOP("Reason", "the panel could not be reached at %1 port %2: there is no route to it (a panel that is off, or "
                                "a firewall that rejects)"
                                " (check the address in Panel Settings, the cable, and that the panel is on and on this computer's network)"),
    QT_TRANSLATE_NOOP("Reason", "%1:%2: no route. Is the panel on?")};
const ReasonEntry kNoNetwork {
    "panel.no-network",
    QT_TRANSLATE_NOOP("Reason", "the panel could not be reached at %1 port %2: this computer has no network that leads to "
                                "it"
                                " (check the address in Panel Settings, the cable, and that the panel is on and on this computer's network)"),
    QT_TRANSLATE_NOOP("Reason", "%1:%2 not on any network. Check cable.")};
const ReasonEntry kFirewallHere {
    "connect.firewall",
    QT_TRANSLATE_NOOP("Reason", "the panel could not be reached at %1 port %2: a firewall on this computer refused the "
                                "connection"
                                " (check the address in Panel Settings, the cable, and that the panel is on and on this computer's network)"),
    QT_TRANSLATE_NOOP("Reason", "A firewall here blocks %1:%2.")};
const ReasonEntry kNoAnswerInTime {
    "panel.unreachable",
    QT_TRANSLATE_NOOP("Reason", "the panel could not be reached at %1 port %2: nothing took the connection within %3 "
                                "s"
                                " (check the address in Panel Settings, the cable, and that the panel is on and on this computer's network)"),
    QT_TRANSLATE_NOOP("Reason", "%1:%2 does not answer. Check the cable.")};
const ReasonEntry kUnresolved {"address.unresolved", QT_TRANSLATE_NOOP("Reason", "the address %1 port %2 cannot be resolved"),
                               QT_TRANSLATE_NOOP("Reason", "Unknown address %1. Check it.")};
const ReasonEntry kConnectBack {
    "connect-back.firewall",
    QT_TRANSLATE_NOOP("Reason", "the panel could not connect back to this computer; a firewall here may block it (the "
                                "panel needs active-mode FTP)"),
    QT_TRANSLATE_NOOP("Reason", "The panel cannot connect back: firewall?")};
const ReasonEntry kPanelBusy {"panel.busy", QT_TRANSLATE_NOOP("Reason", "the panel is busy or allows no more sessions"),
                              QT_TRANSLATE_NOOP("Reason", "The panel is busy. Try again later.")};
const ReasonEntry kSessionEnded {
    "session.ended",
    QT_TRANSLATE_NOOP("Reason", "the panel ended the session (its FTP service may be shutting down or restarting)"),
    QT_TRANSLATE_NOOP("Reason", "The panel ended the session. Try again.")};
const ReasonEntry kPanelBrokeOff {"transfer.broken-by-panel", QT_TRANSLATE_NOOP("Reason", "the panel broke the transfer off"),
                                  QT_TRANSLATE_NOOP("Reason", "The panel broke off. Upload again.")};
const ReasonEntry kCannotWrite {"panel.write-failed",
                                QT_TRANSLATE_NOOP("Reason", "the panel could not write the backup; its storage may be full"),
                                QT_TRANSLATE_NOOP("Reason", "The panel could not write it. Full?")};
const ReasonEntry kNoRoom {"panel.full", QT_TRANSLATE_NOOP("Reason", "the panel has no room for the backup"),
                           QT_TRANSLATE_NOOP("Reason", "The panel has no room for the backup.")};
const ReasonEntry kDataRefused {"data.refused", QT_TRANSLATE_NOOP("Reason", "the panel refused the data"),
                                QT_TRANSLATE_NOOP("Reason", "The panel refused the data.")};
const ReasonEntry kTransferRefused {"transfer.refused", QT_TRANSLATE_NOOP("Reason", "the panel refused the transfer"),
                                    QT_TRANSLATE_NOOP("Reason", "The panel refused the transfer.")};
const ReasonEntry kReplyTimeout {"panel.timeout", QT_TRANSLATE_NOOP("Reason", "the panel did not answer in time"),
                                 QT_TRANSLATE_NOOP("Reason", "The panel did not answer in time.")};
const ReasonEntry kOddReply {"panel.odd-reply", QT_TRANSLATE_NOOP("Reason", "the panel gave an unexpected answer"),
                             QT_TRANSLATE_NOOP("Reason", "The panel gave an unexpected answer.")};
const ReasonEntry kStoreRefused {"store.refused", QT_TRANSLATE_NOOP("Reason", "the panel refused to store the file"),
                                 QT_TRANSLATE_NOOP("Reason", "The panel refused to store the file.")};
const ReasonEntry kStoreIncomplete {"store.incomplete", QT_TRANSLATE_NOOP("Reason", "the panel reported the store as incomplete"),
                                    QT_TRANSLATE_NOOP("Reason", "The store is incomplete. Upload again.")};
const ReasonEntry kPortRefused {"data-port.refused", QT_TRANSLATE_NOOP("Reason", "the panel refused the data port"),
                                QT_TRANSLATE_NOOP("Reason", "The panel refused the data port.")};
const ReasonEntry kRequestRefused {"request.refused", QT_TRANSLATE_NOOP("Reason", "the panel refused the request"),
                                   QT_TRANSLATE_NOOP("Reason", "The panel refused the request.")};
const ReasonEntry kTypeRefused {"type.refused", QT_TRANSLATE_NOOP("Reason", "the panel refused the transfer type"),
                                QT_TRANSLATE_NOOP("Reason", "The panel refused the transfer type.")};
const ReasonEntry kConnectionLost {"connection.lost", QT_TRANSLATE_NOOP("Reason", "the connection to the panel was lost"),
                                   QT_TRANSLATE_NOOP("Reason", "The connection was lost. Try again.")};
const ReasonEntry kForeignPeer {"data-port.foreign",
                                QT_TRANSLATE_NOOP("Reason", "a computer other than the panel connected to the data port"),
                                QT_TRANSLATE_NOOP("Reason", "Another computer took the data port.")};
const ReasonEntry kBrokenOff {"transfer.broken-off", QT_TRANSLATE_NOOP("Reason", "the transfer was broken off"),
                              QT_TRANSLATE_NOOP("Reason", "The transfer was broken off.")};
const ReasonEntry kReplyTooLong {
    "reply.too-long",
    QT_TRANSLATE_NOOP("Reason", "the panel's reply was too long: more than %1 bytes (%2 KiB, the most this computer's FTP "
                                "library reads of the replies to one command), which no panel sends"),
    QT_TRANSLATE_NOOP("Reason", "The panel's reply was too long.")};
const ReasonEntry kEprtRefused {
    "eprt.refused",
    QT_TRANSLATE_NOOP("Reason", "the panel refused EPRT (panel reply %1), which a connection over IPv6 needs for its data "
                                "connection: set the panel's IPv4 address in Panel Settings"),
    QT_TRANSLATE_NOOP("Reason", "No IPv6 data port. Set an IPv4 address.")};
const ReasonEntry kLibrary {"link.library", "%1", nullptr, false};
const ReasonEntry kLinkOther {"link.other", "%1", nullptr, false};

const ReasonEntry kInUse {
    "panel.in-use",
    QT_TRANSLATE_NOOP("Reason", "Another Torlund is sending a backup to the panel at %1: wait until it has finished, then "
                                "upload again."),
    QT_TRANSLATE_NOOP("Reason", "Another Torlund has %1. Wait.")};
const ReasonEntry kInUseBackup {
    "panel.in-use",
    QT_TRANSLATE_NOOP("Reason", "Another Torlund is using the panel at %1: wait until it has finished, then back up again."),
    QT_TRANSLATE_NOOP("Reason", "Another Torlund has %1. Wait.")};
const ReasonEntry kInUseCompare {
    "panel.in-use",
    QT_TRANSLATE_NOOP("Reason", "Another Torlund is using the panel at %1: wait until it has finished, then compare again."),
    QT_TRANSLATE_NOOP("Reason", "Another Torlund has %1. Wait.")};
const ReasonEntry kKeyringLocked {
    "keyring.locked",
    QT_TRANSLATE_NOOP("Reason", "The system keyring is locked, so the panel's factory password was tried: unlock the "
                                "keyring, or enter the password for this run in Panel Settings."),
    nullptr};
const ReasonEntry kMayBeStarting {
    "panel.may-be-starting",
    QT_TRANSLATE_NOOP("Reason", "If the panel has just been reset, it may still be starting: choose to wait for it (Wait "
                                "for a Panel That Is Starting in the menu; torlund-cli --wait), then try again."),
    nullptr};
const ReasonEntry kWaitedInVain {"wait.in-vain", QT_TRANSLATE_NOOP("Reason", "Nothing answered in %1 of waiting (%2 tries)."),
                                 nullptr};
const ReasonEntry kNoXmlListed {"listing.no-backup", QT_TRANSLATE_NOOP("Reason", "The panel lists no *.XML file."),
                                QT_TRANSLATE_NOOP("Reason", "The panel lists no *.XML file.")};
const ReasonEntry kOtherModel {
    "panel.other-model",
    QT_TRANSLATE_NOOP("Reason", "The panel lists %1 and no %2: it is a %3 panel, and %4 is a %5 backup. Nothing was sent."),
    QT_TRANSLATE_NOOP("Reason", "A %3 panel; this is a %5 backup.")};
const ReasonEntry kDirectoryNamedLikeBackup {
    "listing.directory",
    QT_TRANSLATE_NOOP("Reason", "The panel's %1 is a directory, not a file. It cannot take the backup under that name. "
                                "Nothing was sent."),
    QT_TRANSLATE_NOOP("Reason", "%1 is a directory on the panel.")};

const ReasonEntry kConfirmedReadBack {
    "restore.confirmed",
    QT_TRANSLATE_NOOP("Reason", "The panel confirmed and holds exactly this backup: %1 bytes read back and compared."),
    QT_TRANSLATE_NOOP("Reason", "Restored: the panel holds exactly this backup (%1 bytes).")};
const ReasonEntry kConfirmedAll {"restore.confirmed", QT_TRANSLATE_NOOP("Reason", "The panel confirmed and holds all %1 bytes."),
                                 QT_TRANSLATE_NOOP("Reason", "Restored: the panel holds all %1 bytes.")};

const std::vector<const ReasonEntry*>& All()
{
    static const std::vector<const ReasonEntry*> all {
        &kLoginRefused, &kNothingListens, &kUnreachable, &kNoRoute, &kNoNetwork, &kFirewallHere, &kNoAnswerInTime,
        &kUnresolved, &kConnectBack, &kPanelBusy, &kSessionEnded, &kPanelBrokeOff, &kCannotWrite, &kNoRoom,
        &kDataRefused, &kTransferRefused, &kReplyTimeout, &kOddReply, &kStoreRefused, &kStoreIncomplete,
        &kPortRefused, &kRequestRefused, &kTypeRefused, &kConnectionLost, &kForeignPeer, &kBrokenOff, &kReplyTooLong, &kEprtRefused, &kLibrary, &kLinkOther,
        &kConfirmedReadBack, &kConfirmedAll, &kInUse, &kInUseBackup, &kInUseCompare, &kKeyringLocked, &kMayBeStarting, &kWaitedInVain, &kNoXmlListed, &kOtherModel, &kDirectoryNamedLikeBackup,
    };
    return all;
}

const std::vector<const char*>& Frames()
{
    static const std::vector<const char*> frames {kLoginFailed, kListingFailed, kOpeningFailed, kWritingFailed,
                                                  kNotConfirmed, kReadingFailed, kSizeFailed, kLeadFrame, kBareReplyFrame, kReplyFrame};
    return frames;
}

}  // namespace reasons

Reason MakeReason(const ReasonEntry& entry, std::vector<std::string> args)
{
    Reason reason;
    reason.entry = &entry;
    reason.args = std::move(args);
    return reason;
}

std::string FillReason(const std::string& text, const std::vector<std::string>& args)
{
    std::string filled;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9') {
            const size_t n = static_cast<size_t>(text[i + 1] - '1');
            if (n < args.size())
                filled += args[n];
            ++i;
        } else {
            filled += text[i];
        }
    }
    return filled;
}

namespace {

std::string Translated(ReasonTranslator translate, const char* text)
{
    return translate != nullptr ? translate(text) : std::string(text);
}

std::vector<std::string> ShownArgs(const Reason& reason, std::string (*shown)(const std::string&))
{
    std::vector<std::string> args = reason.args;
    if (shown != nullptr)
        for (std::string& arg : args)
            arg = shown(arg);
    return args;
}

std::string Head(const Reason& reason, ReasonTranslator translate, std::string (*shown)(const std::string&))
{
    const ReasonEntry& entry = *reason.entry;
    const std::string body = FillReason(entry.translated ? Translated(translate, entry.text) : std::string(entry.text),
                                        ShownArgs(reason, shown));
    const std::string reply = reason.reply.empty()
                                  ? std::string()
                                  : FillReason(Translated(translate, reason.bBareReply ? reasons::kBareReplyFrame
                                                                                       : reasons::kReplyFrame),
                                               {shown != nullptr ? shown(reason.reply) : reason.reply});
    if (reason.lead == nullptr)
        return body + reply;
    return FillReason(Translated(translate, reasons::kLeadFrame), {Translated(translate, reason.lead), body, reply});
}

}  // namespace

Reason PlainReason(const char* code, const std::string& words)
{
    // One entry per code, kept for the program's life: a reason points at it.
    static std::mutex mutex;
    static std::vector<std::unique_ptr<ReasonEntry>> entries;
    const std::lock_guard<std::mutex> lock(mutex);
    const ReasonEntry* found = nullptr;
    for (const auto& entry : entries)
        if (std::string(entry->code) == code)
            found = entry.get();
    if (found == nullptr) {
        entries.push_back(std::make_unique<ReasonEntry>(ReasonEntry {code, "%1", nullptr, false}));
        found = entries.back().get();
    }
    return MakeReason(*found, {words});
}

std::string ReasonWords(const Reason& reason, ReasonTranslator translate, std::string (*shown)(const std::string&))
{
    if (reason.empty())
        return std::string();
    std::string words = Head(reason, translate, shown);
    for (const Reason& next : reason.then) {
        const std::string more = ReasonWords(next, translate, shown);
        if (!more.empty())
            words += (words.empty() ? "" : " ") + more;
    }
    return words;
}

std::string ReasonBriefWords(const Reason& reason, ReasonTranslator translate, std::string (*shown)(const std::string&))
{
    if (reason.empty())
        return std::string();
    if (reason.entry->brief == nullptr)
        return Head(reason, translate, shown);
    return FillReason(Translated(translate, reason.entry->brief), ShownArgs(reason, shown));
}
