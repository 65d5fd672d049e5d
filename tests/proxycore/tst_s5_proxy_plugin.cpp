// The client-side starter: the core runs in this process with the fixed
// control and report ports, stops on close and before the application
// quits, and ends a check there that the window gave up.
#include "core_fixture.h"
#include "form_fields.h"
#include "my_app.h"
#include "plain_exit.h"
#include "plugin/s5_proxy_plugin.h"
#include "raw_peers.h"
#include "test_env.h"

#include <QSettings>

#include <memory>
#include <optional>

using namespace coretest;

namespace {
// Lets the event loop run until the starter's work is done.
template <typename T>
QFuture<T> finished(QFuture<T> future)
{
    for (int i = 0; i < 2000 && !future.isFinished(); ++i)
        QTest::qWait(5);
    return future;
}

using CallAnswer = S5ProxyPlugin::CallAnswer;
// The answer of a call, once it has come; it may come after the test.
std::shared_ptr<std::optional<CallAnswer>> answerOf(QCoro::Task<CallAnswer> call)
{
    auto answer = std::make_shared<std::optional<CallAnswer>>();
    call.then([answer](const CallAnswer &a) { answer->emplace(a); });
    return answer;
}
} // namespace

class TstS5ProxyPlugin : public QObject
{
    Q_OBJECT

private slots:
    void startAndClose();
    void stopsBeforeQuit();
    void aCheckTheWindowGaveUpEndsInTheCore();
    void cleanup() { finished(S5ProxyPlugin::instance().closeProxy()); }

private:
    S5ProxyPlugin::StartArgs args(int startPort) const
    {
        return {.effectiveTime = 60, .innerIp = QStringLiteral("127.0.0.1"), .password = QStringLiteral("secret"),
                .portNum = 2, .startPort = startPort, .userBalanceIpT = 3, .username = QStringLiteral("alice"),
                .uuid = QStringLiteral("device-1")};
    }
    quint16 useFreeControlPort()
    {
        const quint16 port = qev::test::freePort();
        QSettings().setValue(QStringLiteral("Core/ApiPort"), port);
        QSettings().setValue(QStringLiteral("Core/UdpPort"), qev::test::freeUdpPort());
        QSettings().setValue(QStringLiteral("Service/ResourceApi"), QStringLiteral("http://127.0.0.1:9"));
        return port;
    }
};

void TstS5ProxyPlugin::startAndClose()
{
    const quint16 apiPort = useFreeControlPort();
    const CoreConfig c = S5ProxyPlugin::configFor(args(40000));
    QCOMPARE(c.apiPort, apiPort);
    QCOMPARE(c.resourceApiBase, QStringLiteral("http://127.0.0.1:9"));
    QCOMPARE(c.username, QStringLiteral("alice"));
    QCOMPARE(c.endPort(), 40001);

    S5ProxyPlugin &plugin = S5ProxyPlugin::instance();
    const CoreConfig ports = config(2);
    QVERIFY(finished(plugin.startProxy(args(ports.startPort))).result());
    QVERIFY(plugin.isRunning());
    QVERIFY(get(QStringLiteral("http://127.0.0.1:%1/api/free_all_port").arg(apiPort)).body.contains("\"code\":0"));
    finished(plugin.closeProxy());
    QVERIFY(!plugin.isRunning());
    QVERIFY(!accepts(apiPort));
    finished(plugin.closeProxy()); // closing a stopped core does nothing
}

void TstS5ProxyPlugin::stopsBeforeQuit()
{
    const quint16 apiPort = useFreeControlPort();
    S5ProxyPlugin &plugin = S5ProxyPlugin::instance();
    QVERIFY(finished(plugin.startProxy(args(config(2).startPort))).result());
    QVERIFY(accepts(apiPort));
    MyApp::runShutdownHooks();
    QVERIFY(!plugin.isRunning());
    QVERIFY(!accepts(apiPort));
}

void TstS5ProxyPlugin::aCheckTheWindowGaveUpEndsInTheCore()
{
    // The target answers well within the core's own time for a check, but
    // long after the window gives up: only the window's giving up can end
    // the check before that answer.
    const auto coreLimit = std::chrono::milliseconds(S5ProxyPlugin::configFor({}).requestTimeout);
    const int lateMs = int(coreLimit.count()) / 2;
    const int windowMs = lateMs / 3;
    // An exit that takes the core's greeting, login and request sent at
    // once: microsocks drops what comes before its turn, and the core tries
    // it again step by step only after a pause longer than the window waits.
    PlainExit exit("alice", "secret");
    rawpeer::SlowTarget target(qev::test::freePort(), rawpeer::SlowTarget::Late, lateMs);
    QVERIFY(target.port());
    useFreeControlPort();
    S5ProxyPlugin &plugin = S5ProxyPlugin::instance();
    const int port = config(2).startPort;
    QVERIFY(finished(plugin.startProxy(args(port))).result());
    const auto bound = answerOf(plugin.call(
        QStringLiteral("/api/set_port_session"),
        FormFields::encode({{QStringLiteral("port"), QString::number(port)}, {QStringLiteral("server"), exit.server()}}),
        qev::test::scaled(10000)));
    QTRY_VERIFY(bound->has_value());
    QCOMPARE((*bound)->end, CallAnswer::End::Answered);
    QVERIFY(accepts(quint16(port)));

    const auto checked = answerOf(plugin.call(
        QStringLiteral("/api/check_port_status"),
        FormFields::encode({{QStringLiteral("check_url"), QStringLiteral("http://127.0.0.1:%1/").arg(target.port())},
                            {QStringLiteral("port"), QString::number(port)}}),
        windowMs));
    QTRY_COMPARE(target.accepted(), 1);
    QTRY_VERIFY(checked->has_value());
    QCOMPARE((*checked)->end, CallAnswer::End::TimedOut);
    // The check ends in the core: the target sees its connection go before
    // it could answer, rather than answering later into a check that goes on.
    QTRY_COMPARE_WITH_TIMEOUT(target.open(), 0, lateMs + 5000);
    QCOMPARE(target.leftUnanswered(), 1);
    QCOMPARE(target.accepted(), 1);
}

QEV_TEST_MAIN(TstS5ProxyPlugin)
#include "tst_s5_proxy_plugin.moc"
