/*
 * Serves the extraction link and the two links that free ports again. batchGetIp() checks the
 * query, has the lines fetched from the service and, when they arrive, binds them to consecutive
 * local ports. The lines that were bound are reported as JSON datagrams to a UDP port on this
 * machine, and their local addresses go back as the answer. All three links work on the binder
 * handed to the constructor, so what one binds the others can free.
 */
#include "extraction.h"

#include "core_log.h"
#include "form_fields.h"
#include "http_reply.h"
#include "late_reply.h"
#include "port_binder.h"

#include <QDateTime>
#include <QHttpServerRequest>
#include <QHttpServerResponder>

namespace {
using HttpReply::envelope;
using nlohmann::ordered_json;
using Status = QHttpServerResponse::StatusCode;

// Room for one datagram, well below the 65,507 bytes of a UDP/IPv4 payload.
constexpr qsizetype kMaxDatagram = 60000;

// A filter value of the link; "random" means no filter.
QString filterValue(const FormFields &query, const QString &key)
{
    const QString value = query.value(key).trimmed();
    return value.compare(u"random", Qt::CaseInsensitive) == 0 ? QString() : value;
}
} // namespace

Extraction::Extraction(PortBinder &binder, const QPointer<QTcpSocket> &requestSocket)
    : m_binder(binder), m_requestSocket(requestSocket), m_lines(binder.config())
{
}

// bind_time and BindPort are written as texts while `port` is a number, so a reader of the report
// has to expect both forms. server_region is left out when it is empty, whereas the other fields
// are sent even as empty texts.
ordered_json Extraction::record(const ProxyLine &line, quint16 port, qint64 bindTime, bool traffic)
{
    ordered_json out{{"sn", line.sn.toStdString()},
                     {"server", line.server.toStdString()},
                     {"ip", line.ip.toStdString()},
                     {"bind_time", std::to_string(bindTime)},
                     {"country", line.country.toStdString()},
                     {"state", line.state.toStdString()},
                     {"city", line.city.toStdString()},
                     {"postal", line.postal.toStdString()},
                     {"type", traffic ? 4 : 1},
                     {"status", "Online"},
                     {"usable", true},
                     {"isp", line.isp.toStdString()},
                     {"isBind", true},
                     {"BindPort", std::to_string(port)},
                     {"port", port}};
    if (!line.serverRegion.isEmpty())
        out["server_region"] = line.serverRegion.toStdString();
    return out;
}

// Fills each datagram with as many records as fit, in their order. The limit is 60000 - 32 = 59968
// bytes: a record of 400 bytes counts as 401, so 149 of them (59749) go into one datagram and 200
// records make two, of 149 and 51. No records give no datagrams.
std::vector<QByteArray> Extraction::reports(const std::vector<ordered_json> &records)
{
    std::vector<QByteArray> out;
    ordered_json batch = ordered_json::array();
    qsizetype size = 0;
    // Does nothing for an empty batch, so no report without records is made, and starts the next
    // batch from zero.
    auto flush = [&] {
        if (!batch.empty())
            out.push_back(HttpReply::jsonBytes(ordered_json{{"code", 0}, {"data", batch}}));
        batch = ordered_json::array();
        size = 0;
    };
    for (const ordered_json &record : records) {
        // The extra byte is the comma between records; the 32 bytes held back below leave room for
        // the code and the brackets around the list.
        const qsizetype length = HttpReply::jsonBytes(record).size() + 1;
        if (size + length > kMaxDatagram - 32)
            flush();
        batch.push_back(record);
        size += length;
    }
    flush();
    return out;
}

void Extraction::batchGetIp(const QHttpServerRequest &request, QHttpServerResponder &&responder)
{
    const FormFields query = FormFields::of(request);
    const CoreConfig &config = m_binder.config();
    // Takes over the responder before the first check, so that refusals and the later result go
    // out through the same reply.
    const LateReply answer(std::move(responder), m_requestSocket);
    auto refuse = [answer](Status status, const QString &reason) {
        answer.send(HttpReply::text(reason.toUtf8() + '\n', status));
    };

    const qint64 num = query.integer(QStringLiteral("num"), -1);
    // Only a missing port falls back to the start of the range. The -1 for one that cannot be read
    // lies outside the range and is refused below.
    const qint64 firstPort = query.has(QStringLiteral("port")) ? query.integer(QStringLiteral("port"), -1)
                                                               : config.startPort;
    if (num < 1)
        return refuse(Status::BadRequest, QStringLiteral("num must be a whole number above 0"));
    if (!config.inStartedRange(firstPort))
        return refuse(Status::BadRequest, config.rangeRefusal());
    // Cuts the request down to what is left of the range: with ports 40000 to 40099, port 40090
    // and num 50 give min(50, 10) = 10. The range test above makes this at least 1, and the result
    // fits an int however large num was.
    const int count = int(std::min<qint64>(num, config.endPort() - firstPort + 1));
    const QString format = query.value(QStringLiteral("t")).trimmed().toLower();
    const bool traffic = query.value(QStringLiteral("auth")).trimmed() == u"1";

    LineSource::Query lineQuery{filterValue(query, QStringLiteral("country")),
                                filterValue(query, QStringLiteral("state")),
                                filterValue(query, QStringLiteral("city")),
                                filterValue(query, QStringLiteral("isp")),
                                filterValue(query, QStringLiteral("zip")),
                                query.value(QStringLiteral("startip")).trimmed(),
                                query.value(QStringLiteral("endip")).trimmed(),
                                count};
    // The callback may run after this method has returned, so it holds copies of the values from
    // the query. The socket is read now because m_requestSocket follows the request being handled
    // and may point to another one by then.
    m_lines.fetch(lineQuery, m_requestSocket.data(), [this, answer, refuse, firstPort, count, format,
                              traffic](std::vector<ProxyLine> lines, QString error) {
        if (!error.isEmpty())
            return refuse(Status::BadGateway, QStringLiteral("no lines from the service: ") + error);
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        QStringList addresses;
        std::vector<ordered_json> records;
        // The service may return fewer or more lines than asked for. Each line keeps the port of
        // its position, so one that fails leaves a gap: if the second of three lines from port
        // 40000 fails, 40000 and 40002 are bound.
        for (int i = 0; i < count && i < int(lines.size()); ++i) {
            const quint16 port = quint16(firstPort + i);
            const auto server = ServerAddress::parse(lines[i].server);
            if (!server || !m_binder.bind(port, *server).isEmpty())
                continue;
            addresses << m_binder.publicAddress(port);
            records.push_back(record(lines[i], port, now, traffic));
        }
        // Refuses only when nothing at all was bound; otherwise the answer simply holds fewer
        // addresses than were asked for.
        if (records.empty())
            return refuse(Status::ServiceUnavailable, QStringLiteral("no line could be bound"));
        // Sent before the answer. UDP gives no receipt, so the answer does not depend on anyone
        // listening there.
        for (const QByteArray &datagram : reports(records))
            m_udp.writeDatagram(datagram, QHostAddress(QHostAddress::LocalHost), quint16(m_binder.config().udpPort));
        qCInfo(lcCore) << "extracted" << records.size() << "lines from port" << firstPort;
        if (format == u"json") {
            ordered_json list = ordered_json::array();
            for (const QString &address : addresses)
                list.push_back(address.toStdString());
            // A bare list of addresses, without the code and message that the free links reply
            // with.
            answer.send(HttpReply::json(list));
        } else {
            answer.send(HttpReply::text(addresses.join(u'\n').toUtf8() + '\n'));
        }
    });
}

// Reads the whole list before it releases anything, so "40000,abc" is refused with port 40000
// still bound.
QHttpServerResponse Extraction::freePort(const QHttpServerRequest &request)
{
    // Empty parts are dropped: "40000,,40001" gives two ports, and a missing or empty value gives
    // none, which is refused below.
    const QStringList parts = FormFields::of(request).value(QStringLiteral("port")).split(u',', Qt::SkipEmptyParts);
    QList<quint16> ports;
    for (const QString &part : parts) {
        bool ok = false;
        const uint port = part.trimmed().toUInt(&ok);
        if (!ok || port == 0 || port > 65535)
            return HttpReply::json(envelope(1, QStringLiteral("bad port ") + part.trimmed()));
        ports << quint16(port);
    }
    if (ports.isEmpty())
        return HttpReply::json(envelope(1, QStringLiteral("no port given")));
    for (quint16 port : ports)
        m_binder.release(port);
    return HttpReply::json(envelope(0, QStringLiteral("success")));
}

// Takes no request, as nothing in it matters: everything the binder holds goes, including ports
// bound through other endpoints.
QHttpServerResponse Extraction::freeAllPort()
{
    m_binder.releaseAll();
    return HttpReply::json(envelope(0, QStringLiteral("success")));
}
