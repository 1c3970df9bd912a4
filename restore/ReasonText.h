#pragma once
// A reason of the catalogue (Reasons.h) in words: in the user's language
// through the installed translation, or in English where a line must stay
// English. Names and replies keep their bytes, with control characters
// escaped (ShownText). Texts are 8-bit, in the locale's encoding.

#include "Reasons.h"
#include "RestoreOutcome.h"

#include <string>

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
