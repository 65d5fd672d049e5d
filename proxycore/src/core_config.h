#pragma once

#include "header_text.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <nlohmann/json.hpp>

#include <chrono>
#include <optional>

// The header that carries CoreConfig::clientToken on the starter's requests.
inline constexpr char kClientTokenHeader[] = "qev-client-token";

// Everything the core needs to run, handed over by whoever starts it (the
// client in-process, or qev-proxy-core from its standard input).
struct CoreConfig
{
    // The ten start arguments.
    QString username;
    QString password;
    QString uuid;
    int startPort = 40000;
    int portNum = 100;
    int apiPort = 10456;
    QString innerIp;
    qint64 effectiveTime = 0;
    qint64 userBalanceIpT = 0;
    int udpPort = 10003;

    // Optional extras.
    QString resourceApiBase;          // base address of the service's resource API
    QString version = QStringLiteral("1"); // build number sent in the common headers
    int staticExitPort = 1080;        // SOCKS5 port of a static residential exit
    std::chrono::seconds idleTimeout{300};
    std::chrono::seconds handshakeTimeout{15};
    std::chrono::seconds requestTimeout{20}; // resource API and port check
    bool exitPipelining = true;       // send greeting, login and CONNECT without waiting
    // The account's session as the client holds it, so that the core's own
    // requests to the service carry what the client's carry: the common
    // headers in the client's order (the core sets `timestamp` itself), and
    // the password in the form the line list takes it (`pwd`).  Without
    // them the core sends the headers it can make and scrambles the password.
    QList<QPair<QByteArray, QByteArray>> serviceHeaders;
    QString servicePassword;
    // Ports outside the range that the starter binds again: its own
    // bindings from before the range moved.  The binding endpoints of this
    // machine may open them until they are released; the extraction link
    // keeps to the range.
    QList<quint16> keptPorts;
    // The starter's own way in: a request that carries this text in the
    // kClientTokenHeader header is the starter's, and its connection is
    // held apart from everyone else's (ControlConnections), so that no
    // crowd of other programs keeps the starter out.  Empty: no such way.
    // Never logged.
    QByteArray clientToken;

    // The last port of the started range.
    int endPort() const { return startPort + portNum - 1; }
    bool inStartedRange(qint64 port) const { return port >= startPort && port <= endPort(); }
    // Why a port outside the range is refused.
    QString rangeRefusal() const;
    // The address the relay and the control API serve on (127.0.0.1 when none is given).
    QString serveAddress() const;

    // The headers of the core's requests to the service, the time aside:
    // `serviceHeaders` when given, else the ones the core can make itself.
    QList<QPair<QByteArray, QByteArray>> requestHeaders() const;

    // Why these values cannot run a core; empty when they can.  A header
    // of requestHeaders() that HeaderText refuses is named, never shown.
    QString problem() const;

    // Reads a start object: values may be texts or numbers.  Empty with a
    // reason in `error` when a value is unusable.
    static std::optional<CoreConfig> fromJson(const nlohmann::ordered_json &object, QString *error);
};
