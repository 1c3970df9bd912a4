#pragma once
// A reason of the catalogue (Reasons.h) in words: in the user's language
// through the installed translation, or in English where a line must stay
// English. Names and replies keep their bytes, with control characters
// escaped (ShownText). Texts are 8-bit, in the locale's encoding.

#include "Reasons.h"
#include "RestoreOutcome.h"

#include <string>
#include <vector>

// The whole reason, translated: for Details, the tooltip, the screen
// reader, the terminal and the JSON.
std::string ReasonText(const Reason& reason);
// What failed and what to do, translated: for the two lines beside the bar.
std::string ReasonBrief(const Reason& reason);
// The whole reason in English.
std::string ReasonEnglish(const Reason& reason);
// A text of the catalogue (a lead, a detail) in the user's language.
std::string ReasonWord(const char* text);
// The code of a reason that has none of its own yet: its stage's.
const char* StageReasonCode(RestoreStage stage);

// What is being done, for the lines beside the bar while an attempt runs:
// not reasons, but put into words the same way, in the context "Progress".
namespace progress {
extern const char* const kConnecting;       // %1 the panel
extern const char* const kLoggingIn;        // %1 the panel
extern const char* const kWaiting;          // %1 the panel, %2 the time waited, %3 the bound
extern const char* const kListing;
extern const char* const kOpening;          // %1 the panel's file
extern const char* const kSent;             // %1 bytes sent, %2 the size, %3 the time left (a duration below)
extern const char* const kSeconds;          // %1 s
extern const char* const kMinutes;          // %1 min, %2 s (two digits)
extern const char* const kHours;            // %1 h, %2 min (two digits)
extern const char* const kStoppingTransfer;
extern const char* const kConfirming;
extern const char* const kAskingSize;       // after the panel's 226, while SIZE is asked
extern const char* const kReadingBack;
extern const char* const kSaving;
extern const char* const kReceivedOf;       // %1 bytes received, %2 the size
extern const char* const kReceived;         // %1 bytes received
extern const char* const kStoppingCheck;
extern const char* const kStopping;
// Every text above, for the check that each has its words in every language.
const std::vector<const char*>& All();
}  // namespace progress

// A text of progress::, filled and in the user's language.
std::string ProgressText(const char* text, const std::vector<std::string>& args = {});
