/*
 * Each getter looks its key up in the settings on every call and gives its built-in value when the
 * lookup yields nothing usable; no result is cached here. Text and integer getters differ in what
 * counts as unusable.
 */
#include "common/macro.h"

#include "common/config.h"

#include <QSettings>

namespace {
QString textSetting(const char *key, const char *fixed)
{
    const QString value = config::settings().value(QLatin1String(key)).toString();
    return value.isEmpty() ? QString::fromLatin1(fixed) : value;
}

int intSetting(const char *key, int fixed)
{
    bool ok = false;
    const int value = config::settings().value(QLatin1String(key)).toInt(&ok);
    // Zero, a negative number and text that is no integer all give the fixed value: a stored "0"
    // or "abc" for the request time-out yields 20000, so callers get a number above zero.
    return ok && value > 0 ? value : fixed;
}
} // namespace

namespace Macro {

QString clientApiBase() { return textSetting(kClientApiKey, "https://api.qev-proxy.example"); }
QString resourceApiBase() { return textSetting(kResourceApiKey, "http://res.qev-proxy.example"); }
QString webSiteBase() { return textSetting(kWebSiteKey, "https://www.qev-proxy.example"); }
QString documentationSite() { return textSetting(kDocumentationKey, "https://docs.qev-proxy.example"); }
QString videoTutorials()
{
    return textSetting(kVideoTutorialsKey, "https://www.youtube.com/@qevproxy/videos");
}
int requestTimeoutMs() { return intSetting(kRequestTimeoutKey, 20000); }
int reconnectPauseMs() { return intSetting(kReconnectPauseKey, 2000); }
int coreApiPort() { return intSetting(kCoreApiPortKey, 10456); }
int coreUdpPort() { return intSetting(kCoreUdpPortKey, 10003); }
int defaultBeginPort() { return intSetting(kDefaultBeginPortKey, 40000); }
QString portCheckUrl() { return textSetting(kPortCheckUrlKey, "https://ipinfo.io/json"); }
int switchFetchTimeoutMs() { return intSetting(kSwitchFetchTimeoutKey, 60000); }

} // namespace Macro
