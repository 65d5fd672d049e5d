/*
 * Answers the control API of the proxy core, over HTTP and, for the starter, through a direct
 * call. The constructor ties each path to a handler that runs only after admit() has let the
 * request pass; handlers turn form fields into work for the port binder, the extraction or the
 * port check, and report the outcome as JSON. serveOwn() reaches the handlers for this machine
 * without going through HTTP. Both ways share one binder, so a port bound through one can be
 * released or checked through the other.
 */
#include "control_server.h"

#include "address_guard.h"
#include "body_limit.h"
#include "core_log.h"
#include "extraction.h"
#include "form_fields.h"
#include "http_reply.h"
#include "json_values.h"
#include "late_reply.h"
#include "port_check.h"
#include "utils/crypto_utils.h"

#include <QHostAddress>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QNetworkProxy>
#include <QTcpServer>

namespace {
using HttpReply::envelope;
using nlohmann::ordered_json;

// Defined once, since several handlers hand this text to envelope() along with code 0.
const QString kSuccess = QStringLiteral("success");

bool fromOwnMachine(const QHttpServerRequest &request)
{
    return AddressGuard::isOwnMachine(request.remoteAddress(), AddressGuard::ownAddresses());
}

} // namespace

// Members are built in the order the header declares them, so m_binder and m_requestSocket already
// exist when m_extraction is made from them. Moving either below m_extraction in the header would
// hand it something not yet constructed.
ControlServer::ControlServer(const CoreConfig &config, RelayEngine &engine)
    : m_config(config), m_binder(m_config, engine), m_guard(m_config), m_connections(m_config),
      m_extraction(std::make_unique<Extraction>(m_binder, m_requestSocket)), m_check(std::make_unique<PortCheck>(m_config, engine))
{
    using Methods = RequestGuard::Methods;
    using Handler = std::function<QHttpServerResponse(const QHttpServerRequest &)>;
    using LateHandler = std::function<void(const QHttpServerRequest &, QHttpServerResponder &&)>;
    // An endpoint that answers at once, and one that answers later.
    auto now = [this](Methods methods, Handler handler) {
        return [this, methods, handler = std::move(handler)](const QHttpServerRequest &request) -> QHttpServerResponse {
            // An empty result means that the request may run; a filled one is the whole answer,
            // and the handler is not called.
            if (std::optional<QHttpServerResponse> refusal = admit(request, methods))
                return std::move(*refusal);
            return handler(request);
        };
    };
    auto later = [this](Methods methods, LateHandler handler) {
        return [this, methods, handler = std::move(handler)](const QHttpServerRequest &request,
                                                              QHttpServerResponder &&responder) {
            // The responder is moved into the handler, which then has to answer through it, now or
            // later. A refusal therefore has to be sent here, while this lambda still holds the
            // responder, and must end the call.
            if (std::optional<QHttpServerResponse> refusal = admit(request, methods)) {
                HttpReply::send(responder, *refusal);
                return;
            }
            handler(request, std::move(responder));
        };
    };
    // The client's own endpoints: POST from this machine.
    for (const auto &[path, handler] : ownEndpoints()) {
        // The capture `handler = handler` gives each route its own copy of the member pointer from
        // the loop. The check of the sender comes before FormFields::of(), so a form from another
        // machine is not even parsed.
        m_http.route(path, now(Methods::PostOnly, [this, handler = handler](const QHttpServerRequest &request) {
                         return fromOwnMachine(request) ? (this->*handler)(FormFields::of(request)) : HttpReply::forbidden();
                     }));
    }
    m_http.route("/api/check_port_status",
                 later(Methods::PostOnly, [this](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
                     if (!fromOwnMachine(request)) {
                         HttpReply::send(responder, HttpReply::forbidden());
                         return;
                     }
                     // The responder is moved into the LateReply before the check starts, because
                     // the answer may come after this lambda has returned. The request's socket
                     // serves as asker, so that a check whose caller hangs up ends with the
                     // connection.
                     const LateReply answer(std::move(responder), m_requestSocket);
                     checkPortStatus(FormFields::of(request), m_requestSocket.data(),
                                     [answer](const QHttpServerResponse &response) { answer.send(response); });
                 }));
    m_http.route("/api/batch_get_ip",
                 later(Methods::Any, [this](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
                     m_extraction->batchGetIp(request, std::move(responder));
                 }));
    m_http.route("/api/free_port",
                 now(Methods::Any, [this](const QHttpServerRequest &request) { return m_extraction->freePort(request); }));
    m_http.route("/api/free_all_port",
                 now(Methods::Any, [this](const QHttpServerRequest &) { return m_extraction->freeAllPort(); }));
    // A path without a route never reaches admit(), so the body limit and the connection limits
    // are told of the request here, in the same order. An unknown path gets a bare 404 without an
    // envelope.
    m_http.setMissingHandler([this](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
        BodyLimit::requestHandled(m_requestSocket);
        if (!m_connections.requestHandled(m_requestSocket, request)) {
            HttpReply::send(responder, ControlConnections::busy());
            return;
        }
        responder.write(QHttpServerResponder::StatusCode::NotFound);
    });
}

// Defined here rather than in the header, where Extraction and PortCheck are only declared:
// unique_ptr needs the complete types to delete them.
ControlServer::~ControlServer() = default;

// The constructor makes routes from this table and serveOwn() looks paths up in it, so an entry
// added here is served at both doors. /api/check_port_status is not in it because its handler
// answers through a callback and has another signature.
const std::unordered_map<QString, ControlServer::Handler> &ControlServer::ownEndpoints()
{
    static const std::unordered_map<QString, Handler> endpoints{
        {QStringLiteral("/api/set_port_session"), &ControlServer::setPortSession},
        {QStringLiteral("/api/set_static_port_session"), &ControlServer::setStaticPortSession},
        {QStringLiteral("/api/batch_set_port_session"), &ControlServer::batchSetPortSession},
        {QStringLiteral("/api/del_port_session"), &ControlServer::delPortSession},
        {QStringLiteral("/api/freed_proxy_port"), &ControlServer::freedProxyPort},
    };
    return endpoints;
}

// For the endpoints in the table and for an unknown path, `done` is called before this method
// returns; for the port check it may be called later. An unknown path is answered with status 404.
void ControlServer::serveOwn(std::uint64_t id, const QString &path, const QByteArray &form, OwnDoor::Done done)
{
    auto reply = [done = std::move(done)](const QHttpServerResponse &response) {
        done(int(response.statusCode()), response.data());
    };
    const FormFields fields = FormFields::parse(form);
    if (path == u"/api/check_port_status") {
        // Stands in for the socket that a check over HTTP has as its asker. As a child of the
        // server it is deleted with it at the latest.
        auto *asker = new QObject(this);
        // Entered before the check starts, because checkPortStatus() answers a bad address or an
        // unbound port at once. Entered afterwards, the call would stay in the map with an asker
        // already due for deletion.
        m_ownCalls[id] = asker;
        checkPortStatus(fields, asker, [this, id, asker, reply](const QHttpServerResponse &response) {
            // The entry goes before the reply, so a cancelOwn() for this id finds nothing from
            // here on. deleteLater() keeps the asker alive until the event loop runs again, as
            // callers further up the stack may still hold it.
            m_ownCalls.erase(id);
            asker->deleteLater();
            reply(response);
        });
        return;
    }
    if (const auto endpoint = ownEndpoints().find(path); endpoint != ownEndpoints().end())
        reply((this->*endpoint->second)(fields));
    else
        reply(QHttpServerResponse(QHttpServerResponse::StatusCode::NotFound));
}

// An id that is not in the map is ignored: its check has already answered, or its endpoint
// answered at once and was never entered.
void ControlServer::cancelOwn(std::uint64_t id)
{
    const auto call = m_ownCalls.find(id);
    if (call == m_ownCalls.end())
        return;
    // Copied out first, since erasing the entry makes the iterator invalid. The entry is gone
    // before the delete, so the map never holds a dead asker, and it is the delete that ends the
    // check.
    QObject *asker = call->second;
    m_ownCalls.erase(call);
    delete asker;
}

// The order matters: the body limit and the connection limits hear of the request before the guard
// judges it, so a request that the guard turns away has been noted as well. Running out of
// connection room takes precedence over the guard's reason.
std::optional<QHttpServerResponse> ControlServer::admit(const QHttpServerRequest &request, RequestGuard::Methods methods)
{
    BodyLimit::requestHandled(m_requestSocket);
    if (!m_connections.requestHandled(m_requestSocket, request))
        return ControlConnections::busy();
    return m_guard.refusal(request, methods);
}

// Every address has to open: the first that fails ends the attempt with its reason. `error` may be
// null when the caller does not want the text.
bool ControlServer::listen(QString *error)
{
    QList<QHostAddress> addresses{QHostAddress(m_config.serveAddress())};
    if (AddressGuard::alsoOnLocalHost(addresses.first()))
        addresses.append(QHostAddress(QHostAddress::LocalHost));
    for (const QHostAddress &address : addresses) {
        // No proxy lookup: the system's lookup (libproxy) is not safe to run
        // on this thread while the client's thread runs one.
        auto *server = new RequestSocketServer(&m_requestSocket, &m_connections, &m_http);
        server->setProxy(QNetworkProxy::NoProxy);
        // Connections wait in the kernel's queue while the server takes its
        // share each turn (RequestSocketServer), rather than being turned away.
        server->setListenBacklogSize(ControlLimits::kListenBacklog);
        if (server->listen(address, quint16(m_config.apiPort))) {
            // bind() expects a server that is already listening and makes it a child of m_http,
            // which then deletes it. A server that could not listen has no such owner and is
            // deleted below.
            m_http.bind(server);
        } else {
            delete server;
            if (error)
                *error = QStringLiteral("cannot open the control port %1 on %2")
                             .arg(m_config.apiPort)
                             .arg(address.toString());
            return false;
        }
    }
    qCInfo(lcCore) << "control API on port" << m_config.apiPort;
    return true;
}

// Code 2 stands for a server text that cannot be read, code 1 for a refusal by the binder, with
// its reason, and code 0 for success. The server is parsed first, so a request with both values
// bad gets code 2. The binder reports success as an empty text.
QHttpServerResponse ControlServer::setPortSession(const FormFields &form)
{
    ordered_json result;
    const auto server = ServerAddress::parse(form.value(QStringLiteral("server")));
    if (!server) {
        result = envelope(2, QStringLiteral("bad server"));
    } else if (const QString error = m_binder.bind(form.integer(QStringLiteral("port"), -1), *server);
               !error.isEmpty()) {
        result = envelope(1, error);
    } else {
        result = envelope(0, kSuccess);
    }
    // The client reads this reply scrambled.
    return HttpReply::text(CryptoUtils::tavrinEncrypto(QString::fromUtf8(HttpReply::jsonBytes(result))).toLatin1());
}

QHttpServerResponse ControlServer::setStaticPortSession(const FormFields &form)
{
    // A static exit is reached at its IP on the static exit port, unless
    // the IP carries a port of its own.
    const auto server = ServerAddress::parse(form.value(QStringLiteral("ip")), quint16(m_config.staticExitPort));
    if (!server)
        return HttpReply::json(envelope(2, QStringLiteral("bad ip")));
    const QString error = m_binder.bind(form.integer(QStringLiteral("port"), -1), *server);
    return HttpReply::json(error.isEmpty() ? envelope(0, kSuccess) : envelope(1, error));
}

// Records stand on their own: one that fails is counted and the others are still bound. With three
// records of which the second has no server, the reply has code 1, "1 of 3 records not bound" and
// the ports of the first and third. An empty list is a success with no ports.
QHttpServerResponse ControlServer::batchSetPortSession(const FormFields &form)
{
    // With the last argument false the parser does not throw on broken text but returns a
    // discarded value, which the next line catches.
    const ordered_json records = ordered_json::parse(form.value(QStringLiteral("data")).toStdString(), nullptr, false);
    if (records.is_discarded() || !records.is_array())
        return HttpReply::json(envelope(2, QStringLiteral("data must be a JSON list")));
    int failed = 0;
    // The ports bound, in record order, so that the caller records those.
    ordered_json bound = ordered_json::array();
    for (const ordered_json &record : records) {
        // Only the port and the server matter here; expiry, flow limit and
        // user type are the service's business.
        const auto port = record.is_object() && record.contains("port") ? JsonValues::integer(record["port"]) : std::nullopt;
        // contains() has to come first, since operator[] on a const JSON object must not be given
        // a missing key, and is_string() keeps get() from throwing on another type.
        const auto server = record.is_object() && record.contains("server") && record["server"].is_string()
                                ? ServerAddress::parse(QString::fromStdString(record["server"].get<std::string>()))
                                : std::nullopt;
        // The order keeps bind() from being called, and the optionals from being read, unless both
        // values are there.
        if (!port || !server || !m_binder.bind(*port, *server).isEmpty())
            ++failed;
        else
            bound.push_back(*port);
    }
    if (failed > 0)
        return HttpReply::json(
            envelope(1, QStringLiteral("%1 of %2 records not bound").arg(failed).arg(records.size()), bound));
    return HttpReply::json(envelope(0, kSuccess, bound));
}

QHttpServerResponse ControlServer::delPortSession(const FormFields &form)
{
    const qint64 port = form.integer(QStringLiteral("port"), -1);
    // Checked before the cast to quint16, which would otherwise wrap: 65537 would become 1 and
    // release another port.
    if (port < 1 || port > 65535)
        return HttpReply::json(envelope(1, QStringLiteral("bad port")));
    m_binder.release(quint16(port));
    return HttpReply::json(envelope(0, kSuccess));
}

// Needs nothing from the form; the parameter is there because the endpoint table holds handlers of
// one signature.
QHttpServerResponse ControlServer::freedProxyPort(const FormFields &)
{
    m_binder.releaseAll();
    return HttpReply::json(envelope(0, kSuccess));
}

// The two refusals call `answer` before this method returns, so a caller must have everything its
// callback uses in place beforehand. The address is judged before the port: a bad address gives
// code 2 even when the port is not bound either.
void ControlServer::checkPortStatus(const FormFields &form, QObject *asker, Answer answer)
{
    const qint64 port = form.integer(QStringLiteral("port"), -1);
    // StrictMode makes a malformed address invalid, where the default mode would try to repair it.
    const QUrl url(form.value(QStringLiteral("check_url")), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()
        || (url.scheme() != u"http" && url.scheme() != u"https")) {
        answer(HttpReply::json(envelope(2, QStringLiteral("check_url must be an http or https address"))));
        return;
    }
    // The range test stands before isBound() so that the cast there cannot turn a number that is
    // too large into some other port.
    if (port < 1 || port > 65535 || !m_binder.isBound(quint16(port))) {
        answer(HttpReply::json(envelope(1, QStringLiteral("port is not bound"))));
        return;
    }
    m_check->run(quint16(port), url, asker,
                 [answer = std::move(answer)](const ordered_json &result) { answer(HttpReply::json(result)); });
}
