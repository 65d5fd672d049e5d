// The port range in force: every way of binding (the client's three binding
// endpoints and the extraction link) opens ports inside it only, besides the
// ports its starter keeps from an earlier range, and a core that is given a
// new range or a new session while it runs takes them at once and keeps what
// it has bound.
#include "core_fixture.h"
#include "header_cases.h"
#include "relay_engine.h"
#include "test_env.h"
#include "utils/crypto_utils.h"

#include <nlohmann/json.hpp>

using namespace coretest;
using nlohmann::ordered_json;

namespace {
ordered_json parse(const QByteArray &body) { return ordered_json::parse(body.toStdString(), nullptr, false); }

int code(const ordered_json &reply)
{
    return reply.is_object() && reply.contains("code") && reply["code"].is_number_integer() ? reply["code"].get<int>()
                                                                                            : -1000;
}

// The value of a header the stub received, none when it was not sent.
std::optional<QByteArray> headerOf(const QList<QPair<QByteArray, QByteArray>> &headers, const QByteArray &name)
{
    for (const auto &[key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return std::nullopt;
}

// Ports around the range: one free port on either side of it.
constexpr int kRangePorts = 3;
} // namespace

class TstCorePortRange : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void bindsInsideTheRangeOnly_data();
    void bindsInsideTheRangeOnly();
    void aNewRangeTakesEffectAndKeepsTheBindings();
    void keptPortsOpenOutsideTheRange_data();
    void keptPortsOpenOutsideTheRange();
    void keptPortsEndWithTheirRelease();
    void lineRequestsCarryTheSessionGiven();
    void headerValuesThatEndTheirLineAreRefused_data();
    void headerValuesThatEndTheirLineAreRefused();

private:
    QString api(const QString &path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(m_config.apiPort).arg(path); }
    // The reply code of one binding by that way (the extraction link's
    // status stands for it: 0 for 200).
    int bindBy(const QString &way, int port);
    // A config whose range has a free port right before and right after it.
    static CoreConfig spacedConfig(const LineListStub &stub);

    std::unique_ptr<LineListStub> m_stub;
    CoreConfig m_config;
    std::unique_ptr<ProxyCore> m_core;
    // No exit is dialled: binding a port only opens its listeners.
    const QString m_exit = QStringLiteral("127.0.0.1:9");
};

CoreConfig TstCorePortRange::spacedConfig(const LineListStub &stub)
{
    CoreConfig c = config(kRangePorts);
    const quint16 span = qev::test::freePorts(kRangePorts + 2);
    c.startPort = span + 1;
    while (c.apiPort >= span && c.apiPort < span + kRangePorts + 2)
        c.apiPort = qev::test::freePort();
    c.resourceApiBase = stub.base();
    return c;
}

void TstCorePortRange::initTestCase()
{
    m_stub = std::make_unique<LineListStub>();
    m_stub->reply = {{"code", 0}, {"msg", "ok"}, {"ret_data", ordered_json::array({line("203.0.113.1", m_exit)})}};
    m_config = spacedConfig(*m_stub);
    QVERIFY(m_config.startPort > 1);
    m_core = startCore(m_config);
    QVERIFY(m_core);
}

void TstCorePortRange::cleanupTestCase()
{
    m_core.reset();
    m_stub.reset();
}

void TstCorePortRange::cleanup()
{
    if (m_core)
        m_core->engine()->releaseAll();
}

int TstCorePortRange::bindBy(const QString &way, int port)
{
    const QString number = QString::number(port);
    if (way == u"set_port_session") {
        const HttpResult reply = post(api("/api/set_port_session"), {{"port", number}, {"server", m_exit}});
        return code(parse(CryptoUtils::tavrinDecrypto(QString::fromLatin1(reply.body)).toUtf8()));
    }
    if (way == u"set_static_port_session")
        return code(parse(post(api("/api/set_static_port_session"), {{"port", number}, {"ip", m_exit}}).body));
    if (way == u"batch_set_port_session") {
        const ordered_json data = ordered_json::array({{{"port", port}, {"server", m_exit.toStdString()}}});
        return code(parse(post(api("/api/batch_set_port_session"), {{"data", QString::fromStdString(data.dump())}}).body));
    }
    const HttpResult reply = get(api(QStringLiteral("/api/batch_get_ip?num=1&port=%1").arg(port)));
    return reply.status == 200 ? 0 : reply.status;
}

void TstCorePortRange::bindsInsideTheRangeOnly_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<int>("offset"); // from the first port of the range; below -1000 a well-known port
    QTest::addColumn<bool>("bound");
    const struct
    {
        const char *name;
        int offset;
        bool bound;
    } places[] = {{"below the range", -1, false},
                  {"first port", 0, true},
                  {"inside", 1, true},
                  {"last port", kRangePorts - 1, true},
                  {"above the range", kRangePorts, false},
                  {"a well-known port", -100000, false}};
    for (const char *way : {"set_port_session", "set_static_port_session", "batch_set_port_session", "batch_get_ip"})
        for (const auto &place : places)
            QTest::addRow("%s, %s", way, place.name) << QString::fromLatin1(way) << place.offset << place.bound;
}

void TstCorePortRange::bindsInsideTheRangeOnly()
{
    QFETCH(QString, way);
    QFETCH(int, offset);
    QFETCH(bool, bound);
    const int port = offset < -1000 ? 22 : m_config.startPort + offset;
    const int refused = way == u"batch_get_ip" ? 400 : 1;
    QCOMPARE(bindBy(way, port), bound ? 0 : refused);
    QCOMPARE(m_core->engine()->exitOf(quint16(port)).has_value(), bound);
    if (port != 22)
        QCOMPARE(accepts(quint16(port)), bound);
    // The refusal says which ports are allowed.
    if (!bound && way == u"set_static_port_session") {
        const ordered_json reply = parse(post(api("/api/set_static_port_session"),
                                              {{"port", QString::number(port)}, {"ip", m_exit}})
                                             .body);
        QCOMPARE(QString::fromStdString(reply.value("msg", std::string())),
                 QStringLiteral("port must lie in %1-%2").arg(m_config.startPort).arg(m_config.endPort()));
    }
}

void TstCorePortRange::aNewRangeTakesEffectAndKeepsTheBindings()
{
    const int oldFirst = m_config.startPort;
    QCOMPARE(bindBy("set_port_session", oldFirst), 0);

    CoreConfig next = spacedConfig(*m_stub);
    next.apiPort = m_config.apiPort;
    QString error;
    QVERIFY2(m_core->reconfigure(next, &error), qPrintable(error));
    QCOMPARE(m_core->config().startPort, next.startPort);

    // The new range binds by every way, the old one no more.
    QCOMPARE(bindBy("set_port_session", next.startPort), 0);
    QCOMPARE(bindBy("batch_get_ip", next.startPort + 1), 0);
    QCOMPARE(bindBy("set_port_session", oldFirst + 1), 1);
    QCOMPARE(bindBy("batch_get_ip", oldFirst + 1), 400);
    // What was bound stays bound, and may take another exit.
    QVERIFY(accepts(quint16(oldFirst)));
    QCOMPARE(bindBy("set_port_session", oldFirst), 0);
    QVERIFY(accepts(quint16(oldFirst)));

    // A range the core cannot run changes nothing.
    CoreConfig broken = next;
    broken.startPort = 65500;
    broken.portNum = 100;
    QVERIFY(!m_core->reconfigure(broken, &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(m_core->config().startPort, next.startPort);
    QCOMPARE(bindBy("set_port_session", next.startPort + 2), 0);

    // Back to the range of the other tests.
    QVERIFY(m_core->reconfigure(m_config, &error));
}

void TstCorePortRange::keptPortsOpenOutsideTheRange_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<int>("result");
    // The client's endpoints open a kept port; the extraction link keeps
    // to the range.
    QTest::newRow("set_port_session") << QStringLiteral("set_port_session") << 0;
    QTest::newRow("set_static_port_session") << QStringLiteral("set_static_port_session") << 0;
    QTest::newRow("batch_set_port_session") << QStringLiteral("batch_set_port_session") << 0;
    QTest::newRow("batch_get_ip") << QStringLiteral("batch_get_ip") << 400;
}

void TstCorePortRange::keptPortsOpenOutsideTheRange()
{
    QFETCH(QString, way);
    QFETCH(int, result);
    // The port below the range is kept (given while the core runs), the
    // one above it is not.
    const int kept = m_config.startPort - 1;
    const int other = m_config.startPort + kRangePorts;
    CoreConfig keeping = m_config;
    keeping.keptPorts = {quint16(kept)};
    QString error;
    QVERIFY2(m_core->reconfigure(keeping, &error), qPrintable(error));

    QCOMPARE(bindBy(way, kept), result);
    QCOMPARE(accepts(quint16(kept)), result == 0);
    QCOMPARE(bindBy(way, other), way == u"batch_get_ip" ? 400 : 1);
    QVERIFY(!accepts(quint16(other)));

    QVERIFY(m_core->reconfigure(m_config, &error));
}

void TstCorePortRange::keptPortsEndWithTheirRelease()
{
    // Kept ports given at start, as numbers and texts.
    QString error;
    const int below = m_config.startPort - 1;
    const int above = m_config.startPort + kRangePorts;
    ordered_json start{{"username", "alice"},
                       {"password", "secret"},
                       {"startPort", m_config.startPort},
                       {"portNum", kRangePorts},
                       {"apiPort", qev::test::freePort()},
                       {"keptPorts", ordered_json::array({below, std::to_string(above)})}};
    const std::optional<CoreConfig> given = CoreConfig::fromJson(start, &error);
    QVERIFY2(given, qPrintable(error));
    QCOMPARE(given->keptPorts, (QList<quint16>{quint16(below), quint16(above)}));
    // A list that is not one of ports is refused.
    for (const ordered_json &bad : {ordered_json(below), ordered_json::array({0}), ordered_json::array({65536}),
                                    ordered_json::array({"x"}), ordered_json::array({ordered_json::array()})}) {
        ordered_json broken = start;
        broken["keptPorts"] = bad;
        error.clear();
        QVERIFY2(!CoreConfig::fromJson(broken, &error), bad.dump().c_str());
        QCOMPARE(error, QStringLiteral("bad value for \"keptPorts\""));
    }

    // A core started with them.
    CoreConfig keeping = m_config;
    keeping.keptPorts = given->keptPorts;
    m_core.reset();
    m_core = startCore(keeping);
    QVERIFY(m_core);
    const auto api = [this](const char *path) { return this->api(QLatin1String(path)); };
    const auto bind = [&](int port) {
        const HttpResult reply = post(api("/api/set_port_session"), {{"port", QString::number(port)}, {"server", m_exit}});
        return code(parse(CryptoUtils::tavrinDecrypto(QString::fromLatin1(reply.body)).toUtf8()));
    };
    QCOMPARE(bind(below), 0);
    QCOMPARE(bind(above), 0);
    QVERIFY(accepts(quint16(below)) && accepts(quint16(above)));
    // A kept port takes another exit while bound; once released (by the
    // client or the free link of the LAN) it is refused like any port
    // outside the range.
    QCOMPARE(bind(below), 0);
    QCOMPARE(post(api("/api/del_port_session"), {{"port", QString::number(below)}}).status, 200);
    QCOMPARE(get(api("/api/free_port?port=") + QString::number(above)).status, 200);
    QCOMPARE(bind(below), 1);
    QCOMPARE(bind(above), 1);
    QVERIFY(!accepts(quint16(below)) && !accepts(quint16(above)));

    // The same after a release of every port.
    QVERIFY2(m_core->reconfigure(keeping, &error), qPrintable(error));
    QCOMPARE(bind(below), 0);
    QCOMPARE(post(api("/api/freed_proxy_port"), {}).status, 200);
    QCOMPARE(bind(below), 1);

    // Back to the core of the other tests.
    m_core.reset();
    m_core = startCore(m_config);
    QVERIFY(m_core);
}

void TstCorePortRange::lineRequestsCarryTheSessionGiven()
{
    // The client's headers and its form of the password go out as given;
    // the time is the request's own.
    CoreConfig session = m_config;
    session.serviceHeaders = {{"session-id", "s-1"}, {"platform", "mac"},   {"language", "zh_hk"},
                              {"lang", "zh"},        {"uid", "alice"},      {"username", "alice"},
                              {"union-id", "dev-9"}, {"timestamp", "1"}};
    session.servicePassword = QStringLiteral("stored-pwd");
    QString error;
    QVERIFY2(m_core->reconfigure(session, &error), qPrintable(error));
    QCOMPARE(bindBy("batch_get_ip", m_config.startPort), 0);
    const QList<QPair<QByteArray, QByteArray>> headers = m_stub->lastHeaders;
    for (const auto &[name, value] : session.serviceHeaders) {
        if (name == "timestamp")
            continue;
        QCOMPARE(headerOf(headers, name), std::optional<QByteArray>(value));
    }
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    QVERIFY(qAbs(headerOf(headers, "timestamp").value_or("0").toLongLong() - now) < 600);
    QCOMPARE(m_stub->lastForm.queryItemValue(QStringLiteral("pwd"), QUrl::FullyDecoded), QStringLiteral("stored-pwd"));

    // A new session (a re-login) is the next request's.
    session.serviceHeaders.first().second = "s-2";
    QVERIFY(m_core->reconfigure(session, &error));
    QCOMPARE(bindBy("batch_get_ip", m_config.startPort + 1), 0);
    QCOMPARE(headerOf(m_stub->lastHeaders, "session-id"), std::optional<QByteArray>("s-2"));

    // Headers that would add lines of their own are refused at start.
    for (const char *bad : {R"({"serviceHeaders":{"session-id":"a\r\nx-evil: 1"}})",
                            R"({"serviceHeaders":{"bad name":"a"}})", R"({"serviceHeaders":["a"]})"}) {
        error.clear();
        QVERIFY2(!CoreConfig::fromJson(ordered_json::parse(bad), &error), bad);
        QVERIFY(!error.isEmpty());
    }
    const auto given = CoreConfig::fromJson(
        ordered_json::parse(R"({"serviceHeaders":{"session-id":"s","lang":"zh"},"servicePassword":"p"})"), &error);
    QVERIFY2(given, qPrintable(error));
    QCOMPARE(given->serviceHeaders.size(), 2);
    QCOMPARE(given->serviceHeaders.first(), (QPair<QByteArray, QByteArray>("session-id", "s")));
    QCOMPARE(given->servicePassword, QStringLiteral("p"));

    QVERIFY(m_core->reconfigure(m_config, &error));
}

void TstCorePortRange::headerValuesThatEndTheirLineAreRefused_data()
{
    qev::test::addHeaderValueRows();
}

void TstCorePortRange::headerValuesThatEndTheirLineAreRefused()
{
    QFETCH(QByteArray, value);
    QFETCH(bool, accepted);
    const QList<QPair<QByteArray, QByteArray>> given{{"session-id", value}, {"lang", "en"}};
    // The reason names the header, never its value.
    const auto namesOnly = [](const QString &error) {
        return error.contains(u"session-id") && !error.contains(u"X-Injected");
    };

    // At start.
    CoreConfig fresh = config(1);
    fresh.serviceHeaders = given;
    ProxyCore starting(fresh);
    QString error;
    QCOMPARE(starting.start(&error), accepted);
    QCOMPARE(accepts(quint16(fresh.apiPort)), accepted);
    if (!accepted)
        QVERIFY2(namesOnly(error), qPrintable(error));
    starting.stop();

    // From a start object, as standard input and the client's arguments
    // carry it.
    ordered_json object = {{"startPort", fresh.startPort}, {"portNum", 1},
                           {"serviceHeaders", {{"session-id", value.toStdString()}}}};
    error.clear();
    QCOMPARE(CoreConfig::fromJson(object, &error).has_value(), accepted);
    if (!accepted)
        QVERIFY2(namesOnly(error), qPrintable(error));

    // While running: nothing changes, and the next line request carries
    // the session in force.
    CoreConfig next = m_config;
    next.serviceHeaders = given;
    error.clear();
    QCOMPARE(m_core->reconfigure(next, &error), accepted);
    if (!accepted)
        QVERIFY2(namesOnly(error), qPrintable(error));
    QCOMPARE(m_core->config().serviceHeaders, accepted ? given : m_config.serviceHeaders);
    QCOMPARE(bindBy("batch_get_ip", m_config.startPort), 0);
    QCOMPARE(headerOf(m_stub->lastHeaders, "session-id"), accepted ? std::optional<QByteArray>(value) : std::nullopt);
    QVERIFY(m_core->reconfigure(m_config, &error));

    // Without the client's headers the core makes its own from the account.
    CoreConfig ownHeaders = config(1);
    ownHeaders.username = QString::fromUtf8("alice" + value);
    QCOMPARE(ownHeaders.problem().isEmpty(), accepted);
}

QEV_TEST_MAIN(TstCorePortRange)
#include "tst_core_port_range.moc"
