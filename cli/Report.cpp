/*
 * Maps the outcome of an attempt to the tool's exit status and to the JSON line of --json.
 * ExitStatusOf sees only the outcome; signals, refusals and unanswered questions are laid over it
 * by CPanelCommand::Finish, which stores the final status in RunReport before it calls JsonReport.
 * JsonReport reads that stored status and chooses its fields by the kind of run: comparison,
 * backup or restore. A value that is not known becomes null, so a script can tell it from a real
 * 0.
 */
#include "Report.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <cstring>

namespace {

// The names are part of the JSON output, so scripts may depend on them. Lock and LockFailed share
// "lock"; the exit status still tells them apart, 7 against 4.
const char* StageName(RestoreStage stage)
{
    switch (stage) {
    case RestoreStage::Lock:
    case RestoreStage::LockFailed: return "lock";
    case RestoreStage::Check: return "check";
    case RestoreStage::Settings: return "settings";
    case RestoreStage::Wait: return "wait";
    case RestoreStage::Login: return "login";
    case RestoreStage::Listing: return "listing";
    case RestoreStage::OpeningFile: return "opening-file";
    case RestoreStage::Transfer: return "transfer";
    }
    // The switch has no default, so a compiler can warn about a stage without a name. This line is
    // for a value outside the enumeration.
    return "check";
}

QString Text(const std::string& text)
{
    return QString::fromStdString(text);
}

// What came of the read-back: null when the store was not confirmed whole,
// so there was nothing to read back.
QJsonValue ReadBackName(const RunReport& run, const RestoreOutcome& outcome)
{
    switch (outcome.eReadBack) {
    case RestoreOutcome::Equal: return QStringLiteral("equal");
    case RestoreOutcome::Different: return QStringLiteral("different");
    case RestoreOutcome::NotPossible: return QStringLiteral("not-compared");
    case RestoreOutcome::NotDone: break;
    }
    // Reached when no read-back was done: null if it was switched on, "off" if it was not wanted.
    return run.bReadBackOn ? QJsonValue() : QJsonValue(QStringLiteral("off"));
}

// A negative count means "not known" and becomes null; 0 stays a number.
QJsonValue Number(int64_t n)
{
    return n >= 0 ? QJsonValue(static_cast<qint64>(n)) : QJsonValue();
}

}  // namespace

int ExitStatusOf(const RestoreOutcome& outcome)
{
    if (outcome.bConfirmed)
        return kExitConfirmed;
    // Has to come before the stages: a comparison that found a difference gives 9 here, where the
    // stage Transfer would give 6. A restore whose read-back differs has bCompare false and goes
    // by its stage.
    if (outcome.bCompare && outcome.eReadBack == RestoreOutcome::Different)
        return kExitDifferent;

    // The stage is the one the attempt had reached when it ended without confirmation.
    switch (outcome.eStage) {
    case RestoreStage::Lock: return kExitPanelBusy;
    case RestoreStage::Check: return kExitBackupFile;
    case RestoreStage::LockFailed:  // this computer, not another Torlund, keeps it from the panel
    case RestoreStage::Settings:
    case RestoreStage::Wait:
    case RestoreStage::Login: return kExitLogin;
    case RestoreStage::Listing:
    case RestoreStage::OpeningFile: return kExitPanelRefused;
    case RestoreStage::Transfer: return kExitTransfer;
    }
    return kExitTransfer;
}

// Expects run.nExitStatus to be final. QJsonObject sorts its keys, so the order of the assignments
// below does not show in the output.
std::string JsonReport(const RunReport& run, const RestoreOutcome& outcome)
{
    // A backup's question left unanswered (or refused) is not a stop.
    const bool bUnanswered = outcome.bBackup && outcome.bStopped && run.nSignal == 0;
    QJsonObject report;
    report["command"] = Text(run.strCommand);
    const bool bDifferent = outcome.bCompare && outcome.eReadBack == RestoreOutcome::Different;
    // The first match wins. "equal" stands before "confirmed" because a matching comparison has
    // bConfirmed set too, and the unanswered backup stands before "stopped" because bStopped is
    // set for both.
    report["outcome"] = run.bDeclined                                  ? "declined"
                        : outcome.bCompare && outcome.bConfirmed       ? "equal"
                        : bDifferent                                   ? "different"
                        : outcome.bConfirmed                           ? "confirmed"
                        : !run.strRefusal.empty()                      ? "refused"
                        : bUnanswered                                  ? "declined"
                        : run.nSignal != 0 || outcome.bStopped         ? "stopped"
                                                                       : "failed";
    // Taken from the run, not from ExitStatusOf, so that a signal's 128 plus number or a declined
    // question shows as well.
    report["exit_status"] = run.nExitStatus;
    report["stage"] = run.bDeclined ? QJsonValue() : QJsonValue(StageName(outcome.eStage));
    // A refusal's words take the place of the outcome's, and the code below follows the same
    // precedence.
    report["reason"] = Text(run.strRefusal.empty() ? outcome.strReason : run.strRefusal);
    // The reason's stable code, for scripts that must tell one from another
    // in any language: the words above are the user's.
    report["reason_code"] = !run.strRefusal.empty()                       ? QJsonValue(QStringLiteral("backup.refused"))
                            : run.bDeclined || outcome.reason.empty()     ? QJsonValue()
                                                                          : QJsonValue(QString::fromLatin1(outcome.reason.code()));
    report["detail"] = Text(outcome.strDetail);
    report["confirmation"] = Text(outcome.strConfirmation);
    report["panel"] = run.strPanel.empty() ? QJsonValue() : QJsonValue(Text(run.strPanel));
    // The comparison is tested first, then the backup; whatever is neither is reported as a
    // restore.
    if (outcome.bCompare) {
        report["file"] = QString::fromLocal8Bit(run.strFile.c_str());
        // A backup file is never empty: 0 is a file that was not checked.
        report["file_size"] = outcome.nFileSize > 0 ? QJsonValue(static_cast<qint64>(outcome.nFileSize)) : QJsonValue();
        report["bytes_received"] = static_cast<qint64>(outcome.nBytesReceived);
        report["first_difference"] = Number(outcome.nFirstDifference);
    } else if (outcome.bBackup) {
        // Null as long as no backup was saved, since strFile then is empty.
        report["file"] = run.strFile.empty() ? QJsonValue() : QJsonValue(QString::fromLocal8Bit(run.strFile.c_str()));
        report["bytes_received"] = static_cast<qint64>(outcome.nBytesReceived);
    } else {
        report["file"] = QString::fromLocal8Bit(run.strFile.c_str());
        report["file_size"] = static_cast<qint64>(outcome.nFileSize);
        report["bytes_sent"] = static_cast<qint64>(outcome.nBytesSent);
        report["size_held"] = Number(outcome.nStoredSize);
        report["store_begun"] = outcome.bStoreBegun;
        report["read_back"] = run.bDeclined ? QJsonValue() : ReadBackName(run, outcome);
        report["first_difference"] = Number(outcome.nFirstDifference);
        report["read_back_length"] = Number(outcome.nReadBackLength);
        report["read_back_compared"] = Number(outcome.nReadBackCompared);
    }
    // Finish sets bTranscript only for a transcript to a file. The key is thus missing without
    // one, null after a good save, and otherwise holds the reason.
    if (run.bTranscript)
        report["transcript_error"] =
            run.strTranscriptFailure.empty() ? QJsonValue() : QJsonValue(Text(run.strTranscriptFailure));
    // sigabbrev_np gives the name without its prefix, "INT" for signal 2, so the field reads
    // "SIGINT".
    report["signal"] = run.nSignal != 0 ? QJsonValue(QStringLiteral("SIG") + QString::fromLatin1(sigabbrev_np(run.nSignal)))
                                        : QJsonValue();
    // Compact output has no line breaks of its own, so the added one makes the object exactly one
    // line. toJson writes UTF-8 whatever the locale is.
    return QJsonDocument(report).toJson(QJsonDocument::Compact).toStdString() + "\n";
}
