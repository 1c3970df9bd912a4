/*
 * Turns reasons and progress texts into the words that are shown or logged. The reason functions
 * hand ReasonWords or ReasonBriefWords a translator and ShownText, which escapes the quoted
 * values; ProgressText does its own lookup, escaping and filling. The English source text is
 * itself the lookup key, so a text and its translation context must match in both places.
 */
#include "ReasonText.h"

#include "ShownText.h"

#include <QCoreApplication>

namespace {

std::string Translate(const char* text)
{
    // The lookup happens at each call, so it follows the translation installed at that moment; Qt
    // gives back the English text when it finds none.
    return QCoreApplication::translate("Reason", text).toLocal8Bit().toStdString();
}

}  // namespace

std::string ReasonText(const Reason& reason)
{
    return ReasonWords(reason, Translate, ShownText);
}

std::string ReasonBrief(const Reason& reason)
{
    return ReasonBriefWords(reason, Translate, ShownText);
}

std::string ReasonEnglish(const Reason& reason)
{
    // No translator is passed, which leaves the words in English, while quoted values are still
    // escaped.
    return ReasonWords(reason, nullptr, ShownText);
}

// Placeholders are not filled here: a caller whose text holds %1 passes the result on to
// FillReason, as FailBeforeStore does.
std::string ReasonWord(const char* text)
{
    return Translate(text);
}

namespace progress {

// QT_TRANSLATE_NOOP only marks the text for extraction and leaves the literal as it is, so these
// constants need no application object. Rewording one loses its translations until they are
// updated, and the %n markers must keep their meaning for the callers that fill them.
const char* const kConnecting = QT_TRANSLATE_NOOP("Progress", "Connecting to %1...");
const char* const kLoggingIn = QT_TRANSLATE_NOOP("Progress", "Logging in to the panel at %1...");
const char* const kWaiting = QT_TRANSLATE_NOOP("Progress", "Waiting for the panel at %1 to answer: it may still be "
                                                           "starting after its reset. %2 of %3");
const char* const kListing = QT_TRANSLATE_NOOP("Progress", "Listing the panel's files...");
const char* const kOpening = QT_TRANSLATE_NOOP("Progress", "Opening %1 on the panel...");
const char* const kSent = QT_TRANSLATE_NOOP("Progress", "%1 of %2 bytes sent, about %3 left");
const char* const kSeconds = QT_TRANSLATE_NOOP("Progress", "%1 s");
const char* const kMinutes = QT_TRANSLATE_NOOP("Progress", "%1 min %2 s");
const char* const kHours = QT_TRANSLATE_NOOP("Progress", "%1 h %2 min");
const char* const kStoppingTransfer = QT_TRANSLATE_NOOP("Progress", "Stopping the transfer...");
const char* const kConfirming = QT_TRANSLATE_NOOP("Progress", "Waiting for the panel to confirm the backup...");
const char* const kAskingSize =
    QT_TRANSLATE_NOOP("Progress", "The panel has confirmed the backup; asking the size it holds...");
const char* const kReadingBack = QT_TRANSLATE_NOOP("Progress", "Reading the backup back from the panel to compare it...");
const char* const kSaving = QT_TRANSLATE_NOOP("Progress", "Saving the backup...");
const char* const kReceivedOf = QT_TRANSLATE_NOOP("Progress", "%1 of %2 bytes of the backup received");
const char* const kReceived = QT_TRANSLATE_NOOP("Progress", "%1 bytes of the backup received");
const char* const kStoppingCheck =
    QT_TRANSLATE_NOOP("Progress", "Stopping the check; the panel has confirmed the whole backup...");
const char* const kStopping = QT_TRANSLATE_NOOP("Progress", "Stopping...");

const std::vector<const char*>& All()
{
    // Kept by hand: a text added above must be added here too. Being local, the list is built at
    // the first call, whatever order static objects are initialised in.
    static const std::vector<const char*> all {kConnecting, kLoggingIn, kWaiting, kListing, kOpening, kSent,
                                               kSeconds, kMinutes, kHours, kStoppingTransfer, kConfirming,
                                               kAskingSize, kReadingBack, kSaving, kReceivedOf, kReceived,
                                               kStoppingCheck, kStopping};
    return all;
}

}  // namespace progress

std::string ProgressText(const char* text, const std::vector<std::string>& args)
{
    std::vector<std::string> shown = args;
    // Escapes the values alone, before they are filled in, so a control character in a file name
    // cannot break the line and the template stays as translated.
    for (std::string& arg : shown)
        arg = ShownText(arg);
    return FillReason(QCoreApplication::translate("Progress", text).toLocal8Bit().toStdString(), shown);
}

const char* StageReasonCode(RestoreStage stage)
{
    // There is no default case, so a compiler can warn when a new stage has no code. These codes
    // are identifiers for a reason, not words to translate: Login gives "login.failed", the code
    // that the engine's own login failures use.
    switch (stage) {
    case RestoreStage::Lock: return "panel.in-use";
    case RestoreStage::LockFailed: return "lock.failed";
    case RestoreStage::Check: return "file.invalid";
    case RestoreStage::Settings: return "settings.invalid";
    case RestoreStage::Wait: return "wait.failed";
    case RestoreStage::Login: return "login.failed";
    case RestoreStage::Listing: return "listing.failed";
    case RestoreStage::OpeningFile: return "store.open-failed";
    case RestoreStage::Transfer: return "transfer.failed";
    }
    return "failed";
}
