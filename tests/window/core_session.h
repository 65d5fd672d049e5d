#pragma once

#include "core_fixture.h"
#include "window_fixture.h"

#include "common/config.h"
#include "pages/home/controller/home_controller.h"
#include "plugin/s5_proxy_plugin.h"
#include "store/local_storage.h"

#include <QCoroTask>
#include <QTest>

namespace qev::test {

// The started window signed in with the proxy core running in process on
// a port range of this run (its local address loopback), a microsocks exit
// that the fake's lines lead to, and an HTTP target to fetch through a
// bound port (WindowFixture::startCore).  stop() stops the core, signs out
// and gives the window its start-up local address and port table back.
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
        if (!coretest::accepts(exit.port()) || target.port() == 0)
            return false;
        fake.setExit(QStringLiteral("127.0.0.1"), exit.port());
        begin = qev::test::freePorts(m_ports);
        if (begin == 0)
            return false;
        if (!m_app.startCore(begin, m_ports))
            return false;
        m_running = true;
        return true;
    }

    void stop()
    {
        if (!m_running)
            return;
        m_running = false;
        (void)m_app.stopCore();
        HomePageController *c = m_app.controller();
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
