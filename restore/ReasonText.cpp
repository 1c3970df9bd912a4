#include "ReasonText.h"

#include "ShownText.h"

#include <QCoreApplication>

namespace {

std::string Translate(const char* text)
{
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
    return ReasonWords(reason, nullptr, ShownText);
}

std::string ReasonWord(const char* text)
{
    return Translate(text);
}

const char* StageReasonCode(RestoreStage stage)
{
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
