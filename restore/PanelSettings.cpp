#include "PanelSettings.h"

#include "PeerCheck.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QEventLoop>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <optional>
#include <cstdio>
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
// its result. Returns the job's error, or OtherError when it did not end in time.
template <typename Job>
QKeychain::Error RunKeyringJob(Job* job, const std::function<void(Job&)>& onSuccess = {})
{
    QKeychain::Error error = QKeychain::OtherError;
    bool finished = false;
    QEventLoop loop;
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        error = job->error();
        if (error == QKeychain::NoError && onSuccess)
            onSuccess(*job);
        loop.quit();
    });
    QTimer::singleShot(kKeyringBoundMs, &loop, &QEventLoop::quit);
    job->setAutoDelete(true);
    job->start();
    if (!finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    return error;
}

// Asks, without waiting, whether the Secret Service's default keyring is
// locked, and tells `answer` on `context`'s thread. A locked keyring answers
// a search as if nothing were stored, so it must be asked. Bounded; no bus
// or no keyring is "not locked".
void AskKeyringLocked(QObject& context, const std::function<void(bool)>& answer)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        QMetaObject::invokeMethod(&context, [answer] { answer(false); }, Qt::QueuedConnection);
        return;
    }
    QDBusMessage get = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets/aliases/default"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << QStringLiteral("org.freedesktop.Secret.Collection") << QStringLiteral("Locked");
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(get, kKeyringBoundMs), &context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, &context, [watcher, answer] {
        watcher->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *watcher;
        answer(!reply.isError() && reply.value().variant().toBool());
    });
}

// Reads the password from the keyring without waiting; `done` is called on
// `context`'s thread once s_store and s_runPassword say what was found,
// within the keyring's bounds. Nothing is called once `context` is gone.
void ReadKeyring(QObject& context, const std::function<void()>& done)
{
    auto* job = new QKeychain::ReadPasswordJob(kKeyringService);
    job->setKey(kKeyringKey);
    job->setAutoDelete(true);
    auto answered = std::make_shared<bool>(false);
    const auto settle = [answered, done, &context](QKeychain::Error error, const QString& text) {
        if (*answered)
            return;
        *answered = true;
        s_bKeyringRead = true;
        if (error == QKeychain::NoError) {
            s_runPassword = text;
            s_store = PasswordStore::Keyring;
            done();
        } else if (error == QKeychain::AccessDenied || error == QKeychain::AccessDeniedByUser) {
            s_store = PasswordStore::KeyringLocked;  // what it holds cannot be had
            done();
        } else {
            AskKeyringLocked(context, [done](bool bLocked) {
                // No keyring, or nothing stored in it: the panel's factory password.
                s_store = bLocked ? PasswordStore::KeyringLocked : PasswordStore::FactoryDefault;
                done();
            });
        }
    };
    QObject::connect(job, &QKeychain::Job::finished, &context,
                     [job, settle] { settle(job->error(), job->error() == QKeychain::NoError ? job->textData() : QString()); });
    QTimer::singleShot(kKeyringBoundMs, &context, [settle] { settle(QKeychain::OtherError, QString()); });
    job->start();
}

bool KeyringToBeAsked()
{
    // A locked keyring is asked again each time: it may be unlocked by now.
    return !s_bKeyringRead || s_store == PasswordStore::KeyringLocked;
}

QString KnownPassword()
{
    return s_runPassword.value_or(QString::fromLatin1(kFactoryPassword));
}

// For the settings dialog, which shows where the password is kept.
QString Password()
{
    if (KeyringToBeAsked()) {
        QEventLoop loop;
        bool bDone = false;
        QObject context;
        ReadKeyring(context, [&] {
            bDone = true;
            loop.quit();
        });
        if (!bDone)
            loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    return KnownPassword();
}

// `text` in quotes for a message, cut short: a bad value may be huge.
QString Quoted(const QString& text)
{
    constexpr int kMostChars = 40;
    return QLatin1Char('"') + text.left(kMostChars) + (text.size() > kMostChars ? QStringLiteral("...\"") : QStringLiteral("\""));
}

QSettings PanelSettingsFile()
{
    return QSettings(kSettingsOrganization, kSettingsApplication);
}

QString SettingsProblem(QSettings::Status status, const QString& fileName, const char* doing)
{
    switch (status) {
    case QSettings::NoError: return QString();
    case QSettings::AccessError:
        return QStringLiteral("The settings file %1 cannot be %2 (no permission, a full or read-only disk, or not a "
                              "file).")
            .arg(fileName, QLatin1String(doing));
    case QSettings::FormatError:
        return QStringLiteral("The settings file %1 cannot be %2: its format is broken.")
            .arg(fileName, QLatin1String(doing));
    }
    return QString();
}

// Whether the file's format is broken. QSettings says so only to the first
// of its objects that parses the file in this process (the others share
// that parse and say nothing), so a copy of the bytes is parsed afresh.
bool FormatBroken(const QString& fileName)
{
    QFile file(fileName);
    const QTemporaryDir scratch;
    if (!file.open(QIODevice::ReadOnly) || !scratch.isValid())
        return false;
    const QString copy = scratch.filePath(QStringLiteral("Torlund.conf"));
    {
        QFile out(copy);
        if (!out.open(QIODevice::WriteOnly) || out.write(file.readAll()) < 0)
            return false;
    }
    QSettings probe(copy, QSettings::IniFormat);
    probe.contains("Panel/Address");
    return probe.status() == QSettings::FormatError;
}

// Why the settings file cannot be read, as SettingsProblem says it.
QSettings::Status ReadStatus(QString& fileName)
{
    const QSettings settings = PanelSettingsFile();
    settings.contains("Panel/Address");  // QSettings reads on first use
    fileName = settings.fileName();
    if (settings.status() == QSettings::NoError && FormatBroken(fileName))
        return QSettings::FormatError;
    return settings.status();
}

}  // namespace

bool ParsePanelAddress(const QString& text, std::string& host, INTERNET_PORT& port, QString& error)
{
    const QString address = text.trimmed();
    QString h = address;
    QString portText;
    bool hasPort = false;
    if (address.contains(QLatin1String("://"))) {  // pasted from a browser or a file manager
        error = QStringLiteral("%1 is not an address: write the host name or IP address alone, without ftp:// "
                               "or http://.").arg(Quoted(address));
        return false;
    }
    if (address.startsWith('[')) {  // [IPv6] or [IPv6]:port
        const qsizetype close = address.indexOf(']');
        const QString rest = close < 0 ? QString() : address.mid(close + 1);
        if (close < 0 || (!rest.isEmpty() && !rest.startsWith(':'))) {
            error = QStringLiteral("%1 is not an address: write [IPv6 address]:port.").arg(Quoted(address));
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
        error = QStringLiteral("%1 is not a host name or IP address.").arg(Quoted(h));
        return false;
    }
    port = 0;
    if (hasPort) {
        // Digits only: toUInt would take "+21" or " 21", to be saved as typed.
        bool ok = !portText.isEmpty() && std::all_of(portText.begin(), portText.end(), [](QChar c) {
            return c >= u'0' && c <= u'9';
        });
        const uint value = ok ? portText.toUInt(&ok) : 0;
        if (!ok || value < 1 || value > 65535) {
            error = QStringLiteral("The port %1 must be a number from 1 to 65535.").arg(Quoted(portText));
            return false;
        }
        port = static_cast<INTERNET_PORT>(value);
    }
    host = h.toStdString();
    return true;
}

std::string PanelName(const std::string& host, INTERNET_PORT port)
{
    return host + " port " + std::to_string(port ? port : INTERNET_DEFAULT_FTP_PORT);
}

std::string PanelAddressText(const std::string& host, INTERNET_PORT port)
{
    const std::string shown = host.find(':') != std::string::npos ? "[" + host + "]" : host;
    return shown + ":" + std::to_string(port ? port : INTERNET_DEFAULT_FTP_PORT);
}

QString PanelAddressSetting()
{
    return PanelSettingsFile().value("Panel/Address", QString::fromLatin1(kFactoryPanelAddress)).toString();
}

QString PanelUserSetting()
{
    return PanelSettingsFile().value("Panel/UserName", QString::fromLatin1(kFactoryUserName)).toString();
}

bool ReadBackSetting()
{
    return PanelSettingsFile().value("Panel/ReadBack", true).toBool();
}

QString SettingsReadProblem()
{
    QString fileName;
    const QSettings::Status status = ReadStatus(fileName);
    return SettingsProblem(status, fileName, "read");
}

bool SavePanelAddressAndUser(const QString& address, const QString& user, QString& error, SettingsSaveNotes* pNotes,
                             std::optional<bool> readBack)
{
    SettingsSaveNotes notes;
    QString fileName;
    const QSettings::Status readStatus = ReadStatus(fileName);
    if (readStatus == QSettings::FormatError) {
        // QSettings would merge the new values into what it could parse and
        // drop the rest: the file is set aside whole, for whoever wants what
        // else it held, and the settings start afresh.
        notes.strKeptBroken = fileName + QStringLiteral(".broken");
        if (QFileInfo::exists(notes.strKeptBroken) && !QFileInfo(notes.strKeptBroken).isDir())
            QFile::remove(notes.strKeptBroken);  // an older copy: the file broken now is the one to keep
        if (!QFile::rename(fileName, notes.strKeptBroken)) {
            error = QStringLiteral("The settings file %1 cannot be read: its format is broken, and it cannot be "
                                   "set aside as %2.")
                        .arg(fileName, notes.strKeptBroken);
            notes.strKeptBroken.clear();
            if (pNotes != nullptr)
                *pNotes = notes;
            return false;
        }
    }
    // Written beside the file under a name of its own and renamed over it,
    // so that a failed write leaves nothing behind: neither a part of a file
    // nor unwritten values in the copy of the file that QSettings shares
    // among its objects, which the next of them to sync would write.
    QSettings::Status status = QSettings::AccessError;
    const QString folder = QFileInfo(fileName).path();
    QString written;
    if (QDir().mkpath(folder)) {
        QTemporaryFile file(folder + QStringLiteral("/Torlund.conf.XXXXXX"));
        file.setAutoRemove(false);
        if (file.open())
            written = file.fileName();
    }
    if (!written.isEmpty()) {
        QSettings settings(written, QSettings::IniFormat);
        if (readStatus == QSettings::NoError) {
            const QSettings current = PanelSettingsFile();
            for (const QString& key : current.allKeys())
                settings.setValue(key, current.value(key));  // whatever else the file holds stays
        }
        settings.setValue("Panel/Address", address);
        settings.setValue("Panel/UserName", user);
        if (readBack)
            settings.setValue("Panel/ReadBack", *readBack);
        settings.sync();
        status = settings.status();
        if (status == QSettings::NoError
            && ::rename(QFile::encodeName(written).constData(), QFile::encodeName(fileName).constData()) != 0)
            status = QSettings::AccessError;  // not a file (a folder), or the folder refuses
        if (status != QSettings::NoError)
            QFile::remove(written);
    }
    error = SettingsProblem(status, fileName, "written");
    if (!error.isEmpty() && !notes.strKeptBroken.isEmpty() && QFile::rename(notes.strKeptBroken, fileName))
        notes.strKeptBroken.clear();  // back as it was: nothing changed
    if (pNotes != nullptr)
        *pNotes = notes;
    return error.isEmpty();
}

PasswordStore SavePanelPassword(const QString& password)
{
    auto* job = new QKeychain::WritePasswordJob(kKeyringService);
    job->setKey(kKeyringKey);
    job->setTextData(password);
    s_bKeyringRead = true;
    s_runPassword = password;
    s_store = RunKeyringJob(job) == QKeychain::NoError ? PasswordStore::Keyring : PasswordStore::ThisRunOnly;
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

PanelLogin LoadPanelAddressAndUser(const PanelLoginOverride& override)
{
    PanelLogin login;
    // Never the factory address in place of one that cannot be read.
    if (!override.address || !override.user)
        login.strProblem = SettingsReadProblem().toStdString();
    if (!login.strProblem.empty())
        return login;
    const QString address = override.address.value_or(PanelAddressSetting());
    QString error;
    if (!ParsePanelAddress(address, login.strHost, login.nPort, error)) {
        if (override.address) {
            login.strProblem = error.toStdString();
            return login;
        }
        login.strHost = address.toStdString();  // the link refuses it with a reason
    }
    login.strUser = override.user.value_or(PanelUserSetting()).toStdString();
    return login;
}

void ReadPanelPassword(QObject& context, const std::function<void(const std::string&, bool)>& done)
{
    const auto answer = [done] { done(KnownPassword().toStdString(), s_store == PasswordStore::KeyringLocked); };
    if (KeyringToBeAsked())
        ReadKeyring(context, answer);
    else
        QMetaObject::invokeMethod(&context, answer, Qt::QueuedConnection);
}

PanelLogin LoadPanelLogin()
{
    PanelLogin login = LoadPanelAddressAndUser();
    if (!login.strProblem.empty())
        return login;
    login.strPassword = Password().toStdString();
    login.bKeyringLocked = s_store == PasswordStore::KeyringLocked;
    return login;
}
