#pragma once

#include "core_fixture.h"
#include "window_fixture.h"

#include "common/config.h"
#include "pages/home/controller/home_controller.h"
#include "plugin/s5_proxy_plugin.h"
#include "utils/local_storage.h"

#include <QCoroTask>
#include <QTest>

namespace qev::test {

// The started window signed in with the proxy core running in process on
// a port range of this run (its local address loopback), a microsocks exit
// that the fake's lines lead to, and an HTTP target to fetch through a
// bound port.  stop() stops the core and gives the window its start-up
// local address back.
class CoreSession
{
public:
    CoreSession(WindowFixture &app, int ports)
        : m_app(app), m_ports(ports), exit(app.service().username(), app.service().password())
    {
    }
    ~CoreSession() { stop(); }

    // False when a peer or the core did not start.
    bool start()
    {
        FakeService &fake = m_app.service();
        HomePageController *c = m_app.controller();
        if (!coretest::accepts(exit.port()) || target.port() == 0)
            return false;
        fake.setExit(QStringLiteral("127.0.0.1"), exit.port());
        begin = coretest::freeRange(m_ports);
        if (begin == 0)
            return false;
        config::saveLoginModel(fake.accountLogin());
        config::saveIsLogin(true);
        config::saveBeginPort(QString::number(begin));
        config::savePortNum(QString::number(m_ports));
        c->portForwardList()->reset(local_storage::updateBeginPortAndEndPort(begin, begin + m_ports - 1));
        m_app.showSignedIn(fake.username(), fake.username());
        // The core listens on the local address: loopback here.
        c->setLocalAddress(QStringLiteral("127.0.0.1"));
        bool started = false;
        c->startProxyTask().then([&] { started = true; });
        if (!QTest::qWaitFor([&] { return started; }, 15000) || !c->proxyStarted)
            return false;
        m_running = true;
        // The saved ports are bound again after the start.
        QTest::qWait(HomePageController::kRebindDelayMs + 300);
        return true;
    }

    void stop()
    {
        if (!m_running)
            return;
        m_running = false;
        HomePageController *c = m_app.controller();
        bool closed = false;
        c->closeProxy().then([&] { closed = true; });
        (void)QTest::qWaitFor([&] { return closed; }, 15000);
        S5ProxyPlugin::instance().closeProxy().waitForFinished();
        c->setLocalAddress(c->startupLocalAddress);
        c->portForwardList()->reset(local_storage::updateBeginPortAndEndPort(begin, begin + m_ports - 1));
    }

private:
    WindowFixture &m_app;
    int m_ports;
    bool m_running = false;

public:
    coretest::Microsocks exit;
    coretest::HttpTarget target;
    quint16 begin = 0;
};

} // namespace qev::test
