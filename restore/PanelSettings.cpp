#include "PanelSettings.h"
#include "ReasonText.h"

#include "PeerCheck.h"
#include "WholeFile.h"

#include <QCoreApplication>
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
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <qt6keychain/keychain.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

const char* const kFactoryPanelAddress = "192.168.1.73";
const char* const kFactoryUserName = "Corvex";
const char* const kFactoryPassword = "173073";
const int kMostAddressChars = 261;
const int kMostUserChars = 256;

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

// Where no session bus can be had (cron, sudo, su, env -i: no bus address,
// no bus in the runtime folder, no display to start one for), there is no
// keyring either; asking would load the Secret Service's libraries only to
// hear so, a third of what a terminal run costs.
bool SessionBusMayBeReached()
{
    for (const char* name : {"DBUS_SESSION_BUS_ADDRESS", "DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0')
            return true;
    }
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat bus {};
    return runtime != nullptr && *runtime != '\0' && ::stat((std::string(runtime) + "/bus").c_str(), &bus) == 0
           && S_ISSOCK(bus.st_mode);
}

// Reads the password from the keyring without waiting; `done` is called on
// `context`'s thread once s_store and s_runPassword say what was found,
// within the keyring's bounds. Nothing is called once `context` is gone.
void ReadKeyring(QObject& context, const std::function<void()>& done)
{
    if (!SessionBusMayBeReached()) {
        s_bKeyringRead = true;
        s_store = PasswordStore::FactoryDefault;
        QMetaObject::invokeMethod(&context, done, Qt::QueuedConnection);
        return;
    }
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

std::string Bytes(const QString& text)
{
    return text.toLocal8Bit().toStdString();
}

// A reason in the user's words, for the settings dialog and the callers that take text.
QString Words(const Reason& reason)
{
    return QString::fromLocal8Bit(ReasonText(reason).c_str());
}

Reason SettingsProblem(QSettings::Status status, const QString& fileName, bool bWriting)
{
    switch (status) {
    case QSettings::NoError: return Reason();
    case QSettings::AccessError:
        return MakeReason(bWriting ? reasons::kSettingsUnwritable : reasons::kSettingsUnreadable, {Bytes(fileName)});
    case QSettings::FormatError:
        return MakeReason(reasons::kSettingsBroken, {Bytes(fileName)});  // only ever said of a read
    }
    return Reason();
}

// What a settings file parses to, read afresh from `bytes`. QSettings shares
// one parse of a file among its objects in this process (and says a broken
// format only to the first of them), so the bytes are parsed under a name
// of their own.
struct Parsed {
    bool bRead = false;  // a scratch copy could be made and read
    QSettings::Status status = QSettings::NoError;
    QVariantMap values;
};
// `path` must be a name that no QSettings of this process has read.
Parsed ParseFile(const QString& path)
{
    Parsed parsed;
    const QSettings probe(path, QSettings::IniFormat);
    for (const QString& key : probe.allKeys())
        parsed.values.insert(key, probe.value(key));
    parsed.status = probe.status();
    parsed.bRead = true;
    return parsed;
}
Parsed ParseAfresh(const QByteArray& bytes)
{
    Parsed parsed;
    const QTemporaryDir scratch;
    if (!scratch.isValid())
        return parsed;
    const QString copy = scratch.filePath(QStringLiteral("Torlund.conf"));
    {
        QFile out(copy);
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.flush())
            return parsed;
    }
    return ParseFile(copy);
}

// How the file itself reads. Not there is no problem (the factory values);
// a file that cannot be opened (no permission, a loop of symbolic links, a
// folder) cannot be read; a file that is not blank but yields no panel
// setting (NUL bytes that a crash leaves, binary, no [Panel] section) is as
// broken as one whose format QSettings refuses.
QSettings::Status FileStatus(const QString& fileName)
{
    const QByteArray path = QFile::encodeName(fileName);
    struct stat info {};
    if (::lstat(path.constData(), &info) != 0)
        return QSettings::NoError;
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return errno == ENOENT ? QSettings::NoError : QSettings::AccessError;  // a link to nothing: not there
    QByteArray bytes;
    bool bRead = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    while (bRead) {
        char buffer[16384];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        bRead = n >= 0;
        if (n <= 0)
            break;
        bytes.append(buffer, n);
    }
    ::close(fd);
    if (!bRead)
        return QSettings::AccessError;
    if (bytes.trimmed().isEmpty())
        return QSettings::NoError;  // blank: nothing was there to lose
    const Parsed parsed = ParseAfresh(bytes);
    if (!parsed.bRead)
        return QSettings::NoError;  // no scratch room: QSettings' own word stands
    if (parsed.status != QSettings::NoError)
        return parsed.status;
    const QStringList keys = parsed.values.keys();
    const bool bPanel = std::any_of(keys.begin(), keys.end(), [](const QString& key) {
        return key.startsWith(QLatin1String("Panel/"));
    });
    return bPanel ? QSettings::NoError : QSettings::FormatError;
}

// Why the settings file cannot be read, as SettingsProblem says it.
QSettings::Status ReadStatus(QString& fileName)
{
    const QSettings settings = PanelSettingsFile();
    settings.contains("Panel/Address");  // QSettings reads on first use
    fileName = settings.fileName();
    if (settings.status() != QSettings::NoError)
        return settings.status();
    return FileStatus(fileName);
}

// Why nothing can be written in `folder`, in the system's words where it
// tells (QSettings says only that it failed), else `otherwise`.
QString WhyNotWritten(const QString& folder, const QString& otherwise)
{
    const QByteArray path = QFile::encodeName(folder);
    struct statvfs disk {};
    if (::statvfs(path.constData(), &disk) == 0 && disk.f_bavail == 0)
        return QString::fromLocal8Bit(std::strerror(ENOSPC));
    if (::access(path.constData(), W_OK) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    return otherwise;
}

// Whether two values say the same once written as text, as the settings
// file holds them (a bool set is the text "true" read back).
bool SameText(const QVariant& a, const QVariant& b)
{
    const auto isList = [](const QVariant& v) { return v.metaType().id() == QMetaType::QStringList; };
    if (isList(a) || isList(b))
        return a.toStringList() == b.toStringList();
    return a.toString() == b.toString();
}

// The settings in the words of the settings file, as QSettings writes them,
// checked whole: QSettings' own write is not (Qt buffers small writes, and
// its QSaveFile renames the file into place after a failed flush, so a full
// disk leaves an empty file that it calls written). It writes into a file of
// its own beside the settings; what that holds is read back and parsed
// afresh, and must give back every value. Empty, with `reason`, when not.
QByteArray SettingsText(const QString& folder, const QVariantMap& values, QString& reason)
{
    QTemporaryFile scratch(folder + QStringLiteral("/.Torlund.conf.XXXXXX"));
    if (!scratch.open()) {
        reason = scratch.errorString();
        return QByteArray();
    }
    scratch.close();
    {
        QSettings writer(scratch.fileName(), QSettings::IniFormat);
        for (auto value = values.begin(); value != values.end(); ++value)
            writer.setValue(value.key(), value.value());
        writer.sync();
        if (writer.status() != QSettings::NoError) {
            reason = WhyNotWritten(folder, QCoreApplication::translate("Reason", "QSettings could not write them"));
            return QByteArray();
        }
    }
    // Under a new name (a rename needs no room on the disk), so that the
    // parse is of the bytes on the disk, not of the writer's shared copy.
    QTemporaryFile renamed(folder + QStringLiteral("/.Torlund.conf.XXXXXX"));
    if (!renamed.open()) {
        reason = renamed.errorString();
        return QByteArray();
    }
    renamed.close();
    if (::rename(QFile::encodeName(scratch.fileName()).constData(), QFile::encodeName(renamed.fileName()).constData())
        != 0) {
        reason = QString::fromLocal8Bit(std::strerror(errno));
        return QByteArray();
    }
    QFile written(renamed.fileName());
    QByteArray bytes;
    if (written.open(QIODevice::ReadOnly))
        bytes = written.readAll();
    const Parsed parsed = ParseFile(renamed.fileName());
    bool bWhole = parsed.bRead && parsed.status == QSettings::NoError && parsed.values.size() == values.size();
    for (auto value = values.begin(); bWhole && value != values.end(); ++value)
        bWhole = parsed.values.contains(value.key()) && SameText(parsed.values.value(value.key()), value.value());
    if (!bWhole) {
        reason = WhyNotWritten(folder, QCoreApplication::translate("Reason", "what was written came back short"));
        return QByteArray();
    }
    return bytes;
}

// Why `value` is no address (or, with `bUser`, no user name) that a panel takes, or empty.
Reason ValueProblem(bool bUser, const QString& value, qsizetype most)
{
    for (qsizetype i = 0; i < value.size(); ++i)
        if (value[i].category() == QChar::Other_Control)
            return MakeReason(bUser ? reasons::kUserControlCharacter : reasons::kAddressControlCharacter,
                              {Bytes(QStringLiteral("%1").arg(value[i].unicode(), 4, 16, QLatin1Char('0'))),
                               std::to_string(i + 1)});
    if (value.size() > most)
        return MakeReason(bUser ? reasons::kUserTooLong : reasons::kAddressTooLong,
                          {std::to_string(value.size()), std::to_string(most)});
    return Reason();
}

}  // namespace

bool ParsePanelAddress(const QString& text, std::string& host, INTERNET_PORT& port, QString& error)
{
    Reason reason;
    const bool bParsed = ParsePanelAddress(text, host, port, reason);
    error = bParsed ? QString() : Words(reason);
    return bParsed;
}

bool ParsePanelAddress(const QString& text, std::string& host, INTERNET_PORT& port, Reason& error)
{
    const QString address = text.trimmed();
    QString h = address;
    QString portText;
    bool hasPort = false;
    if (address.contains(QLatin1String("://"))) {  // pasted from a browser or a file manager
        error = MakeReason(reasons::kAddressIsUrl, {Bytes(Quoted(address))});
        return false;
    }
    if (address.startsWith('[')) {  // [IPv6] or [IPv6]:port
        const qsizetype close = address.indexOf(']');
        const QString rest = close < 0 ? QString() : address.mid(close + 1);
        if (close < 0 || (!rest.isEmpty() && !rest.startsWith(':'))) {
            error = MakeReason(reasons::kAddressIPv6Form, {Bytes(Quoted(address))});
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
        error = MakeReason(reasons::kAddressEmpty, {kFactoryPanelAddress});
        return false;
    }
    if (!IsValidHost(h.toStdString())) {
        error = MakeReason(reasons::kNotAHost, {Bytes(Quoted(h))});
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
            error = MakeReason(reasons::kBadPort, {Bytes(Quoted(portText))});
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

bool WaitForPanelSetting()
{
    return PanelSettingsFile().value("Panel/WaitForPanel", false).toBool();
}

Reason SettingsReadReason()
{
    QString fileName;
    const QSettings::Status status = ReadStatus(fileName);
    return SettingsProblem(status, fileName, false);
}

QString SettingsReadProblem()
{
    return Words(SettingsReadReason());
}

bool SavePanelAddressAndUser(const QString& address, const QString& user, QString& error, SettingsSaveNotes* pNotes,
                             std::optional<bool> readBack, std::optional<bool> waitForPanel)
{
    SettingsSaveNotes notes;
    QString fileName;
    const QSettings::Status readStatus = ReadStatus(fileName);
    const QByteArray path = QFile::encodeName(fileName);
    struct stat info {};
    // A folder is no settings file of anyone's: it stays, and nothing is written.
    const bool bSetAside = readStatus == QSettings::FormatError
                           || (readStatus == QSettings::AccessError && ::lstat(path.constData(), &info) == 0
                               && !S_ISDIR(info.st_mode));
    if (bSetAside) {
        // QSettings would merge the new values into what it could parse and
        // drop the rest, or write over what it could not read: the file (or
        // the link that goes round in a loop) is set aside whole, for
        // whoever wants what else it held, and the settings start afresh.
        notes.strKeptBroken = fileName + QStringLiteral(".broken");
        const QByteArray kept = QFile::encodeName(notes.strKeptBroken);
        if (::lstat(kept.constData(), &info) == 0 && !S_ISDIR(info.st_mode))
            ::unlink(kept.constData());  // an older copy: the file broken now is the one to keep
        if (::rename(path.constData(), kept.constData()) != 0) {
            error = Words(MakeReason(readStatus == QSettings::FormatError ? reasons::kSettingsBrokenKept
                                                                          : reasons::kSettingsUnreadableKept,
                                     {Bytes(fileName), Bytes(notes.strKeptBroken)}));
            notes.strKeptBroken.clear();
            if (pNotes != nullptr)
                *pNotes = notes;
            return false;
        }
    }
    // QSettings puts the values into the file's words beside it, and the
    // file is written whole from them or not at all: a failed write leaves
    // neither a part of a file nor unwritten values in the copy of the file
    // that QSettings shares among its objects, which the next of them to
    // sync would write.
    QVariantMap values;
    if (readStatus == QSettings::NoError) {
        const QSettings current = PanelSettingsFile();
        for (const QString& key : current.allKeys())
            values.insert(key, current.value(key));  // whatever else the file holds stays
    }
    values.insert(QStringLiteral("Panel/Address"), address);
    values.insert(QStringLiteral("Panel/UserName"), user);
    if (readBack)
        values.insert(QStringLiteral("Panel/ReadBack"), *readBack);
    if (waitForPanel)
        values.insert(QStringLiteral("Panel/WaitForPanel"), *waitForPanel);
    QString reason;
    const QString folder = QFileInfo(fileName).path();
    if (!QDir().mkpath(folder)) {
        error = Words(SettingsProblem(QSettings::AccessError, fileName, true));
    } else {
        const QByteArray text = SettingsText(folder, values, reason);
        if (!text.isEmpty()) {
            // Readable by its user only, as QSettings makes it; an existing
            // file keeps its permissions.
            reason = QString::fromLocal8Bit(SaveFileWhole(path.toStdString(), text.toStdString(), 0600).c_str());
        }
        if (!reason.isEmpty())
            error = Words(MakeReason(reasons::kSettingsWriteFailed, {Bytes(fileName), Bytes(reason)}));
    }
    if (!error.isEmpty() && !notes.strKeptBroken.isEmpty()
        && ::rename(QFile::encodeName(notes.strKeptBroken).constData(), path.constData()) == 0)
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
    const auto failed = [&login](Reason problem) {
        login.strProblem = ReasonText(problem);
        login.problem = std::move(problem);
        return login;
    };
    if (!override.address || !override.user) {
        Reason unreadable = SettingsReadReason();
        if (!unreadable.empty())
            return failed(std::move(unreadable));
    }
    const QString address = override.address.value_or(PanelAddressSetting());
    const QString user = override.user.value_or(PanelUserSetting());
    // Refused before anything connects or locks: a hand-edited or damaged
    // file may hold anything, and the link sees a name only up to a NUL.
    Reason problem = ValueProblem(false, address, kMostAddressChars);
    const bool bAddress = !problem.empty();
    if (!bAddress)
        problem = ValueProblem(true, user, kMostUserChars);
    if (!problem.empty()) {
        const bool bSetting = bAddress ? !override.address : !override.user;
        if (bSetting)
            problem.Then(MakeReason(reasons::kInSettingsFile, {Bytes(PanelSettingsFile().fileName())}));
        return failed(std::move(problem));
    }
    Reason error;
    if (!ParsePanelAddress(address, login.strHost, login.nPort, error)) {
        if (override.address)
            return failed(std::move(error));
        login.strHost = address.toStdString();  // the link refuses it with a reason
    }
    login.strUser = user.toStdString();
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
