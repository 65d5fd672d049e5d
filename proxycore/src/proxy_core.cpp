/*
 * Brings up the relay engine, the control thread and the control server in that order and takes
 * them down in reverse, because the server uses the engine and lives on the thread. The core
 * counts as running while m_engine is set, so a failed start() has to reset it. Work on the server
 * crosses to its thread by blocking queued calls: their lambdas may capture locals by reference,
 * but a caller already on the control thread would wait for itself.
 */
#include "proxy_core.h"

#include "control_server.h"
#include "core_log.h"
#include "relay_engine.h"

#include <sys/resource.h>

ProxyCore::ProxyCore(CoreConfig config) : m_config(std::move(config))
{
    m_thread.setObjectName(QStringLiteral("qev-core-control"));
}

ProxyCore::~ProxyCore() { stop(); }

void ProxyCore::raiseFileLimit()
{
    rlimit limit{};
    // A soft limit of 1024 under a hard one of 4096 becomes 4096.
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

bool ProxyCore::start(QString *error)
{
    if (isRunning())
        return true;
    if (const QString problem = m_config.problem(); !problem.isEmpty()) {
        qCWarning(lcCore) << problem;
        if (error)
            *error = problem;
        return false;
    }
    m_engine = std::make_unique<RelayEngine>(RelayEngine::Options{
        m_config.idleTimeout, m_config.handshakeTimeout, m_config.exitPipelining});
    m_thread.start();
    bool listening = false;
    QString reason;
    // The server and everything it owns are made on the control thread, so
    // that their sockets belong to it.
    auto *anchor = new QObject;
    // A queued call runs on the thread of its context object, and there is no server yet to be
    // one.
    anchor->moveToThread(&m_thread);
    QMetaObject::invokeMethod(
        anchor,
        [&] {
            m_server = new ControlServer(m_config, *m_engine);
            listening = m_server->listen(&reason);
            anchor->deleteLater();
        },
        Qt::BlockingQueuedConnection);
    if (!listening) {
        qCWarning(lcCore) << reason;
        if (error)
            *error = reason;
        // The server exists even though it does not listen, so the whole stop() is needed; start()
        // may then be tried again.
        stop();
        return false;
    }
    m_door->open(m_server);
    qCInfo(lcCore) << "started: ports" << m_config.startPort << "to" << m_config.endPort() << "on"
                   << m_config.serveAddress();
    return true;
}

bool ProxyCore::reconfigure(const CoreConfig &next, QString *error)
{
    if (!isRunning()) {
        if (error)
            *error = QStringLiteral("the core is not running");
        return false;
    }
    // Checked as a copy, so that a refused change leaves m_config whole; fields not copied, such
    // as the time-outs, keep their values.
    CoreConfig changed = m_config;
    changed.username = next.username;
    changed.password = next.password;
    changed.uuid = next.uuid;
    changed.serviceHeaders = next.serviceHeaders;
    changed.servicePassword = next.servicePassword;
    changed.startPort = next.startPort;
    changed.portNum = next.portNum;
    changed.effectiveTime = next.effectiveTime;
    changed.userBalanceIpT = next.userBalanceIpT;
    changed.keptPorts = next.keptPorts;
    if (const QString problem = changed.problem(); !problem.isEmpty()) {
        if (error)
            *error = problem;
        return false;
    }
    // Compared here because the call below overwrites m_config and empties `changed`.
    const bool newLogin = changed.username != m_config.username || changed.password != m_config.password;
    // Everything of the core reads its config on the control thread.
    QMetaObject::invokeMethod(
        m_server,
        [&] {
            m_config = std::move(changed);
            m_server->keepPorts(m_config.keptPorts);
            if (newLogin)
                m_server->renewLogin();
        },
        Qt::BlockingQueuedConnection);
    qCInfo(lcCore) << "reconfigured: ports" << m_config.startPort << "to" << m_config.endPort();
    return true;
}

void ProxyCore::stop()
{
    if (!isRunning())
        return;
    if (m_server) {
        m_door->open(nullptr);
        // Deleted on the thread its sockets belong to, while that thread's event loop still runs.
        QMetaObject::invokeMethod(
            m_server, [this] { delete m_server; }, Qt::BlockingQueuedConnection);
        m_server = nullptr;
    }
    m_thread.quit();
    m_thread.wait();
    m_engine.reset();
    qCInfo(lcCore) << "stopped";
}
