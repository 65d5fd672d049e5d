#pragma once

#include "core_config.h"

#include <QByteArray>
#include <QHttpServerResponse>

#include <optional>

class QHttpServerRequest;

// What every request to the control API must show before an endpoint runs,
// so that a web page open in the user's browser cannot drive the core:
//   - it is not marked by the browser as coming from another site
//     (Sec-Fetch-Site "cross-site" or "same-site", an Origin or a Referer
//     that is not the core's own address);
//   - its Host names the core by an address it listens on (127.0.0.1,
//     "localhost" or the address it serves on) with the control port, which
//     a page reached through a rebound host name cannot do;
//   - the endpoints only the client calls are asked with POST (405
//     otherwise), which an image or a link cannot do.
// Programs (curl, scripts, other machines on the LAN) send none of the
// browser's marks, and neither does the address bar (Sec-Fetch-Site
// "none"), so the extraction and free links keep working for them.
class RequestGuard
{
public:
    enum class Methods { Any, PostOnly };

    explicit RequestGuard(const CoreConfig &config) : m_config(config) {}

    // The refusal of `request`, none when the endpoint may serve it.
    std::optional<QHttpServerResponse> refusal(const QHttpServerRequest &request, Methods methods) const;

    // A Host header value ("address:port", "[v6]:port", "name") that names
    // the core.  A missing port means port 80.
    bool isOwnHost(const QByteArray &host) const;
    // An Origin or Referer value whose scheme, host and port are the core's
    // own ("http://127.0.0.1:10456", with any path for a Referer).
    bool isOwnOrigin(const QByteArray &url) const;

private:
    bool isOwnAddress(const QString &host, int port) const;

    const CoreConfig &m_config; // the core's, which outlives the guard
};
