#pragma once
// Why an attempt failed, as a stable code and its arguments rather than a
// sentence: the link and the engine say which reason it is and with what
// (an address, a reply, a path); the window and the terminal tool put it
// into the user's words through the translation (context "Reason"), English
// being the source. Scripts read the code; people read the words.
//
// Every entry of the catalogue is in Reasons.cpp, the one place where its
// words are written.

#include <string>
#include <vector>

#ifndef QT_TRANSLATE_NOOP
// lupdate finds the texts by this mark; the link itself has no Qt.
#define QT_TRANSLATE_NOOP(scope, x) x  // as Qt defines it, so that both may stand
#endif

struct ReasonEntry {
    const char* code;   // stable, for scripts: "login.refused"
    // The whole reason in English, "%1" ... "%9" for its arguments. An entry
    // that is said after what was being done ("Login failed: ...") is a
    // fragment, begun in lower case and without its full stop.
    const char* text;
    // What failed and what to do, for the two lines beside the bar; null
    // when the whole text is short enough.
    const char* brief;
    // False for the few entries whose words come from elsewhere (a library's
    // message, a reason not yet in the catalogue): they are not translated.
    bool translated = true;
};

struct Reason {
    const ReasonEntry* entry = nullptr;  // null: no reason (nothing failed)
    std::vector<std::string> args;       // as they came, bytes kept; control characters are escaped when shown
    // What was being done, said first ("Login failed"), as a text of the
    // catalogue; null when the entry says it all.
    const char* lead = nullptr;
    std::string reply;                   // the panel's failure reply as it is quoted; empty when none
    bool bBareReply = false;             // that reply came as a code without text
    std::vector<Reason> then;            // whole sentences that follow: advice, what else is known

    bool empty() const { return entry == nullptr; }
    const char* code() const { return entry != nullptr ? entry->code : ""; }
    Reason& Then(Reason next)
    {
        if (!next.empty())
            then.push_back(std::move(next));
        return *this;
    }
};

Reason MakeReason(const ReasonEntry& entry, std::vector<std::string> args = {});
// `reason`, said after what was being done (a lead of the catalogue).
Reason Led(const char* lead, Reason reason);
// A reason whose words are given as they are, not translated, under `code`.
Reason PlainReason(const char* code, const std::string& words);

// `text` with "%1" ... "%9" replaced by `args` (a missing one by nothing).
std::string FillReason(const std::string& text, const std::vector<std::string>& args);
// Words for the parts of a reason, through `translate` (identity for English).
using ReasonTranslator = std::string (*)(const char* text);
std::string ReasonWords(const Reason& reason, ReasonTranslator translate = nullptr,
                        std::string (*shown)(const std::string&) = nullptr);
// The two lines' form: the brief of the first sentence, or its whole text.
std::string ReasonBriefWords(const Reason& reason, ReasonTranslator translate = nullptr,
                             std::string (*shown)(const std::string&) = nullptr);

// The catalogue.
namespace reasons {
// Leads: what was being done.
extern const char* const kLoginFailed;
extern const char* const kListingFailed;
extern const char* const kOpeningFailed;
extern const char* const kWritingFailed;
extern const char* const kNotConfirmed;
extern const char* const kReadingFailed;
extern const char* const kSizeFailed;
// The panel's network and its FTP service.
extern const ReasonEntry kLoginRefused;       // the user name or password
extern const ReasonEntry kNothingListens;     // %1 the panel's address
extern const ReasonEntry kUnreachable;        // %1 the address
extern const ReasonEntry kNoRoute;            // %1
extern const ReasonEntry kNoNetwork;          // %1
extern const ReasonEntry kFirewallHere;       // %1
extern const ReasonEntry kNoAnswerInTime;     // %1 the address, %2 seconds
extern const ReasonEntry kUnresolved;         // %1
extern const ReasonEntry kConnectBack;        // the panel cannot connect back: a firewall here
extern const ReasonEntry kPanelBusy;
extern const ReasonEntry kSessionEnded;
extern const ReasonEntry kPanelBrokeOff;
extern const ReasonEntry kCannotWrite;
extern const ReasonEntry kNoRoom;
extern const ReasonEntry kDataRefused;
extern const ReasonEntry kTransferRefused;
extern const ReasonEntry kReplyTimeout;
extern const ReasonEntry kOddReply;
extern const ReasonEntry kStoreRefused;
extern const ReasonEntry kStoreIncomplete;
extern const ReasonEntry kPortRefused;
extern const ReasonEntry kRequestRefused;
extern const ReasonEntry kTypeRefused;
extern const ReasonEntry kConnectionLost;
extern const ReasonEntry kForeignPeer;
extern const ReasonEntry kBrokenOff;
extern const ReasonEntry kReplyTooLong;      // %1 bytes, %2 KiB
extern const ReasonEntry kEprtRefused;       // %1 the reply's code
extern const ReasonEntry kLoginServerFailed;  // the service failed at the login (vsftpd's "500 OOPS")
extern const ReasonEntry kDataNeverCame;      // the data connection announced but never came
extern const ReasonEntry kReadTooLong;        // %1 MiB
extern const ReasonEntry kReadTooSlow;        // %1 seconds
extern const ReasonEntry kReadNotConfirmed;   // %1 the panel's reply line
extern const ReasonEntry kPanelStalled;       // %1 seconds
extern const ReasonEntry kStoreNotConfirmed;  // %1 the panel's reply line
extern const ReasonEntry kListingTooSlow;     // %1 seconds
extern const ReasonEntry kListingTooLong;     // %1 MiB
extern const ReasonEntry kListingNotConfirmed;  // %1 the panel's reply line
extern const ReasonEntry kSessionGone;
extern const ReasonEntry kSizeSessionGone;    // %1 the file's name, quoted
extern const ReasonEntry kLoginBrokenOff;
extern const ReasonEntry kPassiveMode;
extern const ReasonEntry kOffLoopback;        // %1 the host
extern const ReasonEntry kLoginControlCharacter;
extern const ReasonEntry kNoMemoryToConnect;
extern const ReasonEntry kNoMemoryToOpen;
extern const ReasonEntry kBadPanelAddress;    // %1 the address, quoted
extern const ReasonEntry kBadRemoteName;      // %1 the name, quoted
extern const ReasonEntry kOpenBothWays;
extern const ReasonEntry kFileAlreadyOpen;
extern const ReasonEntry kOpenForWriting;
extern const ReasonEntry kNoHandles;
extern const ReasonEntry kNoRequest;
extern const ReasonEntry kLibrary;            // %1 the library's own message (not translated)
// The settings.
extern const ReasonEntry kSettingsUnreadable;     // %1 the settings file
extern const ReasonEntry kSettingsBroken;         // %1
extern const ReasonEntry kSettingsUnwritable;     // %1
extern const ReasonEntry kSettingsWriteFailed;    // %1, %2 the system's words
extern const ReasonEntry kSettingsBrokenKept;     // %1, %2 the name it would be kept as
extern const ReasonEntry kSettingsUnreadableKept; // %1, %2
extern const ReasonEntry kAddressControlCharacter;  // %1 U+ code, %2 its place
extern const ReasonEntry kUserControlCharacter;     // %1, %2
extern const ReasonEntry kAddressTooLong;         // %1 its length, %2 the most
extern const ReasonEntry kUserTooLong;            // %1, %2
extern const ReasonEntry kInSettingsFile;         // %1 the settings file
extern const ReasonEntry kAddressIsUrl;           // %1 the address, quoted
extern const ReasonEntry kAddressIPv6Form;        // %1
extern const ReasonEntry kAddressEmpty;           // %1 the factory address
extern const ReasonEntry kNotAHost;               // %1 the host, quoted
extern const ReasonEntry kBadPort;                // %1 the port, quoted
// The panel's lock: %1 the panel, %2 the lock's folder.
extern const ReasonEntry kLockNotNumeric;     // %3 the address
extern const ReasonEntry kLockIsLink;         // %3 the lock file
extern const ReasonEntry kLockUnreadable;     // %3 the lock file, %4 the system's words
extern const ReasonEntry kLockFolder;         // %3 the system's words
extern const ReasonEntry kLockNotPlain;       // %3 the lock file
extern const ReasonEntry kLockNotTaken;       // %3 the system's words
extern const ReasonEntry kLockVanishing;      // %3 the lock file
// The sender's.
extern const ReasonEntry kFileShorterNow;     // %1 bytes
extern const ReasonEntry kFileEndedAfter;     // %1 bytes
extern const ReasonEntry kFileReadFailed;     // %1 the system's words
extern const ReasonEntry kFileChanged;
extern const ReasonEntry kUploadStopped;
extern const ReasonEntry kNoWriterThread;
// This computer's network (advice that follows a reason).
extern const ReasonEntry kPanelIsOwnAddress;  // %1 the panel's address, %2 the interface
extern const ReasonEntry kNetworkNoLink;      // %1 the network, %2 the address, %3 the interface
extern const ReasonEntry kOnPanelNetwork;     // %1 the network, %2 the address
extern const ReasonEntry kOtherRoute;         // %1 the address sent from, %2 " (interface)" or nothing, %3 the network
extern const ReasonEntry kOnlyLoopback;       // %1 the network, %2 a suggested address
extern const ReasonEntry kOffNetworkOne;      // %1 the network, %2 the address, %3 a suggested address
extern const ReasonEntry kOffNetworkMany;     // %1 the network, %2 the addresses, %3 a suggested address
// The engine's.
extern const ReasonEntry kInUse;              // %1 the panel's address as set
extern const ReasonEntry kInUseBackup;        // %1
extern const ReasonEntry kInUseCompare;       // %1
extern const ReasonEntry kKeyringLocked;
extern const ReasonEntry kMayBeStarting;
extern const ReasonEntry kWaitedInVain;       // %1 the time waited, %2 the tries
extern const ReasonEntry kNoXmlListed;
extern const ReasonEntry kOtherModel;         // %1 the panel's file, %2 ours, %3 its model, %4 the file, %5 its model
extern const ReasonEntry kDirectoryNamedLikeBackup;  // %1 the name
// Ready for the engine's own texts.
extern const ReasonEntry kBusyHereUpload;
extern const ReasonEntry kBusyHereBackup;
extern const ReasonEntry kBusyHereCompare;
extern const ReasonEntry kNoSenderThread;
extern const ReasonEntry kNoTalkerThread;
extern const ReasonEntry kReadBackNoSource;       // fragments after the read-back's lead
extern const ReasonEntry kReadBackSourceEnds;     // %1 bytes
extern const ReasonEntry kReadBackSourceFailed;   // %1 the system's words
extern const ReasonEntry kHeldShort;              // %1 bytes held, %2 bytes sent
extern const ReasonEntry kDiffersAt;              // %1 the offset
extern const ReasonEntry kDiffersAtStopped;       // %1 the offset, %2 compared, %3 the size
extern const ReasonEntry kDiffersAtBrokeOff;      // %1, %2, %3
extern const ReasonEntry kDiffersAtGaveBack;      // %1, %2 given back, %3 the size
extern const ReasonEntry kNoBackupToTake;
extern const ReasonEntry kDirectoryNoBackupToTake;  // %1 the name
extern const ReasonEntry kBackupCancelled;        // %1 why (kNoModelChosen, kNoFileChosen or the terminal's words)
extern const ReasonEntry kBackupSizeListed;       // %1 the name, %2 bytes listed, %3 bytes sent
extern const ReasonEntry kBackupSizeTold;         // %1, %2, %3
extern const ReasonEntry kBackupNotValid;         // %1 the name, %2 the model, %3 bytes
extern const ReasonEntry kBackupToOutputFailed;   // %1 the system's words
extern const ReasonEntry kBackupSaveFailed;       // %1 the path, %2 the system's words
extern const ReasonEntry kCompareDirectory;       // %1 the name, %2 the backup file
extern const ReasonEntry kCompareOtherModel;      // %1 the panel's file, %2 ours, %3 its model, %4 the file, %5 its model
extern const ReasonEntry kCompareNoBackup;        // %1 the panel's file name, %2 the model, %3 the backup file
extern const ReasonEntry kCompareNotCompared;     // %1 the name, %2 why
extern const ReasonEntry kCompareDiffers;         // %1 the name, %2 the offset
extern const ReasonEntry kCompareDiffersLength;   // %1, %2, %3 the panel's length, %4 this backup's
extern const char* const kNoModelChosen;
extern const char* const kNoFileChosen;
extern const char* const kTookOnlyPart;  // said where the system gives no words

// The engine's confirmations that say what went unchecked: %1 bytes, %2
// the SIZE answer quoted (where it is in the text), then the bytes compared.
extern const ReasonEntry kConfirmedSizeUnreadable;
extern const ReasonEntry kConfirmedNoSize;
extern const ReasonEntry kConfirmedSizeStopped;
extern const ReasonEntry kConfirmedSizeStoppedNoReadBack;
extern const ReasonEntry kConfirmedReadBackStopped;
extern const ReasonEntry kConfirmedReadBackPart;
extern const ReasonEntry kConfirmedNoReadBack;
extern const ReasonEntry kConfirmedSizeUnreadableReadBackStopped;
extern const ReasonEntry kConfirmedSizeUnreadableReadBackPart;
extern const ReasonEntry kConfirmedSizeUnreadableNoReadBack;
extern const ReasonEntry kConfirmedNoSizeReadBackStopped;
extern const ReasonEntry kConfirmedNoSizeReadBackPart;
extern const ReasonEntry kConfirmedNoSizeNoReadBack;
// What a failed transfer means for the panel: %1 (and %2) bytes.
extern const char* const kDetailNoCompleteBackup;
extern const char* const kDetailUnconfirmed;
extern const char* const kDetailStoppedAfterAll;
extern const char* const kDetailMix;
extern const char* const kDetailAllSent;

// Not reasons: what a confirmed restore says, with its short form.
extern const ReasonEntry kConfirmedReadBack;  // %1 bytes
extern const ReasonEntry kConfirmedAll;       // %1 bytes
// And where a backup went.
extern const ReasonEntry kBackupSaved;        // %1 the model, %2 bytes, %3 the file's name
extern const ReasonEntry kBackupWentToOutput; // %1 the model, %2 bytes

// Every entry above, for the check that each has its words in every language.
const std::vector<const ReasonEntry*>& All();
// The leads and the parts that frame an entry.
const std::vector<const char*>& Frames();
}  // namespace reasons
