// Back Up Panel: the panel's own backup file, fetched over the session that a
// restore would use and saved where the view says, so that the technician
// has it before the factory reset. The login and the listing are the
// restore's (PanelConnection.cpp); what follows them is here. Nothing is
// written until the whole file is in and checked, and then in one step, so
// no half backup ever stands under the chosen name.

#include "BackupCheck.h"
#include "PanelSettings.h"
#include "RestoreEngine.h"
#include "ShownText.h"
#include "TransferRecord.h"

#include <algorithm>
#include <chrono>

void CRestoreEngine::OnBackUpPanel()
{
    StartBackupAttempt(false);
}

void CRestoreEngine::StartBackupAttempt(bool bCompare)
{
    if (IsAttemptRunning())
        return;  // never disturb a running attempt
    ClearLastAttempt();
    if (!BeginAttempt(true, bCompare))
        return;
    if (bCompare) {
        // The file first, as Upload checks it: its model names the panel's
        // file to compare it with.
        m_Outcome.bCompare = true;
        if (!OpenBackupFile()) {
            EndAttempt(m_Outcome);
            return;
        }
    }
    ConnectToPanel();
}

bool CRestoreEngine::StillChoosing(unsigned attempt) const
{
    return attempt == m_nAttempt && m_eStage == Stage::ChoosingBackup && !m_bStopRequested;
}

void CRestoreEngine::ChooseBackup(const std::vector<FtpListingEntry>& found)
{
    if (m_Backup.IsCompare()) {
        ChooseBackupToCompare(found);
        return;
    }
    const CBackupAttempt::Listed listed = CBackupAttempt::FindBackups(found);
    if (!listed.Any()) {
        FailBeforeStore(CBackupAttempt::NothingToTake(listed));
        return;
    }
    m_eStage = Stage::ChoosingBackup;
    m_View.ShowTransferInfo(std::string());
    const unsigned attempt = m_nAttempt;
    int model = listed.byModel[1] != nullptr ? 1 : 2;
    if (listed.Both()) {
        m_strLog += "The panel holds both " + listed.byModel[1]->name + " and " + listed.byModel[2]->name + ".\r\n";
        m_View.UpdateData(false);
        model = m_View.AskBackupModel();
        if (!StillChoosing(attempt))
            return;  // stopped while asked: the stop has ended it
        if (model != 1 && model != 2) {
            CancelBackup(m_View.UnansweredReason().empty() ? "no model was chosen" : m_View.UnansweredReason());
            return;
        }
    }
    m_Backup.Take(model, *listed.byModel[model]);
    m_strLog += m_Backup.HoldsLine() + "\r\n";
    m_View.UpdateData(false);

    const std::string destination = m_View.AskBackupDestination(m_Backup.SuggestedName(m_Login));
    if (!StillChoosing(attempt))
        return;
    if (destination.empty()) {
        CancelBackup(m_View.UnansweredReason().empty() ? "no file was chosen to save it in"
                                                       : m_View.UnansweredReason());
        return;
    }
    m_Backup.SetDestination(destination);
    ReceiveBackup();
}

void CRestoreEngine::CancelBackup(const std::string& reason)
{
    RestoreOutcome outcome;
    outcome.bBackup = true;
    outcome.bStopped = true;
    outcome.eStage = CurrentStage();  // the question after the listing, not the file check
    outcome.strReason = "The backup was cancelled: " + reason + ".";
    outcome.strDetail = "Nothing was fetched or saved.";
    m_strLog += "Backup cancelled: " + reason + ". " + outcome.strDetail + "\r\n";
    m_View.UpdateData(false);
    ReleaseThenEnd(outcome);
}

void CRestoreEngine::ShowReceived(uint64_t nReceived, int64_t nExpected)
{
    if (nExpected > 0)
        m_View.ShowProgress(CBackupAttempt::ReceivedPercent(nReceived, nExpected));
    m_View.ShowTransferInfo(CBackupAttempt::ReceivedWords(nReceived, nExpected));
}

void CRestoreEngine::ReceiveBackup()
{
    m_eStage = Stage::Receiving;
    m_strLog += "Fetching " + m_Backup.Name() + " from the panel\r\n";
    m_View.UpdateData(false);
    m_View.ShowProgress(0);
    ShowReceived(0, m_Backup.ListedSize());
    const std::string name = m_Backup.Name();
    const int64_t listedSize = m_Backup.ListedSize();
    const bool bCompare = m_Backup.IsCompare();
    OnLinkWorker("Fetching the backup from the panel", [this, name, listedSize, bCompare] {
        std::string data;
        std::string failure;
        int64_t sizeTold = -1;
        try {
            data = CBackupAttempt::Fetch(*m_pConnection, name, listedSize, sizeTold,
                                         [this](uint64_t received, int64_t expected) {
                                             OnEventLoop([this, received, expected] {
                                                 if (m_eStage == Stage::Receiving && !m_bStopRequested)
                                                     ShowReceived(received, expected);
                                             });
                                         });
        } catch (const CInternetException& e) {
            failure = e.what();
        }
        if (bCompare && failure.empty())
            m_ReadBack.CompareFetched(data);  // here, since it reads the backup file again
        OnEventLoop([this, data = std::move(data), failure, sizeTold] { OnBackupReceived(data, failure, sizeTold); });
    }, [this](const std::string& reason) { OnBackupReceived(std::string(), reason, -1); });
}

void CRestoreEngine::OnBackupReceived(const std::string& data, const std::string& failure, int64_t nSizeTold)
{
    if (m_bStopRequested) {
        FailBeforeStore(m_strStopReason);
        return;
    }
    if (!failure.empty()) {
        FailBeforeStore(failure);
        return;
    }
    // Its count is told with a failure from here on too.
    if (const std::string shortfall = m_Backup.Received(data, nSizeTold); !shortfall.empty()) {
        FailBeforeStore(shortfall);
        return;
    }
    if (m_Backup.IsCompare()) {
        EndComparison(data.size());  // whatever the panel holds: its bytes are the answer
        return;
    }
    // The check a backup gets before a restore.
    if (const std::string notBackup = m_Backup.CheckModel(data); !notBackup.empty()) {
        FailBeforeStore(notBackup);
        return;
    }
    m_strLog += "Received " + std::to_string(data.size()) + " bytes: a valid " + ModelName(m_Backup.Model())
                + " backup.\r\n";
    m_View.UpdateData(false);
    m_View.ShowTransferInfo("Saving the backup...");

    const std::string problem = m_Backup.Save(data);
    const bool bToStandardOutput = m_Backup.ToStandardOutput();
    if (!problem.empty()) {
        if (!bToStandardOutput) {
            FailBeforeStore(problem);
            return;
        }
        RestoreOutcome outcome;
        outcome.bBackup = true;
        outcome.eStage = CurrentStage();  // the fetch's end, as a failed save to a file says
        outcome.nBytesReceived = data.size();
        outcome.strReason = problem;
        outcome.strDetail = "What went to standard output is not a whole backup.";
        m_strLog += "Backup failed: " + problem + " " + outcome.strDetail + "\r\n";
        m_View.UpdateData(false);
        ReleaseThenEnd(outcome);
        return;
    }
    std::string line;
    RestoreOutcome outcome = m_Backup.Saved(data.size(), line);
    outcome.eStage = CurrentStage();
    m_strLog += line;
    if (!bToStandardOutput)
        m_strFilePath = m_Backup.Destination();  // the next step is its restore
    m_View.UpdateData(false);
    m_View.ShowProgress(100);
    ReleaseThenEnd(outcome);
}
