/*
 * Runs an HTTP server on the loopback address that records requests and answers them from tables
 * of handlers keyed by path. No routes are registered, so requests reach serve() through the
 * server's missing-route handler. There each one is stored, announced by signal and passed to the
 * override or built-in handler of its path. The reply is either written at once or, if marked
 * never, its responder is kept until answerHeld() or close(). Addresses from baseUrl() are usable
 * only after listen(), as the port is 0 before.
 */
#include "fake_service.h"

#include "common/macro.h"

#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>

namespace qev::test {

using Json = nlohmann::ordered_json;

bool ReceivedRequest::hasHeader(const QByteArray &name) const
{
    for (const auto &[key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString ReceivedRequest::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return QString::fromUtf8(value);
    return {};
}

QStringList ReceivedRequest::formNames() const
{
    QStringList names;
    for (const auto &[key, value] : form)
        names << key;
    return names;
}

// The first of several equal names wins. An absent field and an empty one both come back empty;
// formNames() tells them apart.
QString ReceivedRequest::field(const QString &name) const
{
    for (const auto &[key, value] : form)
        if (key == name)
            return value;
    return {};
}

QString ReceivedRequest::queryItem(const QString &name) const { return QUrlQuery(url).queryItemValue(name); }

FakeReply FakeReply::envelope(int code, const QString &msg, const Json &payload, const char *payloadKey)
{
    Json body = {{"code", code}, {"msg", msg.toStdString()}};
    // A null payload leaves its key out: envelope(404, "no such path") yields
    // {"code":404,"msg":"no such path"}, still with HTTP status 200.
    if (!payload.is_null())
        body[payloadKey] = payload;
    FakeReply reply;
    reply.body = QByteArray::fromStdString(body.dump());
    return reply;
}

FakeReply FakeReply::ok(const Json &payload, const char *payloadKey)
{
    return envelope(0, QStringLiteral("success"), payload, payloadKey);
}

FakeReply FakeReply::raw(QByteArray body, int status, QByteArray contentType)
{
    FakeReply reply;
    reply.body = std::move(body);
    reply.status = status;
    reply.contentType = std::move(contentType);
    return reply;
}

FakeReply FakeReply::hang()
{
    FakeReply reply;
    reply.never = true;
    return reply;
}

namespace {
// Splits before decoding, so an escaped & or = stays inside its value, and replaces + before
// decoding, so an escaped plus survives: "a=1%2B2+3" gives a = "1+2 3".
QList<QPair<QString, QString>> decodeForm(QByteArray body)
{
    // Form bodies write a blank as "+"; QUrlQuery keeps "+" as it is.
    body.replace('+', "%20");
    QList<QPair<QString, QString>> form;
    for (const QByteArray &pair : body.split('&')) {
        if (pair.isEmpty())
            continue;
        // Only the first = separates: "k=a=b" gives k with "a=b", and a piece without = becomes a
        // name with an empty value.
        const qsizetype eq = pair.indexOf('=');
        const QByteArray key = eq < 0 ? pair : pair.left(eq);
        const QByteArray value = eq < 0 ? QByteArray() : pair.mid(eq + 1);
        form.append({QUrl::fromPercentEncoding(key), QUrl::fromPercentEncoding(value)});
    }
    return form;
}
} // namespace

FakeService::FakeService(QObject *parent) : QObject(parent), m_server(std::make_unique<QHttpServer>())
{
    m_server->setMissingHandler([this](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
        serve(request, std::move(responder));
    });
    resetReplies();
}

// Defined here because the header only forward-declares the server and responder types, and
// unique_ptr needs them complete to delete them.
FakeService::~FakeService() = default;

bool FakeService::listen(quint16 port)
{
    m_port = m_server->listen(QHostAddress::LocalHost, port);
    return m_port != 0;
}

void FakeService::close()
{
    // m_port is kept, so that listen(port()) can return to the same address. Closing a server only
    // stops new connections; accepted ones are its child sockets and have to be aborted one by
    // one.
    m_hanging.clear();
    for (QTcpServer *server : m_server->servers()) {
        server->close();
        for (QTcpSocket *connection : server->findChildren<QTcpSocket *>())
            connection->abort();
    }
}

QString FakeService::baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }

void FakeService::pointClientHere() const
{
    QSettings settings;
    settings.setValue(QLatin1String(Macro::kClientApiKey), baseUrl());
    settings.setValue(QLatin1String(Macro::kResourceApiKey), baseUrl());
    settings.setValue(QLatin1String(Macro::kWebSiteKey), baseUrl());
}

// Account, balances, exit, line count, recorded requests and held ones stay as they are. The
// captcha serial restarts, so ids and codes repeat from the first.
void FakeService::resetReplies()
{
    m_overrides.clear();
    m_favorites = Json::array();
    m_today = Json::array();
    m_browserLoginDone = false;
    m_browserDevicesDone.clear();
    m_captchas.clear();
    m_lastCaptchaId.clear();
    m_captchaSerial = 0;
    m_usedGiftCodes.clear();
    m_builtIn = builtInReplies();
}

void FakeService::setExit(const QString &host, quint16 port)
{
    m_exit = host + u':' + QString::number(port);
}

void FakeService::setHandler(const QString &path, Handler handler) { m_overrides.insert(path, std::move(handler)); }

void FakeService::setReply(const QString &path, FakeReply reply)
{
    setHandler(path, [reply = std::move(reply)](const ReceivedRequest &) { return reply; });
}

QString FakeService::servePng(const QString &path, QByteArray png)
{
    setReply(path, FakeReply::raw(std::move(png), 200, "image/png"));
    return baseUrl() + path;
}

QList<ReceivedRequest> FakeService::received(const QString &path) const
{
    if (path.isEmpty())
        return m_received;
    QList<ReceivedRequest> matching;
    for (const ReceivedRequest &r : m_received)
        if (r.path == path)
            matching.append(r);
    return matching;
}

void FakeService::clearReceived() { m_received.clear(); }

int FakeService::heldCount(const QString &path) const
{
    return int(std::count_if(m_hanging.cbegin(), m_hanging.cend(), [&](const auto &held) { return held.first == path; }));
}

void FakeService::answerHeld(const QString &path, const FakeReply &reply, int which)
{
    for (auto it = m_hanging.begin(); it != m_hanging.end(); ++it) {
        // The short circuit counts down only on entries of this path: with which = 1 the first
        // match is passed over and the second answered. With too few entries nothing is written.
        if (it->first != path || which-- > 0)
            continue;
        it->second->write(reply.body, reply.contentType, QHttpServerResponder::StatusCode(reply.status));
        m_hanging.erase(it);
        return;
    }
}

void FakeService::serve(const QHttpServerRequest &request, QHttpServerResponder &&responder)
{
    ReceivedRequest received;
    received.path = request.url().path();
    received.method = request.method() == QHttpServerRequest::Method::Post ? "POST" : "GET";
    received.headers = request.headers();
    received.body = request.body();
    received.form = decodeForm(request.body());
    received.peer = request.remoteAddress();
    received.url = request.url();
    m_received.append(received);
    // Slots connected directly run before the lookup below, so one that replaces this path's reply
    // already affects this request.
    emit requestReceived(received.path);

    // An override hides the built-in answer. The handler is a copy, so it may replace or reset
    // entries of these tables while it runs.
    Handler handler = m_overrides.value(received.path, m_builtIn.value(received.path));
    const FakeReply reply = handler ? handler(received)
                                    : FakeReply::envelope(404, QStringLiteral("no such path"));
    if (reply.never) {
        m_hanging.emplace_back(received.path, std::make_unique<QHttpServerResponder>(std::move(responder)));
        return;
    }
    responder.write(reply.body, reply.contentType, QHttpServerResponder::StatusCode(reply.status));
}

} // namespace qev::test
