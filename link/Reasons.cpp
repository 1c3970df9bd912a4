// The catalogue of reasons: every code with its words in English, the
// source of every translation. The whole text goes to Details, the
// tooltip, the terminal and the JSON; the brief one must fit the two lines
// beside the bar, in every language, with an address or a path in it.

#include "Reasons.h"

#include <memory>
#include <mutex>

namespace reasons {

// The leads: Led() puts one before a reason and kLeadFrame adds the colon, so they carry no
// period. QT_TRANSLATE_NOOP only marks a text for Qt's tools in the context "Reason" and leaves
// the bare literal; the lookup comes later, in Translated(). The English text is the key of that
// lookup, so changing even a comma cuts it off from its translations.
const char* const kLoginFailed = QT_TRANSLATE_NOOP("Reason", "Login failed");
const char* const kListingFailed = QT_TRANSLATE_NOOP("Reason", "Listing failed");
const char* const kOpeningFailed = QT_TRANSLATE_NOOP("Reason", "Opening the remote file failed");
const char* const kWritingFailed = QT_TRANSLATE_NOOP("Reason", "Writing to the panel failed");
const char* const kNotConfirmed = QT_TRANSLATE_NOOP("Reason", "The panel did not confirm the backup");
const char* const kReadingFailed = QT_TRANSLATE_NOOP("Reason", "Reading the file from the panel failed");
const char* const kSizeFailed = QT_TRANSLATE_NOOP("Reason", "Asking the panel the size of the file failed");

// "<lead>: <what went wrong><reply>."
const char* const kLeadFrame = QT_TRANSLATE_NOOP("Reason", "%1: %2%3.");
// The leading space belongs to the frame, because kLeadFrame sets %2 and %3 side by side. Without
// a reply Head() passes an empty %3, and the period follows the reason directly.
const char* const kReplyFrame = QT_TRANSLATE_NOOP("Reason", " (panel reply %1)");
const char* const kBareReplyFrame = QT_TRANSLATE_NOOP("Reason", " (panel reply %1, a code without text)");

// An entry holds its code, the full text for ReasonWords(), the brief text for ReasonBriefWords()
// and, where written, the translated flag. A full text that begins in lower case and has no period
// is a clause for kLeadFrame: with kLoginFailed and the reply "530" this one reads "Login failed:
// the panel refused the user name or password (panel reply 530)." The brief text is a whole
// sentence, since it is shown without lead or reply.
const ReasonEntry kLoginRefused {"login.refused", QT_TRANSLATE_NOOP("Reason", "the panel refused the user name or password"),
                                 QT_TRANSLATE_NOOP("Reason", "Login refused. Check user and password.")};
// %1 is the address and %2 the port in both texts, because both are filled from one argument list.
// Adjacent literals make one string, so the spaces at their ends matter: without them this would
// read "PanelSettings".
const ReasonEntry kNothingListens {
    "panel.not-listening",
    QT_TRANSLATE_NOOP("Reason", "nothing listens at %1 port %2: the connection was refused (check the address and port in Panel "
                                "Settings, and that the panel's FTP service is on)"),
    QT_TRANSLATE_NOOP("Reason", "%1:%2 refuses. Check the address.")};
// The advice in parentheses is repeated word for word in the four entries below. Each is a source
// text of its own, so a change of the advice must be made in all five and in their translations.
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
// Shares its code with kUnreachable, so only the words tell a timeout from a failed connection. %3
// is the number of seconds waited; the brief text leaves it out, which is allowed, as FillReason()
// ignores an argument that no marker names.
const ReasonEntry kNoAnswerInTime {
    "panel.unreachable",
    QT_TRANSLATE_NOOP("Reason", "the panel could not be reached at %1 port %2: nothing took the connection within %3 "
                                "s"
                                " (check the address in Panel Settings, the cable, and that the panel is on and on this computer's network)"),
    QT_TRANSLATE_NOOP("Reason", "%1:%2 does not answer. Check the cable.")};
const ReasonEntry kUnresolved {"address.unresolved", QT_TRANSLATE_NOOP("Reason", "the address %1 port %2 cannot be resolved"),
                               QT_TRANSLATE_NOOP("Reason", "Unknown address %1. Check it.")};
// In active-mode FTP the panel opens the data connection towards this computer, so the login can
// succeed while a listing or a transfer fails. Hence the text points at a firewall here and not at
// the panel's address.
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
// %1 and %2 are one limit in two units and must be computed from the same value: 102400 bytes go
// with 100 KiB. FillReason() does no arithmetic, so the caller passes both.
const ReasonEntry kReplyTooLong {
    "reply.too-long",
    QT_TRANSLATE_NOOP("Reason", "the panel's reply was too long: more than %1 bytes (%2 KiB, the most this computer's FTP "
                                "library reads of the replies to one command), which no panel sends"),
    QT_TRANSLATE_NOOP("Reason", "The panel's reply was too long.")};
// The reply stands inside the text as %1, so it comes as an argument; set in reason.reply as well,
// it would be printed a second time through kReplyFrame. EPRT is the FTP command that can announce
// an IPv6 data port, while the older PORT carries IPv4 only.
const ReasonEntry kEprtRefused {
    "eprt.refused",
    QT_TRANSLATE_NOOP("Reason", "the panel refused EPRT (panel reply %1), which a connection over IPv6 needs for its data "
                                "connection: set the panel's IPv4 address in Panel Settings"),
    QT_TRANSLATE_NOOP("Reason", "No IPv6 data port. Set an IPv4 address.")};
// The link's own words.
const ReasonEntry kLoginServerFailed {"login.server-failed", QT_TRANSLATE_NOOP("Reason", "the panel's FTP service failed at the login instead of answering it: a fault of its own, not a refused user name or password"),
    QT_TRANSLATE_NOOP("Reason", "The panel's FTP service failed. Restart the panel.")};
const ReasonEntry kDataNeverCame {"data.never-came", QT_TRANSLATE_NOOP("Reason", "the panel could not connect back to this computer in time: it announced the data (a 1xx reply), but its data connection had not come when this computer's FTP library stopped waiting for it, so nothing was received; try again"),
    QT_TRANSLATE_NOOP("Reason", "The panel did not connect back in time. Try again.")};
// The limit is an argument, so changing it leaves the translations valid. The unit belongs to the
// text: the caller passes the bare number, "16" for "longer than 16 MiB".
const ReasonEntry kReadTooLong {"read.too-long", QT_TRANSLATE_NOOP("Reason", "the file is longer than %1 MiB, which no panel's backup is"),
    QT_TRANSLATE_NOOP("Reason", "The panel's file is too long for a backup.")};
const ReasonEntry kReadTooSlow {"read.too-slow", QT_TRANSLATE_NOOP("Reason", "the panel did not send the whole file within %1 s"),
    QT_TRANSLATE_NOOP("Reason", "The panel sent too slowly. Try again.")};
const ReasonEntry kReadNotConfirmed {"read.not-confirmed", QT_TRANSLATE_NOOP("Reason", "the panel did not confirm the file it sent (panel reply %1)"),
    QT_TRANSLATE_NOOP("Reason", "The panel did not confirm its file. Try again.")};
const ReasonEntry kPanelStalled {"panel.stalled", QT_TRANSLATE_NOOP("Reason", "the panel has taken no data for %1 s"),
    QT_TRANSLATE_NOOP("Reason", "No data taken for %1 s. Upload again.")};
// Worded to follow the lead kNotConfirmed, whose "The panel" is what "its" refers to: "The panel
// did not confirm the backup: its final reply is neither 226 nor 250 (panel reply 451)." The
// listing's counterpart says "the panel's", because kListingFailed names no panel.
const ReasonEntry kStoreNotConfirmed {"store.not-confirmed", QT_TRANSLATE_NOOP("Reason", "its final reply is neither 226 nor 250 (panel reply %1)"),
    QT_TRANSLATE_NOOP("Reason", "The panel did not confirm the backup. Upload again.")};
const ReasonEntry kListingTooSlow {"listing.too-slow", QT_TRANSLATE_NOOP("Reason", "the panel did not end its listing within %1 s"),
    QT_TRANSLATE_NOOP("Reason", "The panel's listing did not end. Try again.")};
const ReasonEntry kListingTooLong {"listing.too-long", QT_TRANSLATE_NOOP("Reason", "the panel sent a listing of more than %1 MiB, which no panel has"),
    QT_TRANSLATE_NOOP("Reason", "The listing is too long: is this a panel?")};
const ReasonEntry kListingNotConfirmed {"listing.not-confirmed", QT_TRANSLATE_NOOP("Reason", "the panel's final reply is neither 226 nor 250 (panel reply %1)"),
    QT_TRANSLATE_NOOP("Reason", "The panel did not confirm its listing. Try again.")};
const ReasonEntry kSessionGone {"session.gone", QT_TRANSLATE_NOOP("Reason", "the session with the panel has ended"),
    QT_TRANSLATE_NOOP("Reason", "The session with the panel ended. Try again.")};
// Same code as kSessionGone, but a whole sentence that names its own operation. It is for use
// without a lead: after kSizeFailed the operation would be told twice and the message would end in
// two periods.
const ReasonEntry kSizeSessionGone {"session.gone", QT_TRANSLATE_NOOP("Reason", "Asking the panel the size of %1 failed: the session with the panel has ended or is busy."),
    QT_TRANSLATE_NOOP("Reason", "The session with the panel ended. Try again.")};
// A null brief text makes ReasonBriefWords() show the full text instead, with its lead and reply
// if it has them. That suits a sentence as short as this one.
const ReasonEntry kLoginBrokenOff {"login.broken-off", QT_TRANSLATE_NOOP("Reason", "The login was broken off."),
    nullptr};
const ReasonEntry kPassiveMode {"link.passive", QT_TRANSLATE_NOOP("Reason", "Passive mode is not supported: the panel opens no data port."),
    QT_TRANSLATE_NOOP("Reason", "Passive mode is not supported.")};
const ReasonEntry kOffLoopback {"address.off-loopback", QT_TRANSLATE_NOOP("Reason", "Refused to connect to %1: TORLUND_LOOPBACK_ONLY=1 allows only loopback addresses."),
    QT_TRANSLATE_NOOP("Reason", "TORLUND_LOOPBACK_ONLY=1 refuses %1.")};
const ReasonEntry kLoginControlCharacter {"login.control-character", QT_TRANSLATE_NOOP("Reason", "The user name or password contains a control character."),
    QT_TRANSLATE_NOOP("Reason", "A control character in user or password.")};
const ReasonEntry kNoMemoryToConnect {"memory.exhausted", QT_TRANSLATE_NOOP("Reason", "Not enough memory to connect to the panel."),
    nullptr};
const ReasonEntry kNoMemoryToOpen {"memory.exhausted", QT_TRANSLATE_NOOP("Reason", "Not enough memory to open the remote file."),
    nullptr};
const ReasonEntry kBadPanelAddress {"address.invalid", QT_TRANSLATE_NOOP("Reason", "%1 is not a valid panel address."),
    QT_TRANSLATE_NOOP("Reason", "Not a valid address. Check Panel Settings.")};
const ReasonEntry kBadRemoteName {"link.fault", QT_TRANSLATE_NOOP("Reason", "%1 is not a valid remote file name."),
    QT_TRANSLATE_NOOP("Reason", "Not a valid file name on the panel.")};
// Three entries have this brief text. Equal source texts in one context are one message for Qt and
// share a translation; a change in one entry alone makes a second message.
const ReasonEntry kOpenBothWays {"link.fault", QT_TRANSLATE_NOOP("Reason", "A remote file opens for reading or for writing, not both."),
    QT_TRANSLATE_NOOP("Reason", "A fault of the program. See Details.")};
const ReasonEntry kFileAlreadyOpen {"link.fault", QT_TRANSLATE_NOOP("Reason", "A file is already open on this connection."),
    QT_TRANSLATE_NOOP("Reason", "A fault of the program. See Details.")};
const ReasonEntry kOpenForWriting {"link.fault", QT_TRANSLATE_NOOP("Reason", "The remote file is open for writing, not for reading."),
    QT_TRANSLATE_NOOP("Reason", "A fault of the program. See Details.")};
const ReasonEntry kNoHandles {"link.fault", QT_TRANSLATE_NOOP("Reason", "Cannot start the FTP client: it has no handles to give."),
    QT_TRANSLATE_NOOP("Reason", "The FTP client cannot start. See Details.")};
const ReasonEntry kNoRequest {"link.fault", QT_TRANSLATE_NOOP("Reason", "Cannot start a request on the FTP client."),
    QT_TRANSLATE_NOOP("Reason", "The FTP client cannot start. See Details.")};

// The settings.
const ReasonEntry kSettingsUnreadable {"settings.unreadable", QT_TRANSLATE_NOOP("Reason", "The settings file %1 cannot be read (no permission, a full or read-only disk, or not a file)."),
    QT_TRANSLATE_NOOP("Reason", "Settings file unreadable. Check its rights.")};
const ReasonEntry kSettingsBroken {"settings.broken", QT_TRANSLATE_NOOP("Reason", "The settings file %1 cannot be read: its format is broken."),
    QT_TRANSLATE_NOOP("Reason", "The settings file is broken. Save Panel Settings anew.")};
const ReasonEntry kSettingsUnwritable {"settings.unwritable", QT_TRANSLATE_NOOP("Reason", "The settings file %1 cannot be written (no permission, a full or read-only disk, or not a file)."),
    QT_TRANSLATE_NOOP("Reason", "The settings file cannot be written. See Details.")};
// %2 is the cause, set between a colon and the text's own period, so it has to be a clause without
// a period. kFileReadFailed ends in its marker, and there nothing follows the cause.
const ReasonEntry kSettingsWriteFailed {"settings.write-failed", QT_TRANSLATE_NOOP("Reason", "The settings file %1 cannot be written: %2."),
    QT_TRANSLATE_NOOP("Reason", "The settings file cannot be written. See Details.")};
const ReasonEntry kSettingsBrokenKept {"settings.set-aside-failed", QT_TRANSLATE_NOOP("Reason", "The settings file %1 cannot be read: its format is broken, and it cannot be set aside as %2."),
    QT_TRANSLATE_NOOP("Reason", "The broken settings file cannot be set aside.")};
const ReasonEntry kSettingsUnreadableKept {"settings.set-aside-failed", QT_TRANSLATE_NOOP("Reason", "The settings file %1 cannot be read, and it cannot be set aside as %2."),
    QT_TRANSLATE_NOOP("Reason", "The settings file cannot be set aside.")};
// The text supplies "U+", so %1 is the bare code in hex digits and %2 the position: "0009" and "3"
// give "(U+0009 at character 3)". A control character has no visible form to quote.
const ReasonEntry kAddressControlCharacter {"settings.control-character", QT_TRANSLATE_NOOP("Reason", "The panel address holds a control character (U+%1 at character %2), which no panel takes."),
    QT_TRANSLATE_NOOP("Reason", "A control character in the address. Set it anew.")};
const ReasonEntry kUserControlCharacter {"settings.control-character", QT_TRANSLATE_NOOP("Reason", "The user name holds a control character (U+%1 at character %2), which no panel takes."),
    QT_TRANSLATE_NOOP("Reason", "A control character in the user name. Set it anew.")};
const ReasonEntry kAddressTooLong {"settings.too-long", QT_TRANSLATE_NOOP("Reason", "The panel address is %1 characters long; a panel takes at most %2."),
    QT_TRANSLATE_NOOP("Reason", "The address is too long. Set it anew.")};
const ReasonEntry kUserTooLong {"settings.too-long", QT_TRANSLATE_NOOP("Reason", "The user name is %1 characters long; a panel takes at most %2."),
    QT_TRANSLATE_NOOP("Reason", "The user name is too long. Set it anew.")};
// "It" means nothing alone, so this entry belongs in reason.then, where ReasonWords() sets it
// after the sentence it refers to. ReasonBriefWords() does not visit reason.then, so the advice
// stays out of the short message.
const ReasonEntry kInSettingsFile {"settings.where", QT_TRANSLATE_NOOP("Reason", "It is in the settings file %1: set it again in Panel Settings."),
    nullptr};
const ReasonEntry kAddressIsUrl {"address.url", QT_TRANSLATE_NOOP("Reason", "%1 is not an address: write the host name or IP address alone, without ftp:// or http://."),
    QT_TRANSLATE_NOOP("Reason", "Not an address: write it without ftp:// or http://.")};
const ReasonEntry kAddressIPv6Form {"address.invalid", QT_TRANSLATE_NOOP("Reason", "%1 is not an address: write [IPv6 address]:port."),
    QT_TRANSLATE_NOOP("Reason", "Not an address: write [IPv6 address]:port.")};
const ReasonEntry kAddressEmpty {"address.empty", QT_TRANSLATE_NOOP("Reason", "Enter the panel's address, for example %1."),
    nullptr};
const ReasonEntry kNotAHost {"address.invalid", QT_TRANSLATE_NOOP("Reason", "%1 is not a host name or IP address."),
    QT_TRANSLATE_NOOP("Reason", "Not a host name or IP address. Check it.")};
const ReasonEntry kBadPort {"address.bad-port", QT_TRANSLATE_NOOP("Reason", "The port %1 must be a number from 1 to 65535."),
    QT_TRANSLATE_NOOP("Reason", "The port must be a number from 1 to 65535.")};

// The panel's lock.
const ReasonEntry kLockNotNumeric {"lock.failed", QT_TRANSLATE_NOOP("Reason", "Torlund cannot make its lock for the panel at %1 in %2: \"%3\" is not a numeric address. This is a fault of the program."),
    QT_TRANSLATE_NOOP("Reason", "No lock for the panel: a fault of the program.")};
// The lock entries share one code and their first two arguments, the panel's address and the
// folder of the lock. %3 varies: the path of the lock file here and in kLockUnreadable,
// kLockNotPlain and kLockVanishing, the cause in kLockFolder and kLockNotTaken, the rejected
// address in kLockNotNumeric. Switching a call to another lock entry therefore means checking its
// arguments.
const ReasonEntry kLockIsLink {"lock.failed", QT_TRANSLATE_NOOP("Reason", "Torlund cannot make its lock for the panel at %1 in %2: %3 is a symbolic link, not a lock file. Remove it, then try again."),
    QT_TRANSLATE_NOOP("Reason", "The panel's lock file is a link. Remove it.")};
const ReasonEntry kLockUnreadable {"lock.failed", QT_TRANSLATE_NOOP("Reason", "Torlund cannot make its lock for the panel at %1 in %2: %3 cannot be read by this user: %4. Remove it (its owner or root may), then try again."),
    QT_TRANSLATE_NOOP("Reason", "The panel's lock file is not readable. Remove it.")};
// %2 occurs twice here and again in the brief text; a marker picks its argument by number and does
// not use it up. Mode 1777 lets every user create files in the folder, while its sticky bit keeps
// ordinary users from removing each other's lock files.
const ReasonEntry kLockFolder {"lock.failed", QT_TRANSLATE_NOOP("Reason", "Torlund cannot make its lock for the panel at %1 in %2: %3. The lock keeps two Torlunds from sending to one panel at once: make %2 writable for every user (mode 1777), then try again."),
    QT_TRANSLATE_NOOP("Reason", "No lock in %2: make it mode 1777.")};
const ReasonEntry kLockNotPlain {"lock.failed", QT_TRANSLATE_NOOP("Reason", "Torlund cannot make its lock for the panel at %1 in %2: %3 is not a plain file. Remove it, then try again."),
    QT_TRANSLATE_NOOP("Reason", "The panel's lock file is no plain file. Remove it.")};
// A lock is held on the file, not on its name. Once the name is gone or leads to another file, a
// second process could lock the new file, and both would believe they have the panel. A lock on a
// replaced file is therefore worthless.
const ReasonEntry kLockVanishing {"lock.failed", QT_TRANSLATE_NOOP("Reason", "Torlund cannot make its lock for the panel at %1 in %2: %3 was removed or replaced each time it was locked. Try again."),
    QT_TRANSLATE_NOOP("Reason", "The lock file kept vanishing. Try again.")};
const ReasonEntry kLockNotTaken {"lock.failed", QT_TRANSLATE_NOOP("Reason", "Torlund cannot make its lock for the panel at %1 in %2: %3. The lock keeps two Torlunds from sending to one panel at once: %2 must be on a file system of this computer that takes locks, then try again."),
    QT_TRANSLATE_NOOP("Reason", "%2 takes no locks. See Details.")};

// The sender's.
const ReasonEntry kFileShorterNow {"file.shorter", QT_TRANSLATE_NOOP("Reason", "The backup file is now %1 bytes long; it is shorter than when it was checked."),
    QT_TRANSLATE_NOOP("Reason", "The backup file got shorter. Upload it again.")};
const ReasonEntry kFileEndedAfter {"file.shorter", QT_TRANSLATE_NOOP("Reason", "The backup file ended after %1 bytes; it is shorter than when it was checked."),
    QT_TRANSLATE_NOOP("Reason", "The backup file got shorter. Upload it again.")};
const ReasonEntry kFileReadFailed {"file.read-failed", QT_TRANSLATE_NOOP("Reason", "Reading the backup file failed: %1"),
    QT_TRANSLATE_NOOP("Reason", "The backup file could not be read. See Details.")};
const ReasonEntry kFileChanged {"file.changed", QT_TRANSLATE_NOOP("Reason", "The backup file was changed while it was sent, so what the panel received may mix its old and its new content."),
    QT_TRANSLATE_NOOP("Reason", "The file changed while sent. Upload it again.")};
const ReasonEntry kUploadStopped {"upload.stopped", QT_TRANSLATE_NOOP("Reason", "The upload was stopped by the user."),
    nullptr};
const ReasonEntry kNoWriterThread {"thread.failed", QT_TRANSLATE_NOOP("Reason", "Could not start a thread to write to the panel."),
    QT_TRANSLATE_NOOP("Reason", "No thread could be started. Try again.")};

// This computer's network: advice after a reason, whole sentences.
const ReasonEntry kPanelIsOwnAddress {"network.own-address", QT_TRANSLATE_NOOP("Reason", "The panel's address %1 is this computer's own (%2): the panel needs an address of its own."),
    nullptr};
const ReasonEntry kNetworkNoLink {"network.no-link", QT_TRANSLATE_NOOP("Reason", "This computer has an address on the panel's network %1, %2, but %3 has no link: check its cable to the panel."),
    nullptr};
const ReasonEntry kOnPanelNetwork {"network.on-panel-network", QT_TRANSLATE_NOOP("Reason", "This computer is on the panel's network %1 through %2."),
    nullptr};
// %1 and %2 stand side by side without a space, so the second must bring its own leading space or
// be empty. "Yet" needs a sentence before it: this one is written to follow kOnPanelNetwork.
const ReasonEntry kOtherRoute {"network.other-route", QT_TRANSLATE_NOOP("Reason", "Yet it would send to the panel from %1%2: a VPN or another route takes the traffic for %3."),
    nullptr};
// Three whole texts under one code, for no address but loopback, one address and several; whole
// sentences let each language inflect its own. The suggested address is %2 here but %3 in the
// other two, where %2 holds the addresses found.
const ReasonEntry kOnlyLoopback {"network.elsewhere", QT_TRANSLATE_NOOP("Reason", "This computer has no address on %1, where the panel is: it has no address but loopback. Give the wired interface an address such as %2."),
    nullptr};
const ReasonEntry kOffNetworkOne {"network.elsewhere", QT_TRANSLATE_NOOP("Reason", "This computer has no address on %1, where the panel is: its address is %2. Give the wired interface an address such as %3."),
    nullptr};
const ReasonEntry kOffNetworkMany {"network.elsewhere", QT_TRANSLATE_NOOP("Reason", "This computer has no address on %1, where the panel is: its addresses are %2. Give the wired interface an address such as %3."),
    nullptr};

// Carries words that are not in the catalogue. They go in as the argument and not as the text, so
// a % in them is not taken for a marker, and the false flag keeps Head() from looking up the bare
// "%1". A lead before it is still translated.
const ReasonEntry kLibrary {"link.library", "%1", nullptr, false};

// Three entries for one situation, with the same code and brief text. The full text ends in what
// to do again (upload, back up, compare), so the caller chooses by the operation it was asked for.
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
// %1 must bring its own unit, since the text has none: "2 min" and "8" give "Nothing answered in 2
// min of waiting (8 tries)." In kReadTooSlow, by contrast, the text supplies the "s".
const ReasonEntry kWaitedInVain {"wait.in-vain", QT_TRANSLATE_NOOP("Reason", "Nothing answered in %1 of waiting (%2 tries)."),
                                 nullptr};
const ReasonEntry kNoXmlListed {"listing.no-backup", QT_TRANSLATE_NOOP("Reason", "The panel lists no *.XML file."),
                                QT_TRANSLATE_NOOP("Reason", "The panel lists no *.XML file.")};
// The arguments are the name the panel lists, the name it lacks, the panel's model, the file at
// hand and that file's model. The brief text uses only %3 and %5, yet needs the whole list,
// because markers count from its start.
const ReasonEntry kOtherModel {
    "panel.other-model",
    QT_TRANSLATE_NOOP("Reason", "The panel lists %1 and no %2: it is a %3 panel, and %4 is a %5 backup. Nothing was sent."),
    QT_TRANSLATE_NOOP("Reason", "A %3 panel; this is a %5 backup.")};
// "Nothing was sent" makes this entry fit only where the check comes before the transfer.
// kCompareDirectory tells the same finding without those words.
const ReasonEntry kDirectoryNamedLikeBackup {
    "listing.directory",
    QT_TRANSLATE_NOOP("Reason", "The panel's %1 is a directory, not a file. It cannot take the backup under that name. "
                                "Nothing was sent."),
    QT_TRANSLATE_NOOP("Reason", "%1 is a directory on the panel.")};

// Ready for the engine's own texts.
const ReasonEntry kBusyHereUpload {"program.busy", QT_TRANSLATE_NOOP("Reason", "Another restore is running in this program: wait until it has finished, then upload again."),
    QT_TRANSLATE_NOOP("Reason", "Another attempt runs here. Wait for it.")};
const ReasonEntry kBusyHereBackup {"program.busy", QT_TRANSLATE_NOOP("Reason", "Another restore or backup is running in this program: wait until it has finished, then back up again."),
    QT_TRANSLATE_NOOP("Reason", "Another attempt runs here. Wait for it.")};
const ReasonEntry kBusyHereCompare {"program.busy", QT_TRANSLATE_NOOP("Reason", "Another restore or backup is running in this program: wait until it has finished, then compare again."),
    QT_TRANSLATE_NOOP("Reason", "Another attempt runs here. Wait for it.")};
const ReasonEntry kNoSenderThread {"thread.failed", QT_TRANSLATE_NOOP("Reason", "Could not start the thread that sends the file."),
    QT_TRANSLATE_NOOP("Reason", "No thread could be started. Try again.")};
const ReasonEntry kNoTalkerThread {"thread.failed", QT_TRANSLATE_NOOP("Reason", "Could not start the thread that talks to the panel."),
    QT_TRANSLATE_NOOP("Reason", "No thread could be started. Try again.")};
// The three read-back.no-source entries are clauses without a period or a brief text, so they need
// a frame: a lead, or a marker inside another text. Alone they would be printed as fragments.
const ReasonEntry kReadBackNoSource {"read-back.no-source", QT_TRANSLATE_NOOP("Reason", "the backup file no longer gives the bytes that were sent, so there is nothing to compare with"),
    nullptr};
const ReasonEntry kReadBackSourceEnds {"read-back.no-source", QT_TRANSLATE_NOOP("Reason", "the backup file now ends after %1 bytes"),
    nullptr};
const ReasonEntry kReadBackSourceFailed {"read-back.no-source", QT_TRANSLATE_NOOP("Reason", "reading the backup file again failed: %1"),
    nullptr};
const ReasonEntry kHeldShort {"store.held-short", QT_TRANSLATE_NOOP("Reason", "The panel answered that the store is complete, but the panel holds %1 of %2 bytes."),
    QT_TRANSLATE_NOOP("Reason", "Panel holds only %1 bytes. Upload again.")};
// A difference once found stays true however the read-back ended, so the four kDiffersAt entries
// share code, brief text and %1. The other three add how the read-back ended and how far it came,
// %2 of %3 bytes.
const ReasonEntry kDiffersAt {"read-back.different", QT_TRANSLATE_NOOP("Reason", "The panel answered that the store is complete, but what it holds differs from the backup at byte offset %1."),
    QT_TRANSLATE_NOOP("Reason", "Copy differs at byte %1. Upload again.")};
const ReasonEntry kDiffersAtStopped {"read-back.different", QT_TRANSLATE_NOOP("Reason", "The panel answered that the store is complete, but what it holds differs from the backup at byte offset %1: its read-back was stopped after %2 of %3 bytes."),
    QT_TRANSLATE_NOOP("Reason", "Copy differs at byte %1. Upload again.")};
const ReasonEntry kDiffersAtBrokeOff {"read-back.different", QT_TRANSLATE_NOOP("Reason", "The panel answered that the store is complete, but what it holds differs from the backup at byte offset %1: its read-back broke off after %2 of %3 bytes."),
    QT_TRANSLATE_NOOP("Reason", "Copy differs at byte %1. Upload again.")};
const ReasonEntry kDiffersAtGaveBack {"read-back.different", QT_TRANSLATE_NOOP("Reason", "The panel answered that the store is complete, but what it holds differs from the backup at byte offset %1: it gave back %2 of %3 bytes."),
    QT_TRANSLATE_NOOP("Reason", "Copy differs at byte %1. Upload again.")};
const ReasonEntry kNoBackupToTake {"listing.no-backup", QT_TRANSLATE_NOOP("Reason", "The panel lists no KR-730Backup.xml or KN-730Backup.xml, so there is no backup to take: the address may be another device's, or the user may not see the panel's own files. Do not reset the panel before its backup is taken."),
    QT_TRANSLATE_NOOP("Reason", "No backup listed. Do not reset the panel yet.")};
const ReasonEntry kDirectoryNoBackupToTake {"listing.directory", QT_TRANSLATE_NOOP("Reason", "The panel's %1 is a directory, not a file. There is no backup to take: the panel's FTP service does not show its own backup file. Do not reset the panel before its backup is taken."),
    QT_TRANSLATE_NOOP("Reason", "%1 is a directory. Do not reset yet.")};
const ReasonEntry kBackupCancelled {"backup.cancelled", QT_TRANSLATE_NOOP("Reason", "The backup was cancelled: %1."),
    nullptr};
// The expected size comes from the listing here and from the panel's own statement in
// kBackupSizeTold; the arguments agree: name, expected, received. The brief text turns the last
// two round: "1000" as %2 and "900" as %3 give "The panel sent 900 of 1000 bytes."
const ReasonEntry kBackupSizeListed {"backup.short", QT_TRANSLATE_NOOP("Reason", "The panel lists %1 as %2 bytes, but it sent %3."),
    QT_TRANSLATE_NOOP("Reason", "The panel sent %3 of %2 bytes. Try again.")};
const ReasonEntry kBackupSizeTold {"backup.short", QT_TRANSLATE_NOOP("Reason", "The panel gives the size of %1 as %2 bytes, but it sent %3."),
    QT_TRANSLATE_NOOP("Reason", "The panel sent %3 of %2 bytes. Try again.")};
const ReasonEntry kBackupNotValid {"backup.invalid", QT_TRANSLATE_NOOP("Reason", "The panel's %1 is not a valid %2 backup file: its first %3 bytes hold no XML declaration and %2 backup tag."),
    QT_TRANSLATE_NOOP("Reason", "%1 is no valid %2 backup.")};
const ReasonEntry kBackupToOutputFailed {"backup.save-failed", QT_TRANSLATE_NOOP("Reason", "Writing the backup to standard output failed: %1."),
    nullptr};
const ReasonEntry kBackupSaveFailed {"backup.save-failed", QT_TRANSLATE_NOOP("Reason", "Saving the backup as %1 failed: %2."),
    QT_TRANSLATE_NOOP("Reason", "The backup could not be saved. See Details.")};
const ReasonEntry kCompareDirectory {"listing.directory", QT_TRANSLATE_NOOP("Reason", "The panel's %1 is a directory, not a file. There is no backup to compare %2 with."),
    QT_TRANSLATE_NOOP("Reason", "%1 is a directory on the panel.")};
const ReasonEntry kCompareOtherModel {"panel.other-model", QT_TRANSLATE_NOOP("Reason", "The panel lists %1 and no %2: it is a %3 panel, and %4 is a %5 backup."),
    QT_TRANSLATE_NOOP("Reason", "A %3 panel; this is a %5 backup.")};
const ReasonEntry kCompareNoBackup {"listing.no-backup", QT_TRANSLATE_NOOP("Reason", "The panel lists no %1, so it holds no %2 backup to compare %3 with."),
    QT_TRANSLATE_NOOP("Reason", "The panel holds no %2 backup.")};
const ReasonEntry kCompareNotCompared {"compare.failed", QT_TRANSLATE_NOOP("Reason", "The panel's %1 was fetched, but it could not be compared: %2."),
    QT_TRANSLATE_NOOP("Reason", "%1 could not be compared.")};
const ReasonEntry kCompareDiffers {"panel.differs", QT_TRANSLATE_NOOP("Reason", "The panel's %1 differs from this backup at byte offset %2."),
    QT_TRANSLATE_NOOP("Reason", "The panel's backup differs at byte %2.")};
const ReasonEntry kCompareDiffersLength {"panel.differs", QT_TRANSLATE_NOOP("Reason", "The panel's %1 differs from this backup at byte offset %2: the panel's is %3 bytes, this backup's %4."),
    QT_TRANSLATE_NOOP("Reason", "The panel's backup differs at byte %2.")};
// Clauses for a marker inside another entry, so without a period: as %1 of kBackupCancelled this
// gives "The backup was cancelled: no model was chosen." Having no code, they are listed in
// Frames().
const char* const kNoModelChosen = QT_TRANSLATE_NOOP("Reason", "no model was chosen");
const char* const kNoFileChosen = QT_TRANSLATE_NOOP("Reason", "no file was chosen to save it in");
const char* const kTookOnlyPart = QT_TRANSLATE_NOOP("Reason", "it took only part of it");

// Ready for the engine's confirmations that say what went unchecked.
const ReasonEntry kConfirmedSizeUnreadable {"restore.confirmed", QT_TRANSLATE_NOOP("Reason", "The panel confirmed all %1 bytes; its answer to SIZE, %2, gives no size, so that was not checked."),
    QT_TRANSLATE_NOOP("Reason", "Restored: all %1 bytes confirmed; size not told.")};
// The restore.confirmed entries report success and own up to what was not checked. After the
// panel's confirmation come two possible checks, the size it holds and a read-back of the content,
// and either may be missing or cut short. Each combination has a whole text, because joined
// fragments would not fit the grammar of every language.
const ReasonEntry kConfirmedNoSize {"restore.confirmed", QT_TRANSLATE_NOOP("Reason", "The panel confirmed all %1 bytes; it does not tell the size it holds, so that was not checked."),
    QT_TRANSLATE_NOOP("Reason", "Restored: all %1 bytes confirmed; size not told.")};
const ReasonEntry kConfirmedSizeStopped {"restore.confirmed", QT_TRANSLATE_NOOP("Reason", "The panel confirmed all %1 bytes, but the check was stopped before it told the size it holds, so neither its size nor its content was checked."),
    QT_TRANSLATE_NOOP("Reason", "Confirmed %1 bytes; the check was stopped.")};
const ReasonEntry kConfirmedSizeStoppedNoReadBack {"restore.confirmed", QT_TRANSLATE_NOOP("Reason", "The panel confirmed all %1 bytes, but the check was stopped before it told the size it holds, so its size was not checked."),
    QT_TRANSLATE_NOOP("Reason", "Confirmed %1 bytes; the check was stopped.")};
const ReasonEntry kConfirmedReadBackStopped {"restore.confirmed", QT_TRANSLATE_NOOP("Reason", "The panel confirmed and holds all %1 bytes, but its read-back was stopped, so the content was not compared."),
    QT_TRANSLATE_NOOP("Reason", "Restored: the panel holds all %1 bytes (not compared).")};
// "Which match" limits this entry to a read-back that found no difference before it broke off. If
// one was found, kDiffersAtBrokeOff is the entry that tells it.
const ReasonEntry kConfirmedReadBackPart {"restore.confirmed", QT_TRANSLATE_NOOP("Reason", "The panel confirmed and holds all %1 bytes, but its read-back broke off after %2 bytes, which match; the rest was not compared."),
    QT_TRANSLATE_NOOP("Reason", "Restored: the panel holds all %1 bytes (%2 compared).")};
const ReasonEntry kConfirmedNoReadBack {"restore.confirmed", QT_TRANSLATE_NOOP("Reason", "The panel confirmed and holds all %1 bytes, but it could not be read back, so the content was not compared."),
    QT_TRANSLATE_NOOP("Reason", "Restored: the panel holds all %1 bytes (not compared).")};
const ReasonEntry kConfirmedSizeUnreadableReadBackStopped {"restore.confirmed", QT_TRANSLATE_NOOP("Reason", "The panel confirmed all %1 bytes; its answer to SIZE, %2, gives no size, so that was not checked, and its read-back was stopped, so the content was not compared."),
    QT_TRANSLATE_NOOP("Reason", "Restored: all %1 bytes confirmed, not compared.")};
// %2 is the panel's answer to SIZE here, so the number of compared bytes moves to %3. In
// kConfirmedReadBackPart and kConfirmedNoSizeReadBackPart that number is %2, so the argument lists
// are not interchangeable.
const ReasonEntry kConfirmedSizeUnreadableReadBackPart {"restore.confirmed", QT_TRANSLATE_NOOP("Reason", "The panel confirmed all %1 bytes; its answer to SIZE, %2, gives no size, so that was not checked, and its read-back broke off after %3 bytes, which match; the rest was not compared."),
    QT_TRANSLATE_NOOP("Reason", "Restored: all %1 bytes confirmed, %3 compared.")};
const ReasonEntry kConfirmedSizeUnreadableNoReadBack {"restore.confirmed", QT_TRANSLATE_NOOP("Reason", "The panel confirmed all %1 bytes; its answer to SIZE, %2, gives no size, so that was not checked, and it could not be read back, so the content was not compared."),
    QT_TRANSLATE_NOOP("Reason", "Restored: all %1 bytes confirmed, not compared.")};
const ReasonEntry kConfirmedNoSizeReadBackStopped {"restore.confirmed", QT_TRANSLATE_NOOP("Reason", "The panel confirmed all %1 bytes; it does not tell the size it holds, so that was not checked, and its read-back was stopped, so the content was not compared."),
    QT_TRANSLATE_NOOP("Reason", "Restored: all %1 bytes confirmed, not compared.")};
const ReasonEntry kConfirmedNoSizeReadBackPart {"restore.confirmed", QT_TRANSLATE_NOOP("Reason", "The panel confirmed all %1 bytes; it does not tell the size it holds, so that was not checked, and its read-back broke off after %2 bytes, which match; the rest was not compared."),
    QT_TRANSLATE_NOOP("Reason", "Restored: all %1 bytes confirmed, %2 compared.")};
const ReasonEntry kConfirmedNoSizeNoReadBack {"restore.confirmed", QT_TRANSLATE_NOOP("Reason", "The panel confirmed all %1 bytes; it does not tell the size it holds, so that was not checked, and it could not be read back, so the content was not compared."),
    QT_TRANSLATE_NOOP("Reason", "Restored: all %1 bytes confirmed, not compared.")};
// What a failed transfer means for the panel (a detail after its reason).
const char* const kDetailNoCompleteBackup = QT_TRANSLATE_NOOP("Reason", "%1 of %2 bytes were handed to the network (the panel may hold fewer), so the panel holds no complete backup. Upload the file again.");
// "Handed to the network" means that this computer's system took the bytes, not that the panel
// received them. That is why even a complete count leads only to "may not hold the backup".
const char* const kDetailUnconfirmed = QT_TRANSLATE_NOOP("Reason", "All %1 bytes were handed to the network, but the panel did not confirm them, so it may not hold the backup. Upload the file again.");
const char* const kDetailStoppedAfterAll = QT_TRANSLATE_NOOP("Reason", "All %1 bytes were handed to the network before that, so the panel may hold the whole backup, but it was not heard to confirm it. Upload the file again.");
const char* const kDetailMix = QT_TRANSLATE_NOOP("Reason", "The panel holds %1 bytes, but not as one version of the file. Upload the file again.");
const char* const kDetailAllSent = QT_TRANSLATE_NOOP("Reason", "All %1 bytes were handed to the network. Upload the file again.");

// The strongest claim of the group: "exactly" is justified only when every byte was read back and
// matched. When the size agrees but no content was compared, kConfirmedAll says no more than is
// known.
const ReasonEntry kConfirmedReadBack {
    "restore.confirmed",
    QT_TRANSLATE_NOOP("Reason", "The panel confirmed and holds exactly this backup: %1 bytes read back and compared."),
    QT_TRANSLATE_NOOP("Reason", "Restored: the panel holds exactly this backup (%1 bytes).")};
const ReasonEntry kConfirmedAll {"restore.confirmed", QT_TRANSLATE_NOOP("Reason", "The panel confirmed and holds all %1 bytes."),
                                 QT_TRANSLATE_NOOP("Reason", "Restored: the panel holds all %1 bytes.")};

const ReasonEntry kBackupSaved {"backup.saved", QT_TRANSLATE_NOOP("Reason", "The panel's %1 backup is saved: %2 bytes in %3."),
                                nullptr};
const ReasonEntry kBackupWentToOutput {
    "backup.saved", QT_TRANSLATE_NOOP("Reason", "The panel's %1 backup went to standard output: %2 bytes."), nullptr};

// The catalogue's entries by address. A new ReasonEntry must be added by hand: one left out still
// compiles and displays normally, but code that walks this list will not see it. Entries made by
// PlainReason() are not included.
const std::vector<const ReasonEntry*>& All()
{
    // Built once, on the first call; the language makes that safe when several threads call at the
    // same time. The pointers stay valid because the entries have static storage.
    static const std::vector<const ReasonEntry*> all {
        &kLoginRefused, &kNothingListens, &kUnreachable, &kNoRoute, &kNoNetwork, &kFirewallHere, &kNoAnswerInTime,
        &kUnresolved, &kConnectBack, &kPanelBusy, &kSessionEnded, &kPanelBrokeOff, &kCannotWrite, &kNoRoom,
        &kDataRefused, &kTransferRefused, &kReplyTimeout, &kOddReply, &kStoreRefused, &kStoreIncomplete,
        &kPortRefused, &kRequestRefused, &kTypeRefused, &kConnectionLost, &kForeignPeer, &kBrokenOff, &kReplyTooLong, &kEprtRefused, &kLibrary,
        &kLoginServerFailed, &kDataNeverCame, &kReadTooLong, &kReadTooSlow, &kReadNotConfirmed, &kPanelStalled, &kStoreNotConfirmed, &kListingTooSlow, &kListingTooLong, &kListingNotConfirmed, &kSessionGone, &kSizeSessionGone, &kLoginBrokenOff, &kPassiveMode, &kOffLoopback, &kLoginControlCharacter, &kNoMemoryToConnect, &kNoMemoryToOpen, &kBadPanelAddress, &kBadRemoteName, &kOpenBothWays, &kFileAlreadyOpen, &kOpenForWriting, &kNoHandles, &kNoRequest, &kSettingsUnreadable, &kSettingsBroken, &kSettingsUnwritable, &kSettingsWriteFailed, &kSettingsBrokenKept, &kSettingsUnreadableKept, &kAddressControlCharacter, &kUserControlCharacter, &kAddressTooLong, &kUserTooLong, &kInSettingsFile, &kAddressIsUrl, &kAddressIPv6Form, &kAddressEmpty, &kNotAHost, &kBadPort, &kLockNotNumeric, &kLockIsLink, &kLockUnreadable, &kLockFolder, &kLockNotPlain, &kLockNotTaken, &kLockVanishing, &kFileShorterNow, &kFileEndedAfter, &kFileReadFailed, &kFileChanged, &kUploadStopped, &kNoWriterThread, &kPanelIsOwnAddress, &kNetworkNoLink, &kOnPanelNetwork, &kOtherRoute, &kOnlyLoopback, &kOffNetworkOne, &kOffNetworkMany, &kBusyHereUpload, &kBusyHereBackup, &kBusyHereCompare, &kNoSenderThread, &kNoTalkerThread, &kReadBackNoSource, &kReadBackSourceEnds, &kReadBackSourceFailed, &kHeldShort, &kDiffersAt, &kDiffersAtStopped, &kDiffersAtBrokeOff, &kDiffersAtGaveBack, &kNoBackupToTake, &kDirectoryNoBackupToTake, &kBackupCancelled, &kBackupSizeListed, &kBackupSizeTold, &kBackupNotValid, &kBackupToOutputFailed, &kBackupSaveFailed, &kCompareDirectory, &kCompareOtherModel, &kCompareNoBackup, &kCompareNotCompared, &kCompareDiffers, &kCompareDiffersLength,
        &kConfirmedSizeUnreadable, &kConfirmedNoSize, &kConfirmedSizeStopped, &kConfirmedSizeStoppedNoReadBack, &kConfirmedReadBackStopped, &kConfirmedReadBackPart, &kConfirmedNoReadBack, &kConfirmedSizeUnreadableReadBackStopped, &kConfirmedSizeUnreadableReadBackPart, &kConfirmedSizeUnreadableNoReadBack, &kConfirmedNoSizeReadBackStopped, &kConfirmedNoSizeReadBackPart, &kConfirmedNoSizeNoReadBack,
        &kConfirmedReadBack, &kConfirmedAll, &kBackupSaved, &kBackupWentToOutput, &kInUse, &kInUseBackup, &kInUseCompare, &kKeyringLocked, &kMayBeStarting, &kWaitedInVain, &kNoXmlListed, &kOtherModel, &kDirectoryNamedLikeBackup,
    };
    return all;
}

// The texts that have no code: leads, clauses, details and frames. A translation check needs this
// list besides All(), and a new text of this kind must be added here by hand.
const std::vector<const char*>& Frames()
{
    static const std::vector<const char*> frames {kLoginFailed, kListingFailed, kOpeningFailed, kWritingFailed,
                                                  kNotConfirmed, kReadingFailed, kSizeFailed, kNoModelChosen, kNoFileChosen, kTookOnlyPart, kDetailNoCompleteBackup, kDetailUnconfirmed, kDetailStoppedAfterAll, kDetailMix, kDetailAllSent,
                                                  kLeadFrame, kBareReplyFrame, kReplyFrame};
    return frames;
}

}  // namespace reasons

// Binds an entry to its values. The Reason keeps the entry's address and no copy, so the entry
// must outlive it: catalogue entries and those of PlainReason() do, while a temporary would leave
// a dangling pointer. The number of arguments is not checked against the markers.
Reason MakeReason(const ReasonEntry& entry, std::vector<std::string> args)
{
    Reason reason;
    reason.entry = &entry;
    reason.args = std::move(args);
    return reason;
}

// Takes the reason by value and returns the changed copy, so it can wrap MakeReason() directly.
// Only the untranslated pointer is stored; Head() translates it when the message is shown. A
// second call replaces the lead instead of adding one.
Reason Led(const char* lead, Reason reason)
{
    reason.lead = lead;
    return reason;
}

// Puts args[0] to args[8] in for %1 to %9 in a single pass. Inserted text is not read again, so a
// path that contains "%2" stays as it is; replacing marker after marker over the whole string
// would corrupt it. Markers have one digit: "%10" is %1 followed by "0".
std::string FillReason(const std::string& text, const std::vector<std::string>& args)
{
    std::string filled;
    for (size_t i = 0; i < text.size(); ++i) {
        // The length is tested before text[i + 1] is read, so a % at the very end is copied as it
        // stands. So are "%0" and a % before any other character.
        if (text[i] == '%' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9') {
            const size_t n = static_cast<size_t>(text[i + 1] - '1');
            // A marker without an argument vanishes silently: "%1:%2 refuses" with the single
            // argument "panel" gives "panel: refuses".
            if (n < args.size())
                filled += args[n];
            // Moves on to the digit; the loop's own step then passes it.
            ++i;
        } else {
            filled += text[i];
        }
    }
    return filled;
}

namespace {

// A null translator means English. The text itself must not be null, since std::string cannot be
// built from a null pointer; for the lead and the brief text the callers test that first.
std::string Translated(ReasonTranslator translate, const char* text)
{
    return translate != nullptr ? translate(text) : std::string(text);
}

// Works on a copy, so the Reason keeps its raw values and can be rendered again with another
// filter. The filter runs before the values are filled in and so does not touch the catalogue's
// own words.
std::vector<std::string> ShownArgs(const Reason& reason, std::string (*shown)(const std::string&))
{
    std::vector<std::string> args = reason.args;
    if (shown != nullptr)
        for (std::string& arg : args)
            arg = shown(arg);
    return args;
}

// Renders one reason without its followers. It dereferences reason.entry at once, so both callers
// return early on an empty reason.
std::string Head(const Reason& reason, ReasonTranslator translate, std::string (*shown)(const std::string&))
{
    const ReasonEntry& entry = *reason.entry;
    // Translation has to come before filling: the translator knows the text with its markers, not
    // with an address already in it.
    const std::string body = FillReason(entry.translated ? Translated(translate, entry.text) : std::string(entry.text),
                                        ShownArgs(reason, shown));
    // The reply comes from outside the catalogue, as the arguments do, and goes through the same
    // filter. Its frame is translated even if the entry is not.
    const std::string reply = reason.reply.empty()
                                  ? std::string()
                                  : FillReason(Translated(translate, reason.bBareReply ? reasons::kBareReplyFrame
                                                                                       : reasons::kReplyFrame),
                                               {shown != nullptr ? shown(reason.reply) : reason.reply});
    // Without a lead no period is added, so the text shown is only as complete as the entry makes
    // it.
    if (reason.lead == nullptr)
        return body + reply;
    // Body and reply are finished strings here. A "%1" left in them from an argument survives,
    // because FillReason() does not read inserted text again. A translated frame may put the three
    // parts in another order.
    return FillReason(Translated(translate, reasons::kLeadFrame), {Translated(translate, reason.lead), body, reply});
}

}  // namespace

// Wraps words that have no catalogue entry under a code the caller gives; they are neither
// translated nor shortened. Only the list below is searched, so a code that the catalogue also
// uses still gets a separate entry here.
Reason PlainReason(const char* code, const std::string& words)
{
    // One entry per code, kept for the program's life: a reason points at it.
    static std::mutex mutex;
    // unique_ptr keeps each entry at a fixed address: when the vector grows, the pointers move but
    // the entries do not. Stored by value, they would move too and leave older reasons pointing at
    // freed memory.
    static std::vector<std::unique_ptr<ReasonEntry>> entries;
    // Held over the search and the insertion together; otherwise two threads with the same new
    // code could both miss it and add it twice, or one could read the vector while the other
    // changes it.
    const std::lock_guard<std::mutex> lock(mutex);
    const ReasonEntry* found = nullptr;
    // Compares characters, because equal codes need not have the same address. At most one entry
    // can match, so running on after a hit changes nothing.
    for (const auto& entry : entries)
        if (std::string(entry->code) == code)
            found = entry.get();
    if (found == nullptr) {
        // The words are not stored here: with "%1" as its text, one entry serves every later call
        // with this code.
        entries.push_back(std::make_unique<ReasonEntry>(ReasonEntry {code, "%1", nullptr, false}));
        found = entries.back().get();
    }
    // As an argument the words may contain a % without its being read as a marker.
    return MakeReason(*found, {words});
}

// The full message: the head, then the followers in reason.then in order, each with its own lead,
// reply and followers through recursion. If A has the followers B and C, and B has D, the result
// reads A, B, D, C. An empty reason gives an empty string, and its followers are not visited.
std::string ReasonWords(const Reason& reason, ReasonTranslator translate, std::string (*shown)(const std::string&))
{
    if (reason.empty())
        return std::string();
    std::string words = Head(reason, translate, shown);
    for (const Reason& next : reason.then) {
        // An empty follower adds nothing, not even a space. The space is also left out while words
        // is empty, as when kLibrary heads the message with an empty argument.
        const std::string more = ReasonWords(next, translate, shown);
        if (!more.empty())
            words += (words.empty() ? "" : " ") + more;
    }
    return words;
}

// The short message: the brief text, filled from the same arguments, without lead, reply or
// followers. kNothingListens with "panel" and "21" gives "panel:21 refuses. Check the address."
std::string ReasonBriefWords(const Reason& reason, ReasonTranslator translate, std::string (*shown)(const std::string&))
{
    if (reason.empty())
        return std::string();
    // The fallback can be long: Head() brings the full text and also lead and reply, which the
    // brief text leaves out. Followers are left out here too.
    if (reason.entry->brief == nullptr)
        return Head(reason, translate, shown);
    return FillReason(Translated(translate, reason.entry->brief), ShownArgs(reason, shown));
}
