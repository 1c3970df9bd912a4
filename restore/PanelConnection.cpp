// The panel connection: log in, make sure the panel lists a backup, and open
// the remote file named for the backup's model.

#include "BackupCheck.h"
#include "PanelSettings.h"
#include "RestoreEngine.h"
#include "TransferRecord.h"

bool CRestoreEngine::ConnectToPanel()
{
    m_strLog += "Logging in to Panel\r\n";  // shown with the next refresh
    m_pConnection = nullptr;
    g_Job.pRemoteFile = nullptr;

    const PanelLogin login = LoadPanelLogin();
    if (!login.strProblem.empty()) {
        // Without readable settings there is no address to go to, least of
        // all the factory one in their place.
        m_strLog += "Panel does not recognize application\r\n";
        m_View.UpdateData(false);
        m_View.ShowReason(login.strProblem);
        return false;
    }
    try {
        m_pConnection = m_Session.GetFtpConnection(login.strHost.c_str(), login.strUser.c_str(),
                                                   login.strPassword.c_str(), login.nPort, false);
    } catch (const CInternetException& e) {
        m_strLog += "Panel does not recognize application\r\n";
        m_View.UpdateData(false);
        std::string reason = e.what();
        if (login.bKeyringLocked && e.m_nReply == 530)
            reason += " The system keyring is locked, so the panel's factory password was tried: unlock the "
                      "keyring, or enter the password for this run in Panel Settings.";
        m_View.ShowReason(reason);
        return false;
    }
    m_strLog += "Connection established.\r\n";
    m_View.UpdateData(false);
    m_strLog += "Sending file " + m_strFilePath + " to Panel\r\n";
    m_View.UpdateData(false);

    CFtpFileFind finder(m_pConnection);
    if (finder.FindFile("*.XML", INTERNET_FLAG_RELOAD)) {
        try {
            g_Job.pRemoteFile = m_pConnection->OpenFile(RemoteBackupName(m_nBackupKind), GENERIC_WRITE,
                                                        FTP_TRANSFER_TYPE_BINARY, 1);
        } catch (const CInternetException& e) {
            m_strLog += "Backup File does not match system\r\n";
            m_View.UpdateData(false);
            m_View.ShowReason(e.what());
        }
    } else if (!finder.FailureReason().empty()) {
        m_View.ShowReason(finder.FailureReason());
    } else {
        m_View.ShowReason("The panel lists no *.XML file.");
    }
    if (g_Job.pRemoteFile != nullptr) {
        finder.Close();
        return true;
    }
    m_strLog += "Server could not accomodate the FTP file\r\n";
    m_View.UpdateData(false);
    delete m_pConnection;
    m_pConnection = nullptr;
    finder.Close();
    return false;
}
