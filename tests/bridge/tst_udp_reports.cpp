// The listener of the proxy core's UDP reports, over real UDP sockets.
#include "test_env.h"

#include "common/config.h"
#include "common/macro.h"
#include "common/program_values.h"
#include "utils/event_bus.h"
#include "utils/feedback_overlay.h"
#include "utils/local_storage.h"
#include "utils/public_methods.h"
#include "utils/socket_udp_utils.h"

#include <QSettings>
#include <QSignalSpy>
#include <QUdpSocket>

using Json = nlohmann::ordered_json;

namespace {
Json record(const char *ip, std::optional<int> port)
{
    Json r = {{"bind_time", "1"}, {"server", "s-" + std::string(ip)}, {"sn", "sn-" + std::string(ip)},
              {"ip", ip},         {"country", "US"},                  {"state", "WA"},
              {"city", "Seattle"}, {"postal", "98101"}};
    if (port)
        r["port"] = *port;
    return r;
}

QByteArray report(const Json &data, const Json &code = 0)
{
    return QByteArray::fromStdString(Json{{"code", code}, {"data", data}}.dump());
}
} // namespace

class TstUdpReports : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void reportFillsBothListsAndFiresOnce();
    void reportsThatChangeNothing_data();
    void reportsThatChangeNothing();
    void samePortUnbindsTheOlderEntry();
    void listensOnLoopbackOnly();
    void longReportIsLoggedCut();
    void listeningTwiceKeepsOneSocketAndDoneIsSafe();
    void takenPortIsReported();

private:
    void send(const QByteArray &datagram);
    int m_events = 0;
    QObject m_listener;
};

void TstUdpReports::init()
{
    qev::test::clearSettings();
    QSettings().setValue(QLatin1String(Macro::kCoreUdpPortKey), qev::test::freeUdpPort());
    m_events = 0;
    eventBus().clear();
    eventBus().on<ApiHistoryListEvent>(&m_listener, [this](const ApiHistoryListEvent &) { ++m_events; });
    program_values::linkIpBilling = true;
}

void TstUdpReports::cleanup() { SocketUDPUtils::instance().onSocketDone(); }

void TstUdpReports::send(const QByteArray &datagram)
{
    QUdpSocket sender;
    QCOMPARE(sender.writeDatagram(datagram, QHostAddress::LocalHost, quint16(SocketUDPUtils::instance().port())),
             qint64(datagram.size()));
}

void TstUdpReports::reportFillsBothListsAndFiresOnce()
{
    SocketUDPUtils &udp = SocketUDPUtils::instance();
    udp.waitUDPMsg();
    QVERIFY(udp.isListening());
    QSignalSpy stored(&udp, &SocketUDPUtils::reportStored);
    send(report(Json::array({record("10.0.0.1", 40001), record("10.0.0.2", 40002)})));
    QTRY_COMPARE(stored.count(), 1);
    QTRY_COMPARE(m_events, 1);

    const auto history = local_storage::getApiHistoryList();
    QVERIFY(history && history->size() == 2);
    QCOMPARE(history->at(0).ip, QStringLiteral("10.0.0.2")); // the last record first
    QCOMPARE(history->at(1).ip, QStringLiteral("10.0.0.1"));
    const auto today = local_storage::getAPITodayList();
    QVERIFY(today && today->size() == 2);
    QCOMPARE(today->at(0).ip, QStringLiteral("10.0.0.2"));
    QCOMPARE(today->at(0).BindPort, std::optional<QString>("40002"));
    for (const auto *list : {&*history, &*today}) {
        for (const TodayListModel &entry : *list) {
            QVERIFY(entry.ping && entry.ping->toInt() >= 30 && entry.ping->toInt() <= 98);
            QCOMPARE(entry.status, std::optional<QString>("Online"));
            QCOMPARE(entry.bind_time, list->at(0).bind_time);
            QVERIFY(qAbs(entry.bind_time.toLongLong() - QDateTime::currentSecsSinceEpoch()) < 5);
        }
    }
    QCOMPARE(today->at(1).isBind, std::optional<bool>(true));
    QCOMPARE(today->at(1).isIPBind, std::optional<bool>(true));
}

void TstUdpReports::reportsThatChangeNothing_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::newRow("code as text") << report(Json::array({record("10.0.0.1", 1)}), "0");
    QTest::newRow("code 1") << report(Json::array({record("10.0.0.1", 1)}), 1);
    QTest::newRow("empty data") << report(Json::array());
    QTest::newRow("data not a list") << QByteArray(R"({"code":0,"data":{"ip":"x"}})");
    QTest::newRow("a record without ip") << report(Json::array({record("10.0.0.1", 1), Json{{"port", 3}}}));
    QTest::newRow("not json") << QByteArray("\xff\xfe garbage");
}

void TstUdpReports::reportsThatChangeNothing()
{
    QFETCH(QByteArray, datagram);
    SocketUDPUtils &udp = SocketUDPUtils::instance();
    udp.waitUDPMsg();
    send(datagram);
    send(report(Json::array({record("10.9.9.9", 40009)}))); // a good one after it still arrives
    QTRY_COMPARE(m_events, 1);
    const auto history = local_storage::getApiHistoryList();
    QVERIFY(history && history->size() == 1);
    QCOMPARE(history->at(0).ip, QStringLiteral("10.9.9.9"));
}

void TstUdpReports::samePortUnbindsTheOlderEntry()
{
    SocketUDPUtils &udp = SocketUDPUtils::instance();
    program_values::linkIpBilling = false;
    udp.handleReport(report(Json::array({record("10.0.0.1", 40001)})));
    udp.handleReport(report(Json::array({record("10.0.0.2", 40001), record("10.0.0.3", std::nullopt)})));
    const auto today = local_storage::getAPITodayList();
    QVERIFY(today && today->size() == 3);
    QCOMPARE(today->at(0).ip, QStringLiteral("10.0.0.3"));
    QCOMPARE(today->at(0).BindPort, std::optional<QString>(QString())); // no port: empty, not "null"
    QCOMPARE(today->at(1).BindPort, std::optional<QString>("40001"));
    QCOMPARE(today->at(1).isIPBind, std::optional<bool>(false));
    const TodayListModel &older = today->at(2);
    QCOMPARE(older.ip, QStringLiteral("10.0.0.1"));
    QCOMPARE(older.BindPort.value_or(QStringLiteral("?")), QString());
    QCOMPARE(older.port.value_or(-1), 0);
    QCOMPARE(older.isBind, std::optional<bool>(false));
}

void TstUdpReports::listensOnLoopbackOnly()
{
    SocketUDPUtils &udp = SocketUDPUtils::instance();
    udp.waitUDPMsg();
    QCOMPARE(udp.findChildren<QUdpSocket *>().size(), 1);
    QCOMPARE(udp.findChild<QUdpSocket *>()->localAddress(), QHostAddress(QHostAddress::LocalHost));

    // Another machine on the LAN reaches this one at its LAN address only.
    const std::optional<QString> lan = public_methods::getDeviceIP();
    QSignalSpy stored(&udp, &SocketUDPUtils::reportStored);
    if (lan) {
        QUdpSocket neighbour;
        neighbour.writeDatagram(report(Json::array({record("10.1.1.1", 40001)})), QHostAddress(*lan),
                                quint16(udp.port()));
    }
    send(report(Json::array({record("10.2.2.2", 40002)})));
    QTRY_VERIFY(!stored.isEmpty());
    QTest::qWait(100); // a datagram to the LAN address would have come by now
    QCOMPARE(stored.count(), 1);
    const auto history = local_storage::getApiHistoryList();
    QVERIFY(history && history->size() == 1);
    QCOMPARE(history->at(0).ip, QStringLiteral("10.2.2.2"));
    if (!lan)
        QSKIP("this machine has no LAN address to send to");
}

void TstUdpReports::longReportIsLoggedCut()
{
    Json records = Json::array();
    for (int i = 0; i < 100; ++i)
        records.push_back(record(("10.3.0." + std::to_string(i)).c_str(), 40000 + i));
    const QByteArray datagram = report(records);
    QVERIFY(datagram.size() > 10000);
    const qev::test::ConsoleLines console;
    SocketUDPUtils &udp = SocketUDPUtils::instance();
    udp.waitUDPMsg();
    QSignalSpy stored(&udp, &SocketUDPUtils::reportStored);
    send(datagram);
    QTRY_COMPARE(stored.count(), 1);
    QCOMPARE(local_storage::getApiHistoryList().value_or(QList<TodayListModel>()).size(), 100);
    QTRY_VERIFY(!console.containing(QStringLiteral("jsonDecode: ")).isEmpty());
    for (const QString &line : console.containing(QStringLiteral("jsonDecode: "))) {
        QVERIFY2(line.size() <= 400, qPrintable(QString::number(line.size())));
        QVERIFY(line.contains(uR"({"code":0,"data":[{"bind_time":"1")"));
    }
}

void TstUdpReports::listeningTwiceKeepsOneSocketAndDoneIsSafe()
{
    SocketUDPUtils &udp = SocketUDPUtils::instance();
    udp.onSocketDone(); // never started: nothing to close
    udp.waitUDPMsg();
    udp.waitUDPMsg();
    QVERIFY(udp.isListening());
    QCOMPARE(udp.findChildren<QUdpSocket *>().size(), 1);
    udp.onSocketDone();
    QVERIFY(!udp.isListening());
}

void TstUdpReports::takenPortIsReported()
{
    QUdpSocket holder;
    QVERIFY(holder.bind(QHostAddress::AnyIPv4, quint16(SocketUDPUtils::instance().port())));
    QSignalSpy toasts(&FeedbackOverlay::instance(), &FeedbackOverlay::displayed);
    SocketUDPUtils::instance().waitUDPMsg();
    QVERIFY(!SocketUDPUtils::instance().isListening());
    QCOMPARE(toasts.count(), 1);
    QCOMPARE(toasts.first().at(0).value<FeedbackOverlay::Kind>(), FeedbackOverlay::Error);
}

QEV_TEST_MAIN(TstUdpReports)
#include "tst_udp_reports.moc"
