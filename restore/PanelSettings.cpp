#include "PanelSettings.h"

#include "PeerCheck.h"

#include <QEventLoop>
#include <QSettings>
#include <QTimer>
#include <functional>
#include <optional>
#include <qt6keychain/keychain.h>

const char* const kFactoryPanelAddress = "192.168.1.73";
const char* const kFactoryUserName = "Corvex";
const char* const kFactoryPassword = "173073";

namespace {

const char* const kSettingsOrganization = "Halvik";
const char* const kSettingsApplication = "Torlund";  // $XDG_CONFIG_HOME/Halvik/Torlund.conf
const char* const kKeyringService = "Torlund";
const char* const kKeyringKey = "panel-password";
constexpr int kKeyringBoundMs = 5000;

// A password the user typed this run, when no keyring took it; or the
// keyring's answer once read.
std::optional<QString> s_runPassword;
PasswordStore s_store = PasswordStore::FactoryDefault;
bool s_bKeyringRead = false;

// Runs a keyring job, bounded, without taking user input meanwhile. The job
// deletes itself when it ends, even after the bound; `onSuccess` then reads
// its result. Returns true when it succeeded in time.
template <typename Job>
bool RunKeyringJob(Job* job, const std::function<void(Job&)>& onSuccess = {})
{
    bool succeeded = false;
    bool finished = false;
    QEventLoop loop;
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        succeeded = job->error() == QKeychain::NoError;
        if (succeeded && onSuccess)
            onSuccess(*job);
        loop.quit();
    });
    QTimer::singleShot(kKeyringBoundMs, &loop, &QEventLoop::quit);
    job->setAutoDelete(true);
    job->start();
    if (!finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    return succeeded;
}

QString Password()
{
    if (!s_bKeyringRead) {
        s_bKeyringRead = true;
        auto* job = new QKeychain::ReadPasswordJob(kKeyringService);
        job->setKey(kKeyringKey);
        RunKeyringJob<QKeychain::ReadPasswordJob>(job, [](QKeychain::ReadPasswordJob& read) {
            s_runPassword = read.textData();
            s_store = PasswordStore::Keyring;
        });
    }
    return s_runPassword.value_or(QString::fromLatin1(kFactoryPassword));
}

}  // namespace

bool ParsePanelAddress(const QString& text, std::string& host, INTERNET_PORT& port, QString& error)
{
    const QString address = text.trimmed();
    QString h = address;
    QString portText;
    bool hasPort = false;
    if (address.startsWith('[')) {  // [IPv6] or [IPv6]:port
        const int close = address.indexOf(']');
        const QString rest = close < 0 ? QString() : address.mid(close + 1);
        if (close < 0 || (!rest.isEmpty() && !rest.startsWith(':'))) {
            error = QStringLiteral("\"%1\" is not an address: write [IPv6 address]:port.").arg(address);
            return false;
        }
        h = address.mid(1, close - 1);
        hasPort = !rest.isEmpty();
        portText = rest.mid(1);
    } else if (address.count(':') == 1) {
        h = address.section(':', 0, 0);
        portText = address.section(':', 1);
        hasPort = true;
    }
    if (h.isEmpty()) {
        error = QStringLiteral("Enter the panel's address, for example %1.").arg(kFactoryPanelAddress);
        return false;
    }
    if (!IsValidHost(h.toStdString())) {
        error = QStringLiteral("\"%1\" is not a host name or IP address.").arg(h);
        return false;
    }
    port = 0;
    if (hasPort) {
        bool ok = false;
        const uint value = portText.toUInt(&ok);
        if (!ok || value < 1 || value > 65535) {
            error = QStringLiteral("The port \"%1\" must be a number from 1 to 65535.").arg(portText);
            return false;
        }
        port = static_cast<INTERNET_PORT>(value);
    }
    host = h.toStdString();
    return true;
}

QString PanelAddressSetting()
{
    return QSettings(kSettingsOrganization, kSettingsApplication).value("Panel/Address", QString::fromLatin1(kFactoryPanelAddress)).toString();
}

QString PanelUserSetting()
{
    return QSettings(kSettingsOrganization, kSettingsApplication).value("Panel/UserName", QString::fromLatin1(kFactoryUserName)).toString();
}

void SavePanelAddressAndUser(const QString& address, const QString& user)
{
    QSettings settings(kSettingsOrganization, kSettingsApplication);
    settings.setValue("Panel/Address", address);
    settings.setValue("Panel/UserName", user);
    settings.sync();
}

PasswordStore SavePanelPassword(const QString& password)
{
    auto* job = new QKeychain::WritePasswordJob(kKeyringService);
    job->setKey(kKeyringKey);
    job->setTextData(password);
    s_bKeyringRead = true;
    s_runPassword = password;
    s_store = RunKeyringJob(job) ? PasswordStore::Keyring : PasswordStore::ThisRunOnly;
    return s_store;
}

void ForgetPanelPassword()
{
    auto* job = new QKeychain::DeletePasswordJob(kKeyringService);
    job->setKey(kKeyringKey);
    RunKeyringJob(job);
    s_bKeyringRead = true;
    s_runPassword.reset();
    s_store = PasswordStore::FactoryDefault;
}

PasswordStore CurrentPasswordStore()
{
    Password();
    return s_store;
}

PanelLogin LoadPanelLogin()
{
    PanelLogin login;
    QString error;
    if (!ParsePanelAddress(PanelAddressSetting(), login.strHost, login.nPort, error))
        login.strHost = PanelAddressSetting().toStdString();  // the link refuses it with a reason
    login.strUser = PanelUserSetting().toStdString();
    login.strPassword = Password().toStdString();
    return login;
}
