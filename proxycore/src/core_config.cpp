/*
 * Turns the JSON start object into a CoreConfig and decides whether its values can run a core.
 * fromJson() passes one key after another to a Reader, which writes into a config that already
 * holds the defaults, so an absent or null key keeps its default. After that problem() checks what
 * no single key shows, such as the end of the port range. It looks at the derived address and
 * headers rather than the raw fields, so the values the core fills in itself are checked too.
 */
#include "core_config.h"

#include "core_log.h"
#include "json_values.h"

#include <QHostAddress>

#include <limits>

Q_LOGGING_CATEGORY(lcCore, "qev.core")

namespace {
using nlohmann::ordered_json;

// Holds a reference to the JSON object and the caller's error pointer, so it must not outlive
// either. Once `ok` has fallen it stays false; reading goes on after a bad value, and the caller
// looks at `ok` once at the end.
struct Reader
{
    const ordered_json &object;
    QString *error;
    bool ok = true;

    // Only the first bad key is reported, as later calls find `ok` already false. The message
    // names the key and not its value, which may be a password.
    void fail(const char *key)
    {
        if (ok && error)
            *error = QStringLiteral("bad value for \"%1\"").arg(QLatin1String(key));
        ok = false;
    }
    void text(const char *key, QString &out)
    {
        if (!object.contains(key) || object[key].is_null())
            return;
        if (auto v = JsonValues::text(object[key]))
            out = *v;
        else
            fail(key);
    }
    template <typename T>
    void integer(const char *key, T &out, qint64 min, qint64 max)
    {
        if (!object.contains(key) || object[key].is_null())
            return;
        auto v = JsonValues::integer(object[key]);
        // The bounds are compared as qint64 before the cast, so min and max must fit into T. A
        // startPort of 70000 is thus refused instead of being cut down to another number.
        if (v && *v >= min && *v <= max)
            out = T(*v);
        else
            fail(key);
    }
    // An object of header names and texts, in its order; problem() checks
    // what they hold.
    void headers(const char *key, QList<QPair<QByteArray, QByteArray>> &out)
    {
        if (!object.contains(key) || object[key].is_null())
            return;
        const ordered_json &v = object[key];
        if (!v.is_object()) {
            fail(key);
            return;
        }
        // Collected apart and handed over only when each entry is good, so a bad entry halfway
        // leaves `out` as it was.
        QList<QPair<QByteArray, QByteArray>> read;
        for (const auto &[name, value] : v.items()) {
            const auto text = JsonValues::text(value);
            if (!text) {
                fail(key);
                return;
            }
            read.append({QByteArray::fromStdString(name), text->toUtf8()});
        }
        out = read;
    }
    // A list of ports, each a number or a text.
    void ports(const char *key, QList<quint16> &out)
    {
        if (!object.contains(key) || object[key].is_null())
            return;
        const ordered_json &v = object[key];
        if (!v.is_array()) {
            fail(key);
            return;
        }
        // As with the headers, one bad port discards the whole list. A list that is given but
        // empty is valid and replaces `out`.
        QList<quint16> read;
        for (const ordered_json &item : v) {
            const auto port = JsonValues::integer(item);
            if (!port || *port < 1 || *port > 65535) {
                fail(key);
                return;
            }
            read.append(quint16(*port));
        }
        out = read;
    }
    // Starts from the present value, so an absent key writes the default back: idleTimeout stays
    // at 300. Zero is refused, and the upper bound of 86400 seconds is one day.
    void seconds(const char *key, std::chrono::seconds &out)
    {
        qint64 s = out.count();
        integer(key, s, 1, 86400);
        out = std::chrono::seconds(s);
    }
    void flag(const char *key, bool &out)
    {
        if (!object.contains(key) || object[key].is_null())
            return;
        const ordered_json &v = object[key];
        // A JSON boolean is taken as it is; otherwise only the four spellings below count,
        // compared with regard to case.
        if (v.is_boolean())
            out = v.get<bool>();
        else if (auto t = JsonValues::text(v); t && (*t == u"0" || *t == u"1" || *t == u"true" || *t == u"false"))
            out = *t == u"1" || *t == u"true";
        else
            fail(key);
    }
};
} // namespace

// The given headers replace the core's own as a whole; the two lists are never merged.
QList<QPair<QByteArray, QByteArray>> CoreConfig::requestHeaders() const
{
    if (!serviceHeaders.isEmpty())
        return serviceHeaders;
    const QByteArray user = username.toUtf8();
    return {{"platform", "mac"},  {"language", "en"},          {"lang", "en"},
            {"channel", "normal"}, {"uid", user},              {"username", user},
            {"union-id", uuid.toUtf8()}, {"version", version.toUtf8()}, {"oem", "qevproxy"}};
}

// An innerIp of nothing but spaces counts as not given.
QString CoreConfig::serveAddress() const
{
    return innerIp.trimmed().isEmpty() ? QStringLiteral("127.0.0.1") : innerIp.trimmed();
}

// With the default startPort 40000 and portNum 100 this reads "port must lie in 40000-40099".
QString CoreConfig::rangeRefusal() const
{
    return QStringLiteral("port must lie in %1-%2").arg(startPort).arg(endPort());
}

QString CoreConfig::problem() const
{
    // A startPort of 65000 with a portNum of 536 ends at exactly 65535 and passes; 537 does not. A
    // portNum of 0 passes too: endPort() then lies one below startPort and no port is in the
    // range.
    if (startPort < 1 || portNum < 0 || endPort() > 65535)
        return QStringLiteral("startPort + portNum goes past 65535");
    if (QHostAddress(serveAddress()).isNull())
        return QStringLiteral("innerIp is not an IP address");
    // Checked by itself because requestHeaders() does not include the token.
    if (!HeaderText::isValue(clientToken))
        return QStringLiteral("clientToken holds a line break or another control character");
    const QList<QPair<QByteArray, QByteArray>> headers = requestHeaders();
    for (qsizetype i = 0; i < headers.size(); ++i) {
        const auto &[name, value] = headers[i];
        // A bad name is reported by its position, counted from 1, because the name itself is not
        // fit to show. The value is checked after the name, so the message for it can quote the
        // name.
        if (!HeaderText::isName(name))
            return QStringLiteral("header %1 of the service's requests has no valid name").arg(i + 1);
        if (!HeaderText::isValue(value))
            return QStringLiteral("header \"%1\" of the service's requests holds a line break or another control character")
                .arg(QString::fromLatin1(name));
    }
    return {};
}

std::optional<CoreConfig> CoreConfig::fromJson(const nlohmann::ordered_json &object, QString *error)
{
    // contains() is false on anything but an object, so without this test a JSON list would be
    // accepted with every value at its default.
    if (!object.is_object()) {
        if (error)
            *error = QStringLiteral("the start arguments must be one JSON object");
        return std::nullopt;
    }
    CoreConfig c;
    Reader r{object, error};
    r.text("username", c.username);
    r.text("password", c.password);
    r.text("uuid", c.uuid);
    r.integer("startPort", c.startPort, 1, 65535);
    r.integer("portNum", c.portNum, 0, 65535);
    r.integer("apiPort", c.apiPort, 0, 65535);
    r.text("innerIp", c.innerIp);
    // The bounds are those of qint64 itself, so any whole number that fits is taken.
    r.integer("effectiveTime", c.effectiveTime, std::numeric_limits<qint64>::min(),
              std::numeric_limits<qint64>::max());
    r.integer("userBalanceIpT", c.userBalanceIpT, std::numeric_limits<qint64>::min(),
              std::numeric_limits<qint64>::max());
    r.integer("udpPort", c.udpPort, 0, 65535);
    r.text("resourceApiBase", c.resourceApiBase);
    r.text("version", c.version);
    r.integer("staticExitPort", c.staticExitPort, 1, 65535);
    r.seconds("idleTimeoutSec", c.idleTimeout);
    r.seconds("handshakeTimeoutSec", c.handshakeTimeout);
    r.seconds("requestTimeoutSec", c.requestTimeout);
    r.flag("exitPipelining", c.exitPipelining);
    r.headers("serviceHeaders", c.serviceHeaders);
    r.text("servicePassword", c.servicePassword);
    r.ports("keptPorts", c.keptPorts);
    QString token;
    r.text("clientToken", token);
    c.clientToken = token.toUtf8();
    // Comes before problem(), whose message would otherwise replace the one that names the bad
    // key.
    if (!r.ok)
        return std::nullopt;
    if (const QString problem = c.problem(); !problem.isEmpty()) {
        if (error)
            *error = problem;
        return std::nullopt;
    }
    return c;
}
