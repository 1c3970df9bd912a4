// Compare with Panel: is the panel still holding this backup? The file is
// checked as Upload checks it, the panel's backup of its model is taken as
// Back Up Panel takes it (Backup.cpp), and the two are compared byte for
// byte as the read-back compares (CReadBack). Nothing is stored, deleted
// or saved: the panel hears only what a backup sends.

#include "BackupCheck.h"
#include "RestoreEngine.h"
#include "ShownText.h"
#include "TransferRecord.h"

#include <strings.h>

void CRestoreEngine::OnCompareWithPanel()
{
    StartBackupAttempt(true);
}

void CRestoreEngine::ChooseBackupToCompare(const std::vector<FtpListingEntry>& found)
{
    // The listing's own spelling is the name to ask for, as for a backup; a
    // link so named is the file it names, a directory is no file.
    const auto listed = [&found](int model) -> const FtpListingEntry* {
        const FtpListingEntry* entry = ListedEntry(found, RemoteBackupName(model));
        return entry != nullptr && entry->kind != FtpEntryKind::Directory ? entry : nullptr;
    };
    const int model = m_nBackupKind;
    const int otherModel = model == 2 ? 1 : 2;
    const FtpListingEntry* const own = listed(model);
    if (own == nullptr) {
        const std::string file = ShownText(m_strFilePath.substr(m_strFilePath.rfind('/') + 1));
        if (const FtpListingEntry* directory = ListedEntry(found, RemoteBackupName(model))) {
            FailBeforeStore(DirectoryNamedLikeBackup(directory->name) + " There is no backup to compare " + file
                            + " with.");
            return;
        }
        if (listed(otherModel) != nullptr)
            FailBeforeStore(std::string("The panel lists ") + RemoteBackupName(otherModel) + " and no "
                            + RemoteBackupName(model) + ": it is a " + ModelName(otherModel) + " panel, and " + file
                            + " is a " + ModelName(model) + " backup.");
        else
            FailBeforeStore(std::string("The panel lists no ") + RemoteBackupName(model) + ", so it holds no "
                            + ModelName(model) + " backup to compare " + file + " with.");
        return;
    }
    m_nBackupModel = model;
    m_strBackupName = own->name;
    m_nBackupListedSize = own->size;
    m_strLog += "The panel holds " + m_strBackupName
                + (m_nBackupListedSize >= 0 ? " (" + std::to_string(m_nBackupListedSize) + " bytes)" : std::string())
                + ".\r\n";
    m_View.UpdateData(false);
    ReceiveBackup();
}

void CRestoreEngine::EndComparison(uint64_t nReceived)
{
    if (m_ReadBack.Verdict() != RestoreOutcome::Equal && m_ReadBack.Verdict() != RestoreOutcome::Different) {
        FailBeforeStore("The panel's " + m_strBackupName + " was fetched, but it could not be compared: "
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
        outcome.strReason = "The panel's " + m_strBackupName + " differs from this backup at byte offset "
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
