#pragma once

#include "chunk_buffer.h"
#include "exit_endpoint.h"

#include <asio.hpp>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

class RelayPort;

// The data plane: one Asio thread that owns every bound port, its listeners
// and its connections.  The public calls may come from any other thread;
// each runs on the relay thread and returns when it has taken effect there.
class RelayEngine
{
public:
    struct Options
    {
        std::chrono::seconds idleTimeout{300};
        std::chrono::seconds handshakeTimeout{15};
        bool exitPipelining = true;
    };

    explicit RelayEngine(Options options);
    ~RelayEngine();
    RelayEngine(const RelayEngine &) = delete;
    RelayEngine &operator=(const RelayEngine &) = delete;

    // Listens on `port` at each address (a SOCKS5 server without login) and
    // sends every new connection to `exit`.  A port that is bound already
    // keeps its listeners and its open connections; only new connections go
    // to the new exit.  Empty on success, else the reason.
    std::string bind(std::uint16_t port, const std::vector<std::string> &addresses,
                     const ExitEndpoint &exit);
    // Closes the port's listeners and its connections.  Returns once the
    // listeners are closed; releasing a free port does nothing.
    void release(std::uint16_t port);
    void releaseAll();

    std::optional<ExitEndpoint> exitOf(std::uint16_t port);
    std::vector<std::uint16_t> boundPorts();
    std::size_t connectionCount();

    // For the relay thread's own objects.
    asio::io_context &io() { return m_io; }
    const Options &options() const { return m_options; }
    ChunkPool &chunkPool() { return m_chunks; }
    bool pipeliningAllowed(const std::string &exitAddress) const;
    void forbidPipelining(const std::string &exitAddress) { m_noPipelining.insert(exitAddress); }

private:
    template <typename F>
    auto onRelayThread(F &&work) -> decltype(work());
    void sweepIdle();

    Options m_options;
    ChunkPool m_chunks; // outlives the connections, which hand their pipes back
    asio::io_context m_io;
    asio::executor_work_guard<asio::io_context::executor_type> m_work;
    asio::steady_timer m_sweep;
    std::map<std::uint16_t, std::shared_ptr<RelayPort>> m_ports;
    std::set<std::string> m_noPipelining;
    std::thread m_thread;
};
