#include "http/http_request.h"

#include "common/macro.h"

#include <QDateTime>

HttpRequest::Headers HttpRequest::commonHeaders()
{
    Headers headers;
    auto add = [&headers](const char *name, const QByteArray &value) { headers.append({QByteArray(name), value}); };
    add("platform", "mac");
    add("language", "en");
    add("lang", "en");
    add("channel", "normal");
    add("version", QByteArray(Macro::kBuildNumber));
    add("oem", "qevproxy");
    add("timestamp", QByteArray::number(QDateTime::currentSecsSinceEpoch()));
    return headers;
}
