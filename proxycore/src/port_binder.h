#pragma once

#include "core_config.h"
#include "server_address.h"

#include <QString>

#include <vector>

class RelayEngine;

// Binds local ports to exits in the relay, with the account's login and on
// the core's addresses.  Shared by the control endpoints and the extraction
// link.
class PortBinder
{
public:
    PortBinder(const CoreConfig &config, RelayEngine &engine) : m_config(config), m_engine(engine) {}

    // Empty on success, else the reason.
    QString bind(qint64 port, const ServerAddress &exit);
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
};
