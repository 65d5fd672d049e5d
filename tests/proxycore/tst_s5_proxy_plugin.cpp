// The client-side starter: the core runs in this process with the fixed
// control and report ports, and stops on close and before the application
// quits.
#include "core_fixture.h"
#include "my_app.h"
#include "plugin/s5_proxy_plugin.h"
#include "test_env.h"

#include <QSettings>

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
} // namespace

class TstS5ProxyPlugin : public QObject
{
    Q_OBJECT

private slots:
    void startAndClose();
    void stopsBeforeQuit();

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

QEV_TEST_MAIN(TstS5ProxyPlugin)
#include "tst_s5_proxy_plugin.moc"
