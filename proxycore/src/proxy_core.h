#pragma once

#include "core_config.h"
#include "own_door.h"

#include <QString>
#include <QThread>

#include <memory>

class ControlServer;
class RelayEngine;

// The local proxy core: the relay on its Asio thread and the control API on
// a Qt thread of its own, so that nothing of it runs on the caller's thread.
class ProxyCore
{
public:
    explicit ProxyCore(CoreConfig config);
    ~ProxyCore();
    ProxyCore(const ProxyCore &) = delete;
    ProxyCore &operator=(const ProxyCore &) = delete;

    // Starts both threads and opens the control port; false with the reason
    // when the config cannot run a core (CoreConfig::problem) or the port
    // cannot be opened (nothing keeps running then).
    bool start(QString *error);
    // Closes every port and the control API, then ends both threads.
    void stop();
    // Takes the account, its session, the port range, the kept ports and
    // the balances of `next` while running; the ports stay bound and their connections open
    // (bound ports take the new login for their new connections), and the
    // address and ports of the control API stay.  False with the reason
    // when `next` cannot run a core; nothing changes then.
    bool reconfigure(const CoreConfig &next, QString *error);
    bool isRunning() const { return m_engine != nullptr; }

    // Read it while no reconfigure runs: the control thread changes it.
    const CoreConfig &config() const { return m_config; }
    // The starter's own way into the control API (OwnDoor), open while the
    // core runs; the same door stays for the core's life, so a caller may
    // keep it past a stop (its calls are then answered with status 0).
    std::shared_ptr<OwnDoor> door() const { return m_door; }
    // The relay, for callers that inspect it (tests, the bench).
    RelayEngine *engine() const { return m_engine.get(); }

    // Raises this process's limit of open descriptors to its hard limit; a
    // relay needs two per connection.
    static void raiseFileLimit();

private:
    CoreConfig m_config;
    std::unique_ptr<RelayEngine> m_engine;
    QThread m_thread;
    ControlServer *m_server = nullptr;
    std::shared_ptr<OwnDoor> m_door = std::make_shared<OwnDoor>();
};
