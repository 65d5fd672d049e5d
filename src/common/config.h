#pragma once

#include "pages/home/model/auto_refresh_model.h"
#include "pages/home/model/setting_language_model.h"
#include "pages/login/model/login_model.h"

#include <QString>

class QSettings;
class QVariant;

#include <optional>

// The preference accessors.  Every value lives in the platform's preference
// store, read and written through one settings object that lives as long as
// the application (so that a burst of writes rewrites the preference file
// once, and a crash never leaves it half written).  The account's password and session id live in the system
// credential store instead, so the preference LoginModel holds the login
// without them.
namespace config {

// The application's settings object; for the user-interface thread.  It
// writes the preference file a moment after a change, off this thread.
QSettings &settings();
// Stores a value under `key` in that object; none removes the key.
void storeValue(const QString &key, const QVariant &value);
void removeValue(const QString &key);
// Removes a stored value that cannot be read; one the preference file held
// at start marks the file as damaged (AppSettings).
void dropUnreadable(const QString &key);
// Holds the settings' toasts (a damaged file, a failed write) back until
// the window shows; their console lines are written at once.
void holdToasts(bool hold);
// Says an error of the stored data in a toast, held back like theirs.
void sayError(const QString &text);
// Writes every pending change to the preference file now (tests and
// benchmarks that read the file, or must not meet a write in progress).
void writeSettingsNow();

// Preference keys.
inline constexpr auto kLanguageModel = "LanguageModel";
inline constexpr auto kUuid = "uuid";
inline constexpr auto kExNum = "Exnum";
inline constexpr auto kLoginModel = "LoginModel";
inline constexpr auto kIsLogin = "IsLogin";
inline constexpr auto kBeginPort = "BeginPort";
inline constexpr auto kPortNum = "PortNum";
inline constexpr auto kAutoRefreshModel = "AutoRefreshModel";
inline constexpr auto kLimitCountry = "Limit Country";
inline constexpr auto kFreezeTime = "FreezeTime";

// The saved language; none when unset or unreadable.
std::optional<SettingLanguageModel> getLanguageModel();
void saveLanguageModel(const SettingLanguageModel &model);

// The device identifier; none when unset.
std::optional<QString> getStorageUUID();
void saveUUID(const QString &uuid);

// Lines fetched per proxy-list request; 100 when unset.
int getEXNum();
void saveEXNum(int count);

// The stored login with its secrets; none when unset or when it cannot be
// read whole (also when the credential store lost its password).
std::optional<LoginModel> getLoginModel();
// Stores the login, its password and session id in the credential store;
// none removes the login and its secrets.
void saveLoginModel(const std::optional<LoginModel> &model);

// The credential-store entry that holds the stored login's password and
// session id.
QString loginSecretKey();

// True when a login is stored and readable.
bool getIsLogin();
void saveIsLogin(bool isLogin);

// First local forwarding port, decimal text; "" when unset.
QString getBeginPort();
void saveBeginPort(const QString &port);
// Number of local forwarding ports, decimal text; "0" when unset.
QString getPortNum();
void savePortNum(const QString &count);

// The automatic list-refresh setting; none when unset or unreadable.
std::optional<AutoRefreshModel> getAutoRefreshModel();
void saveAutoRefreshModel(const AutoRefreshModel &model);

// Comma-separated upper-case country codes ("" means no limit); none when
// unset.
std::optional<QString> getLimitCountry();
void saveLimitCountry(const QString &countries);

// The line freeze time in hours, as typed; none when unset.
std::optional<QString> getFreezeTime();
void saveFreezeTime(const QString &hours);

// A stored value as text or as a decimal integer; none when unset (or, for
// the integer, when it is not one).
std::optional<QString> storedText(const QString &key);
std::optional<int> storedInt(const QString &key);

// A per-account preference key: `prefix` followed by the stored login's
// user name (nothing when no login is stored).  A "/", "\" or "%" in the
// name is escaped, so that every name gives one key of its own.
QString accountKey(const QString &prefix);
// The same for a named account.
QString accountKey(const QString &prefix, QString userName);
// The stored login's user name; empty when none is stored.
QString accountName();

} // namespace config
