/*
 * Posts a form with the account and the wanted place to the resource API and turns the reply into
 * ProxyLine values. fetch() returns while the request is under way; the finished() handler then
 * checks the transport, the JSON envelope and its code, in that order, before it reads the
 * records. AskedReply::bound() ends a request that is too slow, too large or no longer wanted, and
 * that end comes through the same handler. The outcome goes to `done` as either lines or an error
 * text.
 */
#include "line_source.h"

#include "form_fields.h"
#include "late_reply.h"

#include "utils/crypto_utils.h"

#include <QDateTime>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QUrl>

namespace {
using nlohmann::ordered_json;

// Anything but a JSON string counts as missing: nullopt when required, else an empty text. The
// contains() test must come first, since operator[] on a const object may not be given an absent
// key.
std::optional<QString> text(const ordered_json &record, const char *key, bool required)
{
    if (record.contains(key) && record[key].is_string())
        return QString::fromStdString(record[key].get<std::string>());
    if (required)
        return std::nullopt;
    return QString();
}
} // namespace

std::optional<ProxyLine> ProxyLine::fromJson(const ordered_json &record)
{
    if (!record.is_object())
        return std::nullopt;
    ProxyLine line;
    // Pairs each key with the field it fills; one missing key drops the whole record, though an
    // empty string counts as present.
    const std::pair<const char *, QString *> required[] = {
        {"ip", &line.ip},     {"country", &line.country}, {"state", &line.state},
        {"city", &line.city}, {"sn", &line.sn},           {"server", &line.server}};
    for (const auto &[key, field] : required) {
        const auto value = text(record, key, true);
        if (!value)
            return std::nullopt;
        *field = *value;
    }
    // Dereferencing is sound here because text() returns nullopt for required keys only.
    line.postal = *text(record, "postal", false);
    line.isp = *text(record, "isp", false);
    line.serverRegion = *text(record, "server_region", false);
    return line;
}

// Keeps a reference, so the config must outlive this object, and each fetch reads the settings as
// they stand then.
LineSource::LineSource(const CoreConfig &config) : m_config(config) {}

void LineSource::fetch(const Query &query, QTcpSocket *asker, Done done)
{
    const QString base = m_config.resourceApiBase.trimmed();
    if (base.isEmpty()) {
        // Here `done` runs before fetch() returns, so a caller must be ready for it at once.
        done({}, QStringLiteral("no resource API address"));
        return;
    }
    QNetworkRequest request(QUrl(base + QStringLiteral("/i/get_line_list")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    // The service's common headers as the client sends them; the time is
    // this request's.  Without the client's, the ones the core can make.
    const QByteArray now = QByteArray::number(QDateTime::currentSecsSinceEpoch());
    // A copy, so the new time does not reach the config.
    QList<QPair<QByteArray, QByteArray>> headers = m_config.requestHeaders();
    bool timed = false;
    for (auto &[name, value] : headers) {
        // Header names ignore case, so a configured "Timestamp" is refreshed in place and no
        // second one is appended.
        if (name.compare("timestamp", Qt::CaseInsensitive) == 0) {
            value = now;
            timed = true;
        }
    }
    if (!timed)
        headers.append({"timestamp", now});
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);

    // A servicePassword goes out as it stands; without one, the account's password passes through
    // the same call as the user name.
    const QString pwd = m_config.servicePassword.isEmpty() ? CryptoUtils::tavrinEncrypto(m_config.password)
                                                           : m_config.servicePassword;
    const QByteArray body = FormFields::encode({{QStringLiteral("user"), CryptoUtils::tavrinEncrypto(m_config.username)},
                                      {QStringLiteral("pwd"), pwd},
                                      {QStringLiteral("country"), query.country},
                                      {QStringLiteral("state"), query.state},
                                      {QStringLiteral("city"), query.city},
                                      {QStringLiteral("isp"), query.isp},
                                      {QStringLiteral("postal"), query.postal},
                                      {QStringLiteral("startip"), query.startIp},
                                      {QStringLiteral("endip"), query.endIp},
                                      {QStringLiteral("num"), QString::number(query.num)}});
    // One manager per request, gone with it: a request that ends early
    // (its asker left) takes its connection along, and one slow request
    // never queues the others behind the manager's few connections.  What
    // each one reads is bounded (kMaxReplyBytes).
    auto *manager = new QNetworkAccessManager(&m_context);
    // Straight to the service: the system's proxy lookup (libproxy) is not
    // safe to run on this thread while the client's thread runs one.
    manager->setProxy(QNetworkProxy::NoProxy);
    QNetworkReply *reply = manager->post(request, body);
    // With m_context as the receiver, destroying this object disconnects the handler, and `done`
    // is then not called for requests still running.
    QObject::connect(reply, &QNetworkReply::finished, &m_context, [reply, manager, done = std::move(done)] {
        // The reply is a child of the manager and goes with it; the deferred deletion keeps it
        // readable until this handler has ended.
        manager->deleteLater();
        if (const QString failure = AskedReply::failure(reply); !failure.isEmpty()) {
            done({}, failure);
            return;
        }
        // failure() lets any HTTP status through, so an HTML error page can get here. With
        // exceptions off, parse() marks it as discarded and the shape check below turns it into an
        // error.
        const ordered_json envelope = ordered_json::parse(reply->readAll().toStdString(), nullptr, false);
        if (envelope.is_discarded() || !envelope.is_object() || !envelope.contains("code")
            || !envelope["code"].is_number_integer()) {
            done({}, QStringLiteral("the service's reply is not a reply envelope"));
            return;
        }
        if (envelope["code"].get<qint64>() != 0) {
            const auto msg = envelope.contains("msg") && envelope["msg"].is_string()
                                 ? QString::fromStdString(envelope["msg"].get<std::string>())
                                 : QStringLiteral("the service refused");
            done({}, msg);
            return;
        }
        // "ret_data" wins over "data" unless it is null. With neither, or with something other
        // than an array, the result is an empty list and no error, so callers must check for no
        // lines themselves.
        const ordered_json *payload = nullptr;
        if (envelope.contains("ret_data") && !envelope["ret_data"].is_null())
            payload = &envelope["ret_data"];
        else if (envelope.contains("data"))
            payload = &envelope["data"];
        std::vector<ProxyLine> lines;
        if (payload && payload->is_array()) {
            // Unusable records are skipped without an error: ten records, one lacking "sn", give
            // nine lines.
            for (const ordered_json &record : *payload)
                if (auto line = ProxyLine::fromJson(record))
                    lines.push_back(std::move(*line));
        }
        done(std::move(lines), {});
    });
    // Set up after the handler is connected, so that an abort is also reported through `done`.
    AskedReply::bound(reply, m_config.requestTimeout, kMaxReplyBytes, asker);
}
