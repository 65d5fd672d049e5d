#pragma once

#include "control_connections.h"
#include "core_config.h"
#include "port_binder.h"
#include "request_guard.h"

#include <QHttpServer>
#include <QObject>
#include <QPointer>
#include <QTcpSocket>

#include <memory>

class Extraction;
class PortCheck;
class RelayEngine;

// The control API on the core's address and on 127.0.0.1.  Lives on the
// core's control thread.
//
// The binding, release and check endpoints take POST and serve only this
// machine; the extraction link and the two free links serve the LAN as
// well.  No endpoint serves a web page of another site (RequestGuard), no
// request body passes BodyLimit::kMaxBodyBytes, and connections are held
// within ControlLimits.
class ControlServer : public QObject
{
    Q_OBJECT

public:
    ControlServer(const CoreConfig &config, RelayEngine &engine);
    ~ControlServer() override;

    // False with the reason when the control port cannot be opened.
    bool listen(QString *error);
    // The core's account changed: the bound ports take its login.
    void renewLogin() { m_binder.renewLogin(); }
    // The ports outside the range that the starter binds again.
    void keepPorts(const QList<quint16> &ports) { m_binder.keep(ports); }

private:
    // The refusal that comes before an endpoint, none when it may run.
    std::optional<QHttpServerResponse> admit(const QHttpServerRequest &request, RequestGuard::Methods methods);

    QHttpServerResponse setPortSession(const QHttpServerRequest &request);
    QHttpServerResponse setStaticPortSession(const QHttpServerRequest &request);
    QHttpServerResponse batchSetPortSession(const QHttpServerRequest &request);
    QHttpServerResponse delPortSession(const QHttpServerRequest &request);
    QHttpServerResponse freedProxyPort(const QHttpServerRequest &request);
    void checkPortStatus(const QHttpServerRequest &request, QHttpServerResponder &&responder);

    const CoreConfig &m_config; // the core's, which outlives the server
    PortBinder m_binder;
    RequestGuard m_guard;
    ControlConnections m_connections; // outlives the HTTP server's connections
    QHttpServer m_http;
    QPointer<QTcpSocket> m_requestSocket; // the socket of the request being handled
    std::unique_ptr<Extraction> m_extraction;
    std::unique_ptr<PortCheck> m_check;
};
