// With a real Secret Service (tests/with-keyring starts one in a private
// D-Bus session and home), the password goes to the keyring and nowhere else.

#include "PanelSettings.h"
#include "RestoreApp.h"
#include "WindowSupport.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <gtest/gtest.h>
#include <qt6keychain/keychain.h>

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

    SavePanelAddressAndUser("127.0.0.1:2121", "Corvex");
    QFile settings(QDir(qEnvironmentVariable("XDG_CONFIG_HOME")).filePath("Halvik/Torlund.conf"));
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    EXPECT_FALSE(settings.readAll().contains(secret.toUtf8()));

    ForgetPanelPassword();
    EXPECT_EQ(LoadPanelLogin().strPassword, kFactoryPassword);
}

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    TempDir config;
    setenv("XDG_CONFIG_HOME", config.Path().c_str(), 1);
    testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    InitTorlundApplication();
    return RUN_ALL_TESTS();
}
