// With a real Secret Service (tests/with-keyring starts one in a private
// D-Bus session and home), the password goes to the keyring and nowhere else.

#include "PanelSettings.h"
#include "PanelSettingsDlg.h"
#include "RestoreApp.h"
#include "RestoreDlg.h"
#include "TransferRecord.h"
#include "WindowSupport.h"

#include <QLabel>
#include <QApplication>
#include <QDBusConnection>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <gtest/gtest.h>
#include <qt6keychain/keychain.h>

// Readable failure messages for where the password is kept.
void PrintTo(PasswordStore store, std::ostream* out)
{
    switch (store) {
    case PasswordStore::FactoryDefault: *out << "FactoryDefault"; return;
    case PasswordStore::Keyring: *out << "Keyring"; return;
    case PasswordStore::ThisRunOnly: *out << "ThisRunOnly"; return;
    case PasswordStore::KeyringLocked: *out << "KeyringLocked"; return;
    }
    *out << static_cast<int>(store);
}

TEST(KeyringTest, PasswordIsStoredInTheKeyringOnly)
{
    const QString secret = "kr-Secret-8812";
    if (SavePanelPassword(secret) != PasswordStore::Keyring)
        GTEST_SKIP() << "no Secret Service is reachable";
    EXPECT_EQ(CurrentPasswordStore(), PasswordStore::Keyring);
    EXPECT_EQ(LoadPanelLogin().strPassword, secret.toStdString());

    // Read it back the way any keyring client would.
    QKeychain::ReadPasswordJob read("Torlund");
    read.setAutoDelete(false);
    read.setKey("panel-password");
    QEventLoop loop;
    QObject::connect(&read, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    read.start();
    loop.exec();
    EXPECT_EQ(read.error(), QKeychain::NoError) << read.errorString().toStdString();
    EXPECT_EQ(read.textData(), secret);

    QString error;
    ASSERT_TRUE(SavePanelAddressAndUser("127.0.0.1:2121", "Corvex", error)) << error.toStdString();
    QFile settings(QDir(qEnvironmentVariable("XDG_CONFIG_HOME")).filePath("Halvik/Torlund.conf"));
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    EXPECT_FALSE(settings.readAll().contains(secret.toUtf8()));

    ForgetPanelPassword();
    EXPECT_EQ(LoadPanelLogin().strPassword, kFactoryPassword);
}

TEST(EmptyKeyringTest, AnUnlockedKeyringWithoutThePasswordIsNotCalledLocked)
{
    // tests/with-keyring: the login keyring is unlocked and holds no
    // Torlund entry, so the keyring's search finds nothing, as a locked one's does.
    if (!QDBusConnection::sessionBus().isConnected())
        GTEST_SKIP() << "no session bus";
    // The login, first: a refusal of the factory password says nothing of a lock.
    PanelSimulator panel({"--password", "not-the-factory-one"});
    QString error;
    ASSERT_TRUE(SavePanelAddressAndUser(panel.Address(), "Corvex", error)) << error.toStdString();
    {
        CRestoreDlg dlg;
        TempDir files;
        TypePath(dlg, files.Write("b.XML", BackupContent(300)));
        ASSERT_TRUE(UploadAndWait(dlg, std::chrono::seconds(30)));
        EXPECT_EQ(LogLines(dlg).last(), "Panel does not recognize application");
        const QString reason = static_cast<QLabel*>(dlg.GetDlgItem(IDC_TRANSFER_INFO))->toolTip();
        EXPECT_TRUE(reason.contains("refused the user name or password")) << reason.toStdString();
        EXPECT_FALSE(reason.contains("keyring")) << reason.toStdString();
    }
    EXPECT_EQ(CurrentPasswordStore(), PasswordStore::FactoryDefault) << "an empty unlocked keyring was called locked";
    CPanelSettingsDlg settings(false);
    EXPECT_EQ(settings.findChild<QLabel*>("passwordStore")->text(), "The panel's factory password is used.");
    EXPECT_EQ(LoadPanelLogin().strPassword, "173073");
}

TEST(LockedKeyringTest, ALockedKeyringIsSaidToBeLockedAndTheLoginSaysWhy)
{
    // tests/with-keyring --locked: the login keyring exists and is locked.
    EXPECT_EQ(CurrentPasswordStore(), PasswordStore::KeyringLocked)
        << "a locked keyring reads as if nothing were stored";
    {
        CPanelSettingsDlg settings(false);
        EXPECT_EQ(settings.findChild<QLabel*>("passwordStore")->text(),
                  "The system keyring is locked: unlock it, or enter the password for this run.");
    }

    // The factory password stands in; when the panel refuses it, the reason says why.
    PanelSimulator panel({"--password", "not-the-factory-one"});
    QString error;
    ASSERT_TRUE(SavePanelAddressAndUser(panel.Address(), "Corvex", error)) << error.toStdString();
    CRestoreDlg dlg;
    TempDir files;
    TypePath(dlg, files.Write("b.XML", BackupContent(300)));
    ASSERT_TRUE(UploadAndWait(dlg, std::chrono::seconds(30)));
    EXPECT_EQ(LogLines(dlg).last(), "Panel does not recognize application");
    const QString reason = static_cast<QLabel*>(dlg.GetDlgItem(IDC_TRANSFER_INFO))->toolTip();
    EXPECT_TRUE(reason.contains("refused the user name or password")) << reason.toStdString();
    EXPECT_TRUE(reason.contains("The system keyring is locked")) << reason.toStdString();

    // A password typed now is kept for this run, since the keyring takes none.
    EXPECT_EQ(SavePanelPassword("not-the-factory-one"), PasswordStore::ThisRunOnly);
    ASSERT_TRUE(UploadAndWait(dlg, std::chrono::seconds(30)));
    EXPECT_EQ(LogLines(dlg).last(), "Successful Completion");
}

TEST(AbsentKeyringTest, ABusWithoutAKeyringIsNotCalledLocked)
{
    // tests/with-keyring --no-service: a session bus on which no Secret
    // Service runs nor can be started.
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "no session bus: this would be the no-bus case";
    EXPECT_EQ(CurrentPasswordStore(), PasswordStore::FactoryDefault) << "an absent keyring was called locked";
    {
        CPanelSettingsDlg settings(false);
        EXPECT_EQ(settings.findChild<QLabel*>("passwordStore")->text(), "The panel's factory password is used.");
    }
    EXPECT_EQ(SavePanelPassword("typed-this-run"), PasswordStore::ThisRunOnly);
}

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("TORLUND_LOOPBACK_ONLY", "1", 1);
    TempDir config;
    setenv("XDG_CONFIG_HOME", config.Path().c_str(), 1);
    testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    QApplication::setApplicationName("Torlund");
    InitTorlundApplication();
    SetChunkPauseMsForTesting(15);
    return RUN_ALL_TESTS();
}
