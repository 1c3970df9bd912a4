#pragma once
// The panel login settings: address and user name in the settings file, the
// password in the system keyring (or, without one, in memory for this run).

#include "FtpLink.h"

#include <QString>
#include <functional>
#include <optional>
#include <string>

// The panel's factory values, which a reset restores.
extern const char* const kFactoryPanelAddress;
extern const char* const kFactoryUserName;
extern const char* const kFactoryPassword;
// Longer than any panel's, and refused: a host name has at most 253
// characters, with brackets and a port 261; a user name of a panel is a word.
extern const int kMostAddressChars;
extern const int kMostUserChars;

struct PanelLogin {
    std::string strProblem;  // why the settings cannot be read, in the user's words; then nothing else is filled in
    Reason problem;          // the same as a reason of the catalogue
    std::string strHost;
    INTERNET_PORT nPort = 0;  // 0: the FTP default
    std::string strUser;
    std::string strPassword;
    bool bKeyringLocked = false;  // the factory password stands in for a locked-away one
};

// Splits "host" or "host:port" ("[v6]:port" for IPv6). On failure returns
// false and a message for the user in `error`.
bool ParsePanelAddress(const QString& text, std::string& host, INTERNET_PORT& port, QString& error);
// The same, with the failure as a reason of the catalogue.
bool ParsePanelAddress(const QString& text, std::string& host, INTERNET_PORT& port, Reason& error);

// "host port N" and "host:N" ("[v6]:N"), for messages; port 0 is 21.
std::string PanelName(const std::string& host, INTERNET_PORT port);
std::string PanelAddressText(const std::string& host, INTERNET_PORT port);

enum class PasswordStore {
    FactoryDefault,  // nothing stored (or no keyring): the panel's factory password
    Keyring,
    ThisRunOnly,     // typed this run; no keyring took it
    KeyringLocked,   // the keyring is locked or refuses: what it holds cannot be had
};

QString PanelAddressSetting();
QString PanelUserSetting();
// Why the settings file cannot be read, or empty when it can (or is absent):
// in the user's words, and as a reason of the catalogue.
QString SettingsReadProblem();
Reason SettingsReadReason();
// What a Save did to the settings file besides the two values.
struct SettingsSaveNotes {
    QString strKeptBroken;  // a file that could not be read, kept under this name
};
// False, with what failed in `error`, when the settings cannot be written;
// then the file is as it was. A settings file that cannot be read for its
// broken format is kept beside it as Torlund.conf.broken, and the settings
// are written afresh.
// `readBack` and `waitForPanel`, when given, are saved as their settings too.
bool SavePanelAddressAndUser(const QString& address, const QString& user, QString& error,
                             SettingsSaveNotes* pNotes = nullptr, std::optional<bool> readBack = std::nullopt,
                             std::optional<bool> waitForPanel = std::nullopt);

// Whether a restore reads the stored file back from the panel and compares
// it with what was sent (Panel/ReadBack; on unless turned off).
bool ReadBackSetting();

// Waiting for a panel that is still starting after its reset: how long at
// most, what the window's choice waits, and how often it is tried.
constexpr int kPanelWaitMostSeconds = 30 * 60;  // minutes, not hours: a panel that is not up by then is not starting
constexpr int kPanelWaitDefaultSeconds = 3 * 60;
constexpr int kPanelWaitRetrySeconds = 3;
// Whether an attempt waits (kPanelWaitDefaultSeconds) for a panel where
// nothing answers yet (Panel/WaitForPanel; off unless chosen).
bool WaitForPanelSetting();

// Stores the password in the keyring; when none can be reached, keeps it for
// this run only. Returns where it went.
PasswordStore SavePanelPassword(const QString& password);
// Forgets a stored password, so that the factory password applies again.
void ForgetPanelPassword();
PasswordStore CurrentPasswordStore();

// What one run may set apart from the settings (the terminal tool's
// options): each field that is set stands in for its setting.
struct PanelLoginOverride {
    std::optional<QString> address;  // "host" or "host:port", as the setting is
    std::optional<QString> user;
    std::optional<std::string> password;
    std::optional<bool> readBack;  // in place of ReadBackSetting()
    // Seconds to wait for a panel that does not answer yet, 0 for none; in
    // place of WaitForPanelSetting().
    std::optional<int> waitSeconds;
};

// The address and user name, read from the settings file, or from
// `override` where it sets them; no password.
PanelLogin LoadPanelAddressAndUser(const PanelLoginOverride& override = {});
// Reads the password without waiting (the keyring is asked where it may
// know one) and hands it to `done` on `context`'s thread, with whether a
// locked keyring left the factory password in its place. Nothing is called
// once `context` is gone.
class QObject;
void ReadPanelPassword(QObject& context, const std::function<void(const std::string& password, bool bKeyringLocked)>& done);
// All of it at once; the keyring is waited for (bounded).
PanelLogin LoadPanelLogin();
