#pragma once

#include "exit_endpoint.h"

#include <asio.hpp>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

class RelayEngine;
class RelaySession;

// One bound local port: its listeners (one per address), the exit that new
// connections go to, and the connections it accepted.  Lives on the relay
// thread.
class RelayPort : public std::enable_shared_from_this<RelayPort>
{
public:
    RelayPort(RelayEngine &engine, std::uint16_t port, ExitEndpoint exit);
    ~RelayPort();

    // Opens the listeners; empty on success, else the reason (nothing stays open).
    std::string listen(const std::vector<std::string> &addresses);
    void setExit(ExitEndpoint exit) { m_exit = std::make_shared<const ExitEndpoint>(std::move(exit)); }
    const ExitEndpoint &exit() const { return *m_exit; }
    // Closes the listeners and every connection.
    void close();
    // Closes connections that moved no byte since `before`.
    void closeIdle(std::chrono::steady_clock::time_point before);
    std::size_t connectionCount() const { return m_sessions.size(); }

    void forget(RelaySession *session) { m_sessions.erase(session); }

private:
    struct Listener
    {
        explicit Listener(asio::io_context &io) : acceptor(io), retry(io) {}
        asio::ip::tcp::acceptor acceptor;
        asio::steady_timer retry;
    };
    void accept(Listener &listener);

    RelayEngine &m_engine;
    std::uint16_t m_port;
    std::shared_ptr<const ExitEndpoint> m_exit;
    std::vector<std::unique_ptr<Listener>> m_listeners;
    std::unordered_set<RelaySession *> m_sessions;
    bool m_closed = false;
};
