// Compare with Panel: is the panel still holding this backup? The file is
// checked as Upload checks it, the panel's backup of its model is taken as
// Back Up Panel takes it (Backup.cpp), and the two are compared byte for
// byte as the read-back compares (CReadBack). Nothing is stored, deleted
// or saved: the panel hears only what a backup sends.

#include "BackupCheck.h"
#include "RestoreEngine.h"
#include "ShownText.h"
#include "TransferRecord.h"


void CRestoreEngine::OnCompareWithPanel()
{
    StartBackupAttempt(true);
}

void CRestoreEngine::ChooseBackupToCompare(const std::vector<FtpListingEntry>& found)
{
    std::string failure;
    const FtpListingEntry* own = CBackupAttempt::FindToCompare(found, m_nBackupKind, m_strFilePath, failure);
    if (own == nullptr) {
        FailBeforeStore(failure);
        return;
    }
    m_Backup.Take(m_nBackupKind, *own);
    m_strLog += m_Backup.HoldsLine() + "\r\n";
    m_View.UpdateData(false);
    ReceiveBackup();
}

void CRestoreEngine::EndComparison(uint64_t nReceived)
{
    if (m_ReadBack.Verdict() != RestoreOutcome::Equal && m_ReadBack.Verdict() != RestoreOutcome::Different) {
        FailBeforeStore("The panel's " + m_Backup.Name() + " was fetched, but it could not be compared: "
                        + m_ReadBack.Problem() + ".");
        return;
    }
    RestoreOutcome outcome;
    outcome.bCompare = true;
    outcome.eStage = CurrentStage();
    outcome.nFileSize = g_nFileSize;
    outcome.nBytesReceived = nReceived;
    m_ReadBack.CopyTo(outcome);
    if (m_ReadBack.Verdict() == RestoreOutcome::Equal) {
        outcome.bConfirmed = true;
        outcome.strConfirmation = "The panel holds exactly this backup (" + std::to_string(g_nFileSize) + " bytes).";
        m_strLog += outcome.strConfirmation + "\r\n";
    } else {
        outcome.strReason = "The panel's " + m_Backup.Name() + " differs from this backup at byte offset "
                            + std::to_string(m_ReadBack.FirstDifference());
        if (m_ReadBack.Length() != static_cast<int64_t>(g_nFileSize))
            outcome.strReason += ": the panel's is " + std::to_string(m_ReadBack.Length()) + " bytes, this backup's "
                                 + std::to_string(g_nFileSize);
        outcome.strReason += ".";
        outcome.reason = PlainReason("panel.differs", outcome.strReason);  // a verdict, not a failure of the link
        outcome.strDetail = "Nothing was written to the panel.";
        m_strLog += outcome.strReason + " " + outcome.strDetail + "\r\n";
    }
    m_View.UpdateData(false);
    m_View.ShowProgress(100);
    ReleaseThenEnd(outcome);
}
