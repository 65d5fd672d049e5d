#include "port_binder.h"

#include "address_guard.h"
#include "core_log.h"
#include "relay_engine.h"

#include <QHostAddress>

std::vector<std::string> PortBinder::listenAddresses() const
{
    const QString serve = m_config.serveAddress();
    std::vector<std::string> addresses{serve.toStdString()};
    const QHostAddress address(serve);
    // Programs on this machine reach the port on loopback too; an "any"
    // address covers loopback already.
    if (AddressGuard::alsoOnLocalHost(address))
        addresses.push_back("127.0.0.1");
    return addresses;
}

QString PortBinder::bind(qint64 port, const ServerAddress &exit)
{
    if (port < 1 || port > 65535)
        return QStringLiteral("bad port");
    if (port == m_config.apiPort)
        return QStringLiteral("port is the control port");
    // Only the range in force opens new ports; a port bound before the
    // range moved keeps taking new exits until it is released, and so does
    // one its starter keeps from an earlier run.
    if (!m_config.inStartedRange(port) && !isBound(quint16(port)) && !m_kept.contains(quint16(port)))
        return m_config.rangeRefusal();
    ExitEndpoint endpoint{exit.host.toStdString(), exit.port, m_config.username.toStdString(),
                          m_config.password.toStdString()};
    const std::string error = m_engine.bind(quint16(port), listenAddresses(), endpoint);
    if (!error.empty()) {
        qCWarning(lcCore) << "bind" << port << "failed:" << error.c_str();
        return QString::fromStdString(error);
    }
    qCInfo(lcCore) << "port" << port << "->" << endpoint.address().c_str();
    return {};
}

void PortBinder::renewLogin()
{
    for (const std::uint16_t port : m_engine.boundPorts()) {
        std::optional<ExitEndpoint> exit = m_engine.exitOf(port);
        if (!exit)
            continue;
        exit->user = m_config.username.toStdString();
        exit->password = m_config.password.toStdString();
        m_engine.bind(port, listenAddresses(), *exit);
    }
}

void PortBinder::release(quint16 port)
{
    m_engine.release(port);
    m_kept.remove(port);
    qCInfo(lcCore) << "port" << port << "released";
}

void PortBinder::releaseAll()
{
    m_engine.releaseAll();
    m_kept.clear();
    qCInfo(lcCore) << "all ports released";
}

bool PortBinder::isBound(quint16 port) { return m_engine.exitOf(port).has_value(); }

QString PortBinder::publicAddress(quint16 port) const
{
    const QHostAddress address(m_config.serveAddress());
    const QString host = AddressGuard::isAnyAddress(address) ? QStringLiteral("127.0.0.1")
                             : m_config.serveAddress();
    return host + u':' + QString::number(port);
}
