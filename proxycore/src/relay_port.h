#pragma once

#include "exit_endpoint.h"

#include <asio.hpp>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class RelayEngine;

// What the connections of a port know of it: they belong to it until it is
// closed.
struct PortState
{
    explicit PortState(std::uint16_t number) : number(number) {}
    const std::uint16_t number;
    std::atomic<bool> open{true};
};

// One bound local port: its listeners (one per address) and the exit that
// new connections go to.  Lives on the engine's port thread; its accepted
// connections go to the engine's reactors.
class RelayPort : public std::enable_shared_from_this<RelayPort>
{
public:
    RelayPort(RelayEngine &engine, std::uint16_t port, ExitEndpoint exit);
    ~RelayPort();

    // Opens the listeners; empty on success, else the reason (nothing stays open).
    std::string listen(const std::vector<std::string> &addresses);
    void setExit(ExitEndpoint exit) { m_exit = std::make_shared<const ExitEndpoint>(std::move(exit)); }
    const ExitEndpoint &exit() const { return *m_exit; }
    const std::shared_ptr<PortState> &state() const { return m_state; }
    // Closes the listeners and marks the port closed; the engine closes its
    // connections.
    void close();

private:
    struct Listener
    {
        explicit Listener(asio::io_context &io) : acceptor(io), retry(io) {}
        asio::ip::tcp::acceptor acceptor;
        asio::steady_timer retry;
    };
    void accept(Listener &listener);

    RelayEngine &m_engine;
    std::shared_ptr<PortState> m_state;
    std::shared_ptr<const ExitEndpoint> m_exit;
    std::vector<std::unique_ptr<Listener>> m_listeners;
    bool m_closed = false;
};
