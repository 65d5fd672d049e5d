#include "common/config.h"

#include "common/app_settings.h"
#include "common/json_fields.h"
#include "utils/credential_store.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSettings>

using json_fields::Json;

namespace config {

namespace {
AppSettings &appSettings()
{
    // Owned by the application, whose end writes what is still pending.
    static QPointer<AppSettings> shared;
    if (!shared)
        shared = new AppSettings(QCoreApplication::instance());
    return *shared;
}
} // namespace

QSettings &settings() { return appSettings(); }

void storeValue(const QString &key, const QVariant &value) { appSettings().store(key, value); }

void removeValue(const QString &key) { appSettings().erase(key); }

void dropUnreadable(const QString &key)
{
    appSettings().unreadable(key);
    removeValue(key);
}

void holdToasts(bool hold) { appSettings().holdToasts(hold); }

void sayError(const QString &text) { appSettings().sayError(text); }

void writeSettingsNow() { appSettings().writeNow(); }

namespace {

QString key(const char *name) { return QString::fromLatin1(name); }

std::optional<QString> readText(const char *name) { return storedText(key(name)); }

template <typename M>
std::optional<M> readModel(const char *name)
{
    const std::optional<QString> stored = readText(name);
    const std::optional<Json> json = stored ? json_fields::parse(*stored) : std::nullopt;
    std::optional<M> model = json ? M::fromJson(*json) : std::nullopt;
    // A text that is no such model is dropped, not kept in the file unread.
    if (stored && !model)
        dropUnreadable(key(name));
    return model;
}

template <typename M>
void saveModel(const char *name, const M &model)
{
    storeValue(key(name), json_fields::dump(model.toJson()));
}

// The secrets of a login's JSON form, moved out of it.
Json takeSecrets(Json &login)
{
    Json secrets = Json::object();
    if (const auto info = login.find("info"); info != login.end() && info->is_object()) {
        if (const auto pwd = info->find("pwd"); pwd != info->end()) {
            secrets["pwd"] = *pwd;
            info->erase(pwd);
        }
    }
    if (const auto session = login.find("session_id"); session != login.end()) {
        if (!session->is_null())
            secrets["session_id"] = *session;
        login.erase(session);
    }
    return secrets;
}

// The user name of a login's JSON form, which its secrets name as their
// owner; empty when it has none.
std::string ownerOf(const Json &login)
{
    const auto info = login.find("info");
    if (info == login.end() || !info->is_object())
        return {};
    const auto name = info->find("username");
    return name != info->end() && name->is_string() ? name->get<std::string>() : std::string();
}

void putSecrets(Json &login, const Json &secrets)
{
    // Secrets of another account (as after a crash between storing a login
    // and its secrets) are not this login's.
    if (const auto owner = secrets.find("owner"); owner != secrets.end() && *owner != ownerOf(login))
        return;
    if (const auto pwd = secrets.find("pwd"); pwd != secrets.end()) {
        if (const auto info = login.find("info"); info != login.end() && info->is_object())
            (*info)["pwd"] = *pwd;
    }
    if (const auto session = secrets.find("session_id"); session != secrets.end())
        login["session_id"] = *session;
}

} // namespace

std::optional<SettingLanguageModel> getLanguageModel() { return readModel<SettingLanguageModel>(kLanguageModel); }
void saveLanguageModel(const SettingLanguageModel &model) { saveModel(kLanguageModel, model); }

std::optional<QString> getStorageUUID() { return readText(kUuid); }
void saveUUID(const QString &uuid) { storeValue(key(kUuid), uuid); }

int getEXNum() { return storedInt(key(kExNum)).value_or(100); }
void saveEXNum(int count) { storeValue(key(kExNum), count); }

std::optional<LoginModel> getLoginModel()
{
    const std::optional<QString> stored = readText(kLoginModel);
    std::optional<Json> login = stored ? json_fields::parse(*stored) : std::nullopt;
    if (!login || !login->is_object()) {
        // A text that is no login (a file cut short) is damage of the file:
        // said, and the file copied aside, not dropped in silence.
        if (stored)
            dropUnreadable(key(kLoginModel));
        return std::nullopt;
    }
    if (const std::optional<QString> secretText = CredentialStore::shared().read(loginSecretKey())) {
        if (const std::optional<Json> secrets = json_fields::parse(*secretText); secrets && secrets->is_object())
            putSecrets(*login, *secrets);
    }
    return LoginModel::fromJson(*login);
}

void saveLoginModel(const std::optional<LoginModel> &model)
{
    CredentialStore &store = CredentialStore::shared();
    if (!model) {
        removeValue(key(kLoginModel));
        store.remove(loginSecretKey());
        return;
    }
    // The record and its secrets change together, with nothing run in
    // between: every reader sees the old login or the new one whole.
    Json login = model->toJson();
    Json secrets = takeSecrets(login);
    storeValue(key(kLoginModel), json_fields::dump(login));
    if (secrets.empty()) {
        store.remove(loginSecretKey());
        return;
    }
    secrets["owner"] = ownerOf(login);
    store.write(loginSecretKey(), json_fields::dump(secrets));
}

// Named after the preference file, so that two preference stores (two
// configuration folders, or tests side by side) never share their secrets.
QString loginSecretKey() { return settings().fileName() + QStringLiteral("#") + key(kLoginModel); }

bool getIsLogin() { return settings().value(key(kIsLogin), false).toBool() && getLoginModel().has_value(); }
void saveIsLogin(bool isLogin) { storeValue(key(kIsLogin), isLogin); }

QString getBeginPort() { return settings().value(key(kBeginPort), QString()).toString(); }
void saveBeginPort(const QString &port) { storeValue(key(kBeginPort), port); }
QString getPortNum() { return settings().value(key(kPortNum), QStringLiteral("0")).toString(); }
void savePortNum(const QString &count) { storeValue(key(kPortNum), count); }

std::optional<AutoRefreshModel> getAutoRefreshModel() { return readModel<AutoRefreshModel>(kAutoRefreshModel); }
void saveAutoRefreshModel(const AutoRefreshModel &model) { saveModel(kAutoRefreshModel, model); }

std::optional<QString> getLimitCountry() { return readText(kLimitCountry); }
void saveLimitCountry(const QString &countries) { storeValue(key(kLimitCountry), countries); }

std::optional<QString> getFreezeTime() { return readText(kFreezeTime); }
void saveFreezeTime(const QString &hours) { storeValue(key(kFreezeTime), hours); }

std::optional<QString> storedText(const QString &key)
{
    const QVariant stored = settings().value(key);
    if (!stored.isValid())
        return std::nullopt;
    // An INI line with a comma reads as a list of texts: the text is the
    // line as it stands.
    if (stored.userType() == QMetaType::QStringList)
        return stored.toStringList().join(QStringLiteral(", "));
    return stored.toString();
}

std::optional<int> storedInt(const QString &key)
{
    bool ok = false;
    const int value = settings().value(key).toInt(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

QString accountName()
{
    const std::optional<LoginModel> login = getLoginModel();
    return login ? login->userName() : QString();
}

QString accountKey(const QString &prefix) { return accountKey(prefix, accountName()); }

QString accountKey(const QString &prefix, QString name)
{
    name.replace(u'%', QStringLiteral("%25")).replace(u'/', QStringLiteral("%2F")).replace(u'\\', QStringLiteral("%5C"));
    return prefix + name;
}

} // namespace config
