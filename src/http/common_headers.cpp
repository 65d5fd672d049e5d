/*
 * Builds the header list that HttpRequest::request sends, from the stored login, the stored
 * language and fixed values. The request sets these before its extra headers, so an extra header
 * of the same name replaces the one made here. Each value goes through one local helper, which
 * drops a bad header and lets the call go on.
 */
#include "http/http_request.h"

#include "common/config.h"
#include "common/macro.h"
#include "header_text.h"
#include "utils/logger_utils.h"
#include "utils/public_methods.h"

#include <QDateTime>

HttpRequest::Headers HttpRequest::commonHeaders()
{
    const std::optional<LoginModel> login = config::getLoginModel();
    const std::optional<SettingLanguageModel> language = config::getLanguageModel();
    const QString languageCode = language ? language->languageCode : QStringLiteral("en");

    Headers headers;
    // A value that could end its header line is left out (a login stored
    // before such values were refused); the console names the header only.
    auto add = [&headers](const char *name, const QString &value) {
        const QByteArray bytes = value.toUtf8();
        if (!HeaderText::isValue(bytes)) {
            Logger::write(QStringLiteral("request header %1 left out: its value holds a line break or another control character")
                              .arg(QLatin1String(name)),
                          true);
            return;
        }
        headers.append({QByteArray(name), bytes});
    };
    // Without a login the session and user headers are absent, not empty.
    if (login && login->session_id)
        add("session-id", *login->session_id);
    add("platform", QStringLiteral("mac"));
    // The two language headers can differ: "zh" sends "zh_hk" here and "zh" below, while a code
    // such as "ja" sends "en" here and "ja" below.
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
