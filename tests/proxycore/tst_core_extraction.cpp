// The extraction link against a small resource API stub, the UDP report,
// the size bound on the service's answer, and the two free links.
#include "core_fixture.h"
#include "extraction.h"
#include "line_source.h"
#include "raw_peers.h"
#include "test_env.h"
#include "utils/crypto_utils.h"

#include <QNetworkDatagram>
#include <QUdpSocket>

#include <nlohmann/json.hpp>

using namespace coretest;
using nlohmann::ordered_json;

// Runs a core in the test process and drives its extraction link over HTTP, watching three sides
// of each call: the answer to the caller, the request that the service stub received, and the
// report datagrams on a UDP socket. Before each test, the peers give the config its exit and
// service, the bound socket gives it the report port, and only then is the core started. The tests
// share these through the members: they change the stub's reply between calls, or restart the core
// when its config must change.
Q_DECLARE_METATYPE(rawpeer::EndlessTarget::Mode)

class TstCoreExtraction : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs init and cleanup around every test function and every data row, so no binding,
    // reply or datagram carries over from one row to the next.
    void init();
    void cleanup();
    void extractsTextAndJsonAndReports();
    void refusals_data();
    void refusals();
    void anOversizedAnswerIsStoppedForItsSize_data();
    void anOversizedAnswerIsStoppedForItsSize();
    void freeLinks();
    void reportsSplitToFitDatagrams();

private:
    // The query goes into the URL as written, so callers must escape it themselves. It is filled
    // in last, so a percent escape in it is not taken for a placeholder.
    HttpResult extract(const QString &query)
    {
        return get(QStringLiteral("http://127.0.0.1:%1/api/batch_get_ip?%2").arg(m_config.apiPort).arg(query));
    }

    // Members are destroyed in reverse order, so the core goes before the socket and the peers it
    // talks to; cleanup keeps the same order.
    std::unique_ptr<LinePeers> m_peers;
    std::unique_ptr<QUdpSocket> m_udp;
    CoreConfig m_config;
    std::unique_ptr<ProxyCore> m_core;
};

void TstCoreExtraction::init()
{
    m_peers = std::make_unique<LinePeers>();
    m_udp = std::make_unique<QUdpSocket>();
    // Three ports: the tests use the first, first + 1 and first + 2.
    m_config = m_peers->coreConfig(3);
    // The reports' port is held from the start and not shared, so that no
    // other test's core can pick it too and send its reports here.
    QVERIFY(m_udp->bind(QHostAddress::LocalHost, 0, QUdpSocket::DontShareAddress));
    // Port 0 let the system choose, so the number is known only after the bind and must be in the
    // config before the core starts.
    m_config.udpPort = m_udp->localPort();
    // Two lines for three ports, both leading to the same exit. The first server is plain and the
    // second scrambled, so both forms are exercised.
    m_peers->stub.reply = {{"code", 0},
                     {"msg", "ok"},
                     {"ret_data", ordered_json::array({line("203.0.113.1", m_peers->exit.server()),
                                                       line("203.0.113.2", CryptoUtils::tavrinEncrypto(m_peers->exit.server()))})}};
    m_core = startCore(m_config);
    QVERIFY(m_core);
}

void TstCoreExtraction::cleanup()
{
    m_core.reset();
    m_udp.reset();
    m_peers.reset();
}

void TstCoreExtraction::extractsTextAndJsonAndReports()
{
    const int first = m_config.startPort;
    const HttpResult text = extract(QStringLiteral("num=5&country=US&state=random&city=random&isp=random&zip=random"
                                                   "&t=txt&port=%1&startip=0.0.0.0&endip=255.255.255.255&auth=0")
                                        .arg(first));
    QCOMPARE(text.status, 200);
    QCOMPARE(text.body, QStringLiteral("127.0.0.1:%1\n127.0.0.1:%2\n").arg(first).arg(first + 1).toUtf8());

    // The resource API was asked with the account, the filter, and as many
    // lines as ports are left in the range.
    QCOMPARE(CryptoUtils::tavrinDecrypto(m_peers->stub.lastForm.queryItemValue(QStringLiteral("user"), QUrl::FullyDecoded)),
             QStringLiteral("alice"));
    QCOMPARE(CryptoUtils::tavrinDecrypto(m_peers->stub.lastForm.queryItemValue(QStringLiteral("pwd"), QUrl::FullyDecoded)),
             QStringLiteral("secret"));
    // A named filter goes out as given, while "random" in the query reaches the service as no
    // value at all.
    QCOMPARE(m_peers->stub.lastForm.queryItemValue(QStringLiteral("country")), QStringLiteral("US"));
    QCOMPARE(m_peers->stub.lastForm.queryItemValue(QStringLiteral("state")), QString());
    // The query wanted 5, but the range has 3 ports, so 3 are requested. The stub returns 2 lines,
    // hence the two ports in the answer.
    QCOMPARE(m_peers->stub.lastForm.queryItemValue(QStringLiteral("num")), QStringLiteral("3"));
    QVERIFY(m_peers->stub.lastHeaders.contains({QByteArrayLiteral("union-id"), QByteArrayLiteral("device-1")}));

    // One report with both lines in the extracted-line form.
    QTRY_VERIFY(m_udp->hasPendingDatagrams());
    const QByteArray datagram = m_udp->receiveDatagram().data();
    const ordered_json report = ordered_json::parse(datagram.toStdString(), nullptr, false);
    QCOMPARE(report.value("code", -1), 0);
    QCOMPARE(report["data"].size(), std::size_t(2));
    // The second record belongs to the line whose server came scrambled. Its port is given twice,
    // as a number and as text.
    const ordered_json &record = report["data"][1];
    QCOMPARE(record.value("ip", std::string()), std::string("203.0.113.2"));
    QCOMPARE(record.value("port", 0), first + 1);
    QCOMPARE(record.value("BindPort", std::string()), std::to_string(first + 1));
    // The type follows the query's auth: 0 gives 1 here, and 1 gives 4 in the second report.
    QCOMPARE(record.value("type", 0), 1);
    for (const char *key : {"sn", "server", "ip", "country", "state", "city", "postal", "bind_time"})
        QVERIFY2(record.contains(key) && record[key].is_string(), key);
    QVERIFY(!m_udp->hasPendingDatagrams());

    // Both ports carry traffic.
    QCOMPARE(curlThrough(quint16(first + 1), m_peers->target.url(QStringLiteral("/hello"))).out, QByteArrayLiteral("hello from target"));

    // JSON, from the second port on, under traffic billing.
    const HttpResult json = extract(QStringLiteral("num=1&t=json&port=%1&auth=1").arg(first + 1));
    QCOMPARE(json.status, 200);
    QVERIFY(ordered_json::parse(json.body.toStdString(), nullptr, false)
            == ordered_json::array({"127.0.0.1:" + std::to_string(first + 1)}));
    QTRY_VERIFY(m_udp->hasPendingDatagrams());
    const ordered_json second = ordered_json::parse(m_udp->receiveDatagram().data().toStdString(), nullptr, false);
    // The stub still offers two lines; num=1 takes just one of them, on a port that was already
    // bound.
    QCOMPARE(second["data"].size(), std::size_t(1));
    QCOMPARE(second["data"][0].value("type", 0), 4);
}

void TstCoreExtraction::refusals_data()
{
    QTest::addColumn<QString>("envelope");
    QTest::addColumn<QString>("query");
    QTest::addColumn<int>("status");
    QTest::newRow("service refuses") << R"({"code":5,"msg":"no balance"})" << "num=1" << 502;
    QTest::newRow("not an envelope") << "<html>" << "num=1" << 502;
    // A well-formed answer that yields no line is 503, unlike the 502 for a service that refuses
    // or cannot be understood.
    QTest::newRow("no lines") << R"({"code":0,"ret_data":[]})" << "num=1" << 503;
    QTest::newRow("lines without a usable server") << R"({"code":0,"data":[{"ip":"1.2.3.4","country":"US","state":"","city":"","sn":"x","server":"bad"}]})"
                                                    << "num=1" << 503;
    // The empty list alone would give 503, so a 400 in these rows shows that the bad query decides
    // the outcome.
    QTest::newRow("bad num") << R"({"code":0,"ret_data":[]})" << "num=0" << 400;
    QTest::newRow("port below the range") << R"({"code":0,"ret_data":[]})" << "num=1&port=1" << 400;
    // This is 2^32 + 1, which would read as port 1 if cut to 32 bits.
    QTest::newRow("port past 32 bits") << R"({"code":0,"ret_data":[]})" << "num=1&port=4294967297" << 400;
}

void TstCoreExtraction::refusals()
{
    QFETCH(QString, envelope);
    QFETCH(QString, query);
    QFETCH(int, status);
    m_peers->stub.reply = ordered_json::parse(envelope.toStdString(), nullptr, false);
    // Text that does not parse is kept as a JSON string, a valid value for the stub to hold but
    // not an object.
    if (m_peers->stub.reply.is_discarded())
        m_peers->stub.reply = envelope.toStdString();
    const HttpResult result = extract(query);
    QCOMPARE(result.status, status);
    QVERIFY(!result.body.trimmed().isEmpty());
    // A report would travel apart from the HTTP answer, so it gets a moment to arrive before its
    // absence is checked.
    QTest::qWait(50);
    QVERIFY2(!m_udp->hasPendingDatagrams(), m_udp->receiveDatagram().data().constData());
}

void TstCoreExtraction::anOversizedAnswerIsStoppedForItsSize_data()
{
    using Mode = rawpeer::EndlessTarget::Mode;
    QTest::addColumn<Mode>("mode");
    // Only this row states its size up front. The other two can be stopped only by counting the
    // bytes as they arrive.
    QTest::newRow("a body of a TiB announced") << Mode::Announced;
    QTest::newRow("chunks") << Mode::Chunked;
    QTest::newRow("a body without a length") << Mode::Unbounded;
}

void TstCoreExtraction::anOversizedAnswerIsStoppedForItsSize()
{
    QFETCH(rawpeer::EndlessTarget::Mode, mode);
    // The answer runs far past the limit in one burst and then stalls
    // without ending.
    rawpeer::EndlessTarget service(mode, 4 * LineSource::kMaxReplyBytes);
    QVERIFY(service.port());
    // The core waits for the service far longer than this test waits for
    // the core: only the answer's size may end the call.
    m_core.reset();
    // The service replaces the stub. The new core uses the same ports, so the old one had to be
    // gone first.
    m_config.resourceApiBase = QStringLiteral("http://127.0.0.1:%1").arg(service.port());
    m_config.requestTimeout = std::chrono::seconds(120);
    m_core = startCore(m_config);
    QVERIFY(m_core);
    const HttpResult result = extract(QStringLiteral("num=1"));
    QCOMPARE(result.status, 502);
    // The exact text matters: a timeout or a broken connection could also fail the call, but only
    // the size limit names this number.
    QCOMPARE(result.body, QStringLiteral("no lines from the service: the answer passes %1 bytes\n")
                              .arg(LineSource::kMaxReplyBytes)
                              .toUtf8());
    // The core let go: the service sees its one connection go.
    QCOMPARE(service.accepted(), 1);
    QTRY_COMPARE(service.ended(), 1);
    QVERIFY(!m_udp->hasPendingDatagrams());
}

void TstCoreExtraction::freeLinks()
{
    const int first = m_config.startPort;
    // The stub has two lines, so first and first + 1 are bound and first + 2 stays empty.
    QCOMPARE(extract(QStringLiteral("num=3&port=%1").arg(first)).status, 200);
    QVERIFY(accepts(quint16(first)) && accepts(quint16(first + 1)));
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(m_config.apiPort);
    // The list mixes a bound port with the empty first + 2, which must not keep the bound one from
    // being freed.
    HttpResult freed = get(base + QStringLiteral("/api/free_port?port=%1,%2").arg(first).arg(first + 2));
    QCOMPARE(freed.status, 200);
    QVERIFY(!accepts(quint16(first)));
    QVERIFY(accepts(quint16(first + 1)));
    QVERIFY(get(base + QStringLiteral("/api/free_port?port=abc")).body.contains("\"code\":1"));
    freed = get(base + QStringLiteral("/api/free_all_port"));
    QVERIFY(freed.body.contains("\"code\":0"));
    QVERIFY(!accepts(quint16(first + 1)));
}

void TstCoreExtraction::reportsSplitToFitDatagrams()
{
    std::vector<ordered_json> records;
    // Addresses repeat every 250 records, but the server ports run from 1000 to 1999, so each
    // record is distinct.
    for (int i = 0; i < 1000; ++i)
        records.push_back(line("203.0.113." + std::to_string(i % 250), QStringLiteral("10.0.0.1:%1").arg(1000 + i)));
    std::size_t total = 0;
    for (const QByteArray &datagram : Extraction::reports(records)) {
        // An IPv4 UDP datagram holds at most 65507 bytes of payload, so this bound leaves some
        // room.
        QVERIFY(datagram.size() <= 60000);
        // Parsing throws on bad JSON here, so every datagram must be a complete document and no
        // record may be split across two.
        total += ordered_json::parse(datagram.toStdString())["data"].size();
    }
    QCOMPARE(total, records.size());
}

QEV_TEST_MAIN(TstCoreExtraction)
#include "tst_core_extraction.moc"
