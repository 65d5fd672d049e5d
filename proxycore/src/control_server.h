#pragma once

#include "control_connections.h"
#include "core_config.h"
#include "own_door.h"
#include "port_binder.h"
#include "request_guard.h"

#include <QHttpServer>
#include <QObject>
#include <QPointer>
#include <QTcpSocket>

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>

class Extraction;
class FormFields;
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

    // A call of the starter through its own door (OwnDoor): the endpoint
    // of this machine at `path` with the form `form`, answered by `done`
    // with the status and body the TCP door would give.
    void serveOwn(std::uint64_t id, const QString &path, const QByteArray &form, OwnDoor::Done done);
    // The starter gave up call `id`: its work stops now.
    void cancelOwn(std::uint64_t id);

private:
    // The refusal that comes before an endpoint, none when it may run.
    std::optional<QHttpServerResponse> admit(const QHttpServerRequest &request, RequestGuard::Methods methods);

    using Answer = std::function<void(const QHttpServerResponse &)>;
    using Handler = QHttpServerResponse (ControlServer::*)(const FormFields &);
    // The endpoints of this machine that answer at once.
    static const std::unordered_map<QString, Handler> &ownEndpoints();

    QHttpServerResponse setPortSession(const FormFields &form);
    QHttpServerResponse setStaticPortSession(const FormFields &form);
    QHttpServerResponse batchSetPortSession(const FormFields &form);
    QHttpServerResponse delPortSession(const FormFields &form);
    QHttpServerResponse freedProxyPort(const FormFields &form);
    // Answers once the check has ended; stops at once when `asker` goes.
    void checkPortStatus(const FormFields &form, QObject *asker, Answer answer);

    const CoreConfig &m_config; // the core's, which outlives the server
    PortBinder m_binder;
    RequestGuard m_guard;
    ControlConnections m_connections; // outlives the HTTP server's connections
    QHttpServer m_http;
    QPointer<QTcpSocket> m_requestSocket; // the socket of the request being handled
    std::unique_ptr<Extraction> m_extraction;
    std::unique_ptr<PortCheck> m_check;
    // The starter's checks through its own door, by call: what each one's
    // asker is (it goes when the starter gives up).
    std::unordered_map<std::uint64_t, QObject *> m_ownCalls;
};
