#include "http/http_request.h"

#include "common/config.h"
#include "common/macro.h"
#include "utils/public_methods.h"

#include <QDateTime>

HttpRequest::Headers HttpRequest::commonHeaders()
{
    const std::optional<LoginModel> login = config::getLoginModel();
    const std::optional<SettingLanguageModel> language = config::getLanguageModel();
    const QString languageCode = language ? language->languageCode : QStringLiteral("en");

    Headers headers;
    auto add = [&headers](const char *name, const QString &value) {
        headers.append({QByteArray(name), value.toUtf8()});
    };
    if (login && login->session_id)
        add("session-id", *login->session_id);
    add("platform", QStringLiteral("mac"));
    add("language", languageCode == u"zh" ? QStringLiteral("zh_hk") : QStringLiteral("en"));
    add("lang", languageCode);
    add("channel", QStringLiteral("normal"));
    if (login && login->info) {
        add("uid", login->info->username);
        add("username", login->info->username);
    }
    add("union-id", public_methods::getUUID());
    add("version", QString::fromUtf8(Macro::kBuildNumber));
    add("oem", QStringLiteral("qevproxy"));
    add("timestamp", QString::number(QDateTime::currentSecsSinceEpoch()));
    return headers;
}
