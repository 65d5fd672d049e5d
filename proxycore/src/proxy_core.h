#pragma once

#include "core_config.h"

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
    // when it cannot be opened (nothing keeps running then).
    bool start(QString *error);
    // Closes every port and the control API, then ends both threads.
    void stop();
    bool isRunning() const { return m_engine != nullptr; }

    const CoreConfig &config() const { return m_config; }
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
};
