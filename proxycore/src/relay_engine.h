#pragma once

#include "chunk_buffer.h"
#include "exit_endpoint.h"
#include "exit_fault.h"
#include "spell_log.h"

#include <asio.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <type_traits>
#include <unordered_set>
#include <vector>

class RelayPort;
class RelaySession;
struct PortState;

// The data plane: a small pool of reactor threads, each with its own Asio
// context and pipes.  The first one also owns every bound port and its
// listeners; each accepted connection goes to the reactor that carries the
// fewest connections and stays there.  The public calls may come from any
// thread but a reactor's; each returns when it has taken effect there.
class RelayEngine
{
public:
    struct Options
    {
        std::chrono::seconds idleTimeout{300};
        std::chrono::seconds handshakeTimeout{15};
        bool exitPipelining = true;
        // Reactor threads; 0 chooses from the machine's cores.
        unsigned threads = 0;
    };

    // One reactor thread: its context, its pool of pipes and the connections
    // it carries.  `sessions` and `pool` are touched on this thread only.
    class Reactor
    {
    public:
        Reactor(RelayEngine &engine, unsigned index);
        // The pool and the set outlive the context, whose last handlers may
        // hold connections that hand their pipes back and forget themselves.
        ChunkPool pool;
        std::unordered_set<RelaySession *> sessions;
        // Connections given to this reactor and not yet closed; read by the
        // first reactor when it spreads new connections.
        std::atomic<std::size_t> load{0};
        asio::io_context io;

        // Runs `work` on this reactor's thread and returns its result.
        template <typename F>
        auto run(F &&work) -> decltype(work());
        void forget(RelaySession *session);

    private:
        friend class RelayEngine;
        void sweepIdle();

        RelayEngine &m_engine;
        asio::executor_work_guard<asio::io_context::executor_type> m_work;
        asio::steady_timer m_sweep;
        // Set on this reactor's thread when the engine ends: a sweep whose
        // time was up before the cancel does not start another.
        bool m_stopping = false;
        std::thread m_thread;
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
    // Closes the port's listeners and its connections.  Returns once both
    // are closed; releasing a free port does nothing.
    void release(std::uint16_t port);
    void releaseAll();

    std::optional<ExitEndpoint> exitOf(std::uint16_t port);
    std::vector<std::uint16_t> boundPorts();
    std::size_t connectionCount();
    std::size_t reactorCount() const { return m_reactors.size(); }

    // For the relay's own objects.
    // The context of the first reactor, where the ports live.
    asio::io_context &io() { return m_reactors.front()->io; }
    const Options &options() const { return m_options; }
    // On the first reactor: hands a connection accepted on `port` to the
    // least busy reactor, which starts its session.
    void adopt(asio::ip::tcp::socket socket, std::shared_ptr<const PortState> port,
               std::shared_ptr<const ExitEndpoint> exit);
    bool pipeliningAllowed(const std::string &exitAddress) const;
    void forbidPipelining(const std::string &exitAddress);

    // Why the relay refused a connection, for a program of this process
    // that asks (the port check): from watchFaults() on, the connection
    // from `program` (the program's end of it) leaves the fault of its
    // exit here when its exit keeps it from going through; takeFault()
    // hands it over and ends the watch.  Any thread.
    void watchFaults(const asio::ip::tcp::endpoint &program);
    std::optional<ExitFault> takeFault(const asio::ip::tcp::endpoint &program);
    // For the sessions: the exit of the connection from `program` failed.
    void noteFault(const asio::ip::tcp::endpoint &program, ExitFault fault);
    // For the sessions: a console line that every connection of a port may
    // say alike (its exit refuses them), said once a spell (SpellLog), so
    // that no crowd of connections fills the log.  Any reactor's thread.
    void sayOncePerSpell(const std::string &line);

private:
    template <typename F>
    auto onPortThread(F &&work) -> decltype(work())
    {
        return m_reactors.front()->run(std::forward<F>(work));
    }
    // Closes, on every reactor, the connections of the ports in `closed`.
    void closeSessions(const std::vector<std::shared_ptr<const PortState>> &closed);
    Reactor &leastBusy();
    // On the first reactor: tells the counts of the spells that ended, and
    // waits for the next end.
    void tellSpells();

    Options m_options;
    // Fixed once constructed; the first reactor is the port thread.
    std::vector<std::unique_ptr<Reactor>> m_reactors;
    std::map<std::uint16_t, std::shared_ptr<RelayPort>> m_ports; // on the port thread
    mutable std::mutex m_pipeliningLock;
    std::set<std::string> m_noPipelining;
    std::mutex m_faultLock;
    std::map<asio::ip::tcp::endpoint, std::optional<ExitFault>> m_watchedFaults;
    std::mutex m_spellLock;
    SpellLog m_spells;
    bool m_spellTimerArmed = false; // under m_spellLock
    bool m_stopping = false;        // under m_spellLock
    // On the first reactor's context, which it must not outlive.
    std::unique_ptr<asio::steady_timer> m_spellTimer;
};

template <typename F>
auto RelayEngine::Reactor::run(F &&work) -> decltype(work())
{
    using Result = decltype(work());
    if (io.get_executor().running_in_this_thread())
        return work();
    auto promise = std::make_shared<std::promise<Result>>();
    auto future = promise->get_future();
    asio::post(io, [promise, &work] {
        if constexpr (std::is_void_v<Result>) {
            work();
            promise->set_value();
        } else {
            promise->set_value(work());
        }
    });
    return future.get();
}
