#pragma once

#include "core_config.h"
#include "server_address.h"

#include <QList>
#include <QSet>
#include <QString>

#include <vector>

class RelayEngine;

// Binds local ports to exits in the relay, with the account's login and on
// the core's addresses.  Shared by the control endpoints and the extraction
// link.
class PortBinder
{
public:
    PortBinder(const CoreConfig &config, RelayEngine &engine)
        : m_config(config), m_engine(engine), m_kept(config.keptPorts.cbegin(), config.keptPorts.cend())
    {
    }

    // Empty on success, else the reason.  A port outside the range in
    // force opens only while it is bound or kept.
    QString bind(qint64 port, const ServerAddress &exit);
    // The ports outside the range that may open again from now on
    // (CoreConfig::keptPorts); a release ends a port's allowance.
    void keep(const QList<quint16> &ports) { m_kept = QSet<quint16>(ports.cbegin(), ports.cend()); }
    // New connections of every bound port go to its exit with the
    // account's login as it stands now.
    void renewLogin();
    void release(quint16 port);
    void releaseAll();
    bool isBound(quint16 port);

    // Where a bound port can be reached from the LAN ("address:port").
    QString publicAddress(quint16 port) const;
    const CoreConfig &config() const { return m_config; }

private:
    std::vector<std::string> listenAddresses() const;

    const CoreConfig &m_config;
    RelayEngine &m_engine;
    QSet<quint16> m_kept;
};
