#include "Report.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <cstring>

namespace {

const char* StageName(RestoreStage stage)
{
    switch (stage) {
    case RestoreStage::Lock: return "lock";
    case RestoreStage::Check: return "check";
    case RestoreStage::Settings: return "settings";
    case RestoreStage::Login: return "login";
    case RestoreStage::Listing: return "listing";
    case RestoreStage::OpeningFile: return "opening-file";
    case RestoreStage::Transfer: return "transfer";
    }
    return "check";
}

QString Text(const std::string& text)
{
    return QString::fromStdString(text);
}

}  // namespace

int ExitStatusOf(const RestoreOutcome& outcome)
{
    if (outcome.bConfirmed)
        return kExitConfirmed;
    switch (outcome.eStage) {
    case RestoreStage::Lock: return kExitPanelBusy;
    case RestoreStage::Check: return kExitBackupFile;
    case RestoreStage::Settings:
    case RestoreStage::Login: return kExitLogin;
    case RestoreStage::Listing:
    case RestoreStage::OpeningFile: return kExitPanelRefused;
    case RestoreStage::Transfer: return kExitTransfer;
    }
    return kExitTransfer;
}

std::string JsonReport(const RunReport& run, const RestoreOutcome& outcome)
{
    QJsonObject report;
    report["command"] = Text(run.strCommand);
    report["outcome"] = run.bDeclined           ? "declined"
                        : outcome.bConfirmed    ? "confirmed"
                        : run.nSignal != 0 || outcome.bStopped ? "stopped"
                                                : "failed";
    report["exit_status"] = run.nExitStatus;
    report["stage"] = run.bDeclined ? QJsonValue() : QJsonValue(StageName(outcome.eStage));
    report["reason"] = Text(outcome.strReason);
    report["detail"] = Text(outcome.strDetail);
    report["confirmation"] = Text(outcome.strConfirmation);
    report["panel"] = run.strPanel.empty() ? QJsonValue() : QJsonValue(Text(run.strPanel));
    report["file"] = QString::fromLocal8Bit(run.strFile.c_str());
    report["file_size"] = static_cast<qint64>(outcome.nFileSize);
    report["bytes_sent"] = static_cast<qint64>(outcome.nBytesSent);
    report["size_held"] = outcome.nStoredSize >= 0 ? QJsonValue(static_cast<qint64>(outcome.nStoredSize)) : QJsonValue();
    report["store_begun"] = outcome.bStoreBegun;
    report["signal"] = run.nSignal != 0 ? QJsonValue(QStringLiteral("SIG") + QString::fromLatin1(sigabbrev_np(run.nSignal)))
                                        : QJsonValue();
    return QJsonDocument(report).toJson(QJsonDocument::Compact).toStdString() + "\n";
}
