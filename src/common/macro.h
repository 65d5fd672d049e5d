#pragma once

#include <QString>

// The program's fixed values.  Each is also a setting whose default is the
// fixed value, so that a test or a staging set-up can point the client
// elsewhere; an unset or empty setting gives the fixed value.
namespace Macro {

inline constexpr auto kAppName = QEV_APP_NAME;
inline constexpr auto kAppVersion = QEV_APP_VERSION;
inline constexpr auto kBuildNumber = QEV_BUILD_NUMBER;

// Setting keys.
inline constexpr auto kClientApiKey = "Service/ClientApi";
inline constexpr auto kResourceApiKey = "Service/ResourceApi";
inline constexpr auto kWebSiteKey = "Service/WebSite";
inline constexpr auto kDocumentationKey = "Service/Documentation";
inline constexpr auto kVideoTutorialsKey = "Service/VideoTutorials";
inline constexpr auto kRequestTimeoutKey = "Service/RequestTimeoutMs";
inline constexpr auto kReconnectPauseKey = "Service/ReconnectPauseMs";
inline constexpr auto kCoreApiPortKey = "Core/ApiPort";
inline constexpr auto kCoreUdpPortKey = "Core/UdpPort";
inline constexpr auto kDefaultBeginPortKey = "Core/DefaultBeginPort";
inline constexpr auto kPortCheckUrlKey = "Core/PortCheckUrl";
inline constexpr auto kSwitchFetchTimeoutKey = "Core/SwitchFetchTimeoutMs";

// Base address of the service's client API (HTTPS).
QString clientApiBase();
// Base address of the service's resource API (plain HTTP, paths under /i/).
QString resourceApiBase();
// The service's web site, opened in the browser.
QString webSiteBase();
// The service's documentation site, and the video list of its channel.
QString documentationSite();
QString videoTutorials();
// Connect, send and receive time-out of a service call.
int requestTimeoutMs();
// The first pause before the start-up asks the service again for what it
// did not answer (the configuration, the stored login's re-login).
int reconnectPauseMs();
// Port of the local proxy core's control API.
int coreApiPort();
// Port on which the client listens for the core's UDP reports.
int coreUdpPort();
// First local port when no port range has been chosen.
int defaultBeginPort();
// What the port test fetches through a forwarded port: a public service
// that answers with the address it sees.
QString portCheckUrl();
// How long a fetch of the automatic-switching link waits for its reply.
int switchFetchTimeoutMs();

} // namespace Macro
