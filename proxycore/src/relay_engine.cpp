/*
 * Spreads relayed connections over several reactors, each an Asio context with one thread. Ports
 * are bound, changed and closed on the port thread; adopt() gives an accepted connection to the
 * least loaded reactor, whose thread then owns the session and its place in `sessions`. Releasing
 * a port closes it first and its sessions after, so that no new one slips in between. What several
 * threads share (faults, pipelining, log spells) has a lock for each, and the load counters are
 * atomic.
 */
#include "relay_engine.h"

#include "core_log.h"
#include "relay_port.h"
#include "relay_session.h"

#include <algorithm>
#include <csignal>
#include <unistd.h>

#ifdef __linux__
#include <pthread.h>
#endif

namespace {
// Reactors when the options leave it open: half the cores, at least two (so
// that one busy stream never holds up the others), at most four (a desktop
// relay rarely carries more parallel bulk streams than that).
unsigned defaultThreads()
{
    const unsigned cores = std::thread::hardware_concurrency();
    // 6 cores give 3 and 16 give 4; an unknown count, reported as 0, gives 2.
    return std::clamp(cores / 2, 2u, 4u);
}

// A program's end as one key whatever the listener: a listener on "::"
// takes IPv4 connections as IPv4-mapped IPv6 ones, where the program (the
// port check) knows its end as IPv4.
asio::ip::tcp::endpoint oneForm(const asio::ip::tcp::endpoint &program)
{
    const asio::ip::address address = program.address();
    if (address.is_v6() && address.to_v6().is_v4_mapped())
        return {asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6()), program.port()};
    return program;
}
} // namespace

RelayEngine::Reactor::Reactor(RelayEngine &engine, unsigned index)
    : m_engine(engine), m_work(asio::make_work_guard(io)), m_sweep(io)
{
    // Started once the work guard exists: without work, io.run() would return at once and the
    // thread would end.
    m_thread = std::thread([this, index] {
#ifdef __linux__
        // Linux takes at most 15 characters for a thread name and refuses longer ones.
        const std::string name = index == 0 ? "qev-relay" : "qev-relay-" + std::to_string(index);
        pthread_setname_np(pthread_self(), name.c_str());
#else
        (void)index;
#endif
        io.run();
    });
    run([this] { sweepIdle(); });
}

void RelayEngine::Reactor::forget(RelaySession *session)
{
    // The load falls only if the session was still listed, so forgetting twice does not count
    // twice.
    if (sessions.erase(session) != 0)
        load.fetch_sub(1, std::memory_order_relaxed);
}

void RelayEngine::Reactor::sweepIdle()
{
    const auto before = std::chrono::steady_clock::now() - m_engine.options().idleTimeout;
    // Closing a session makes it forget itself; walk a copy.
    const std::vector<RelaySession *> copy(sessions.begin(), sessions.end());
    // Only relaying sessions are judged by idleness; one still in its handshake is left alone
    // here.
    for (RelaySession *session : copy)
        if (session->relaying() && session->lastActive() < before)
            session->close();
    // An idle time-out of 300 s is checked every 75 s, so a silent session ends after 300 to about
    // 375 s. The floor of 1 s keeps short time-outs from sweeping all the time.
    const auto period = std::max<std::chrono::steady_clock::duration>(
        std::chrono::seconds(1), m_engine.options().idleTimeout / 4);
    m_sweep.expires_after(period);
    m_sweep.async_wait([this](const asio::error_code &ec) {
        // A wait that had already expired when it was cancelled comes without an error, hence the
        // second test.
        if (!ec && !m_stopping)
            sweepIdle();
    });
}

RelayEngine::RelayEngine(Options options) : m_options(options)
{
    // A peer that goes away mid-write must give an error, not end the process.
    std::signal(SIGPIPE, SIG_IGN);
    const unsigned threads = m_options.threads > 0 ? m_options.threads : defaultThreads();
    m_reactors.reserve(threads);
    for (unsigned i = 0; i < threads; ++i)
        m_reactors.push_back(std::make_unique<Reactor>(*this, i));
    m_spellTimer = std::make_unique<asio::steady_timer>(io());
}

RelayEngine::~RelayEngine()
{
    releaseAll();
    onPortThread([&] {
        // Set under the lock, so that sayOncePerSpell() cannot arm the timer after this.
        const std::lock_guard lock(m_spellLock);
        m_stopping = true;
        m_spellTimer->cancel();
    });
    // The closed connections finish their cancelled waits, and then each
    // reactor runs out of work and ends.
    for (auto &reactor : m_reactors) {
        // Timers are not thread-safe, so each sweep is cancelled on its own reactor's thread.
        reactor->run([&] {
            reactor->m_stopping = true;
            reactor->m_sweep.cancel();
        });
        reactor->m_work.reset();
    }
    // Joined only after every reactor has lost its work guard, so they wind down side by side.
    for (auto &reactor : m_reactors)
        reactor->m_thread.join();
    // No thread is left that could run a handler of this timer.
    m_spellTimer.reset();
}

std::string RelayEngine::bind(std::uint16_t port, const std::vector<std::string> &addresses,
                              const ExitEndpoint &exit)
{
    return onPortThread([&]() -> std::string {
        // A port already bound only gets the new exit; `addresses` is not looked at again.
        if (auto it = m_ports.find(port); it != m_ports.end()) {
            it->second->setExit(exit);
            return {};
        }
        auto relayPort = std::make_shared<RelayPort>(*this, port, exit);
        std::string error = relayPort->listen(addresses);
        // A port that cannot listen is never entered, so a later bind() starts afresh.
        if (error.empty())
            m_ports.emplace(port, std::move(relayPort));
        return error;
    });
}

void RelayEngine::release(std::uint16_t port)
{
    // The ports end on the port thread; only their states come back.
    const auto closed = onPortThread([&] {
        std::vector<std::shared_ptr<const PortState>> states;
        if (auto it = m_ports.find(port); it != m_ports.end()) {
            it->second->close();
            // The shared state outlives the port and is how closeSessions() recognises its
            // sessions.
            states.push_back(it->second->state());
            m_ports.erase(it);
        }
        return states;
    });
    closeSessions(closed);
}

void RelayEngine::releaseAll()
{
    const auto closed = onPortThread([&] {
        std::vector<std::shared_ptr<const PortState>> states;
        for (auto &[number, relayPort] : m_ports) {
            relayPort->close();
            states.push_back(relayPort->state());
        }
        m_ports.clear();
        return states;
    });
    closeSessions(closed);
}

void RelayEngine::closeSessions(const std::vector<std::shared_ptr<const PortState>> &closed)
{
    if (closed.empty())
        return;
    // Bare pointers are enough for comparing: `closed` keeps the states alive meanwhile, so no
    // address can be reused.
    std::unordered_set<const PortState *> states;
    for (const auto &state : closed)
        states.insert(state.get());
    // A connection handed to a reactor before its port closed has started
    // there by now, since the hand-over was queued first; one that starts
    // later sees the port closed.
    for (auto &reactor : m_reactors) {
        reactor->run([&] {
            std::vector<RelaySession *> doomed;
            // Collected first, because closing a session takes it out of the set being walked.
            for (RelaySession *session : reactor->sessions)
                if (states.count(session->portState()) != 0)
                    doomed.push_back(session);
            for (RelaySession *session : doomed)
                session->close();
        });
    }
}

std::optional<ExitEndpoint> RelayEngine::exitOf(std::uint16_t port)
{
    return onPortThread([&]() -> std::optional<ExitEndpoint> {
        auto it = m_ports.find(port);
        if (it == m_ports.end())
            return std::nullopt;
        return it->second->exit();
    });
}

std::vector<std::uint16_t> RelayEngine::boundPorts()
{
    return onPortThread([&] {
        std::vector<std::uint16_t> ports;
        for (const auto &entry : m_ports)
            ports.push_back(entry.first);
        return ports;
    });
}

std::size_t RelayEngine::connectionCount()
{
    // The reactors are asked one after the other, so under traffic the sum is not a single
    // moment's count.
    std::size_t count = 0;
    for (auto &reactor : m_reactors)
        count += reactor->run([&] { return reactor->sessions.size(); });
    return count;
}

RelayEngine::Reactor &RelayEngine::leastBusy()
{
    // Ties go to the first reactor, which accepted the connection: a quiet
    // relay then carries it without a hand-over between threads.
    Reactor *best = m_reactors.front().get();
    std::size_t bestLoad = best->load.load(std::memory_order_relaxed);
    for (auto &reactor : m_reactors) {
        const std::size_t load = reactor->load.load(std::memory_order_relaxed);
        // Strictly less keeps ties with the earlier reactor: loads 2, 1, 1 choose the second, and
        // 1, 1, 1 the first.
        if (load < bestLoad) {
            best = reactor.get();
            bestLoad = load;
        }
    }
    return *best;
}

void RelayEngine::adopt(asio::ip::tcp::socket socket, std::shared_ptr<const PortState> port,
                        std::shared_ptr<const ExitEndpoint> exit)
{
    Reactor &reactor = leastBusy();
    // Counted before the session exists, so that the next connection already sees this load. Each
    // path below that ends without a session must take it back; otherwise forget() does.
    reactor.load.fetch_add(1, std::memory_order_relaxed);
    auto start = [this, &reactor, port = std::move(port), exit = std::move(exit)](asio::ip::tcp::socket local) {
        // The port may have closed since the accept; returning here closes the socket with
        // `local`.
        if (!port->open.load()) {
            reactor.load.fetch_sub(1, std::memory_order_relaxed);
            return;
        }
        auto session = std::make_shared<RelaySession>(*this, reactor, port, std::move(local), exit);
        // Listed before start(), so that a session ending right there finds itself to forget. The
        // set holds bare pointers and owns nothing.
        reactor.sessions.insert(session.get());
        session->start();
    };
    if (&reactor == m_reactors.front().get()) {
        start(std::move(socket));
        return;
    }
    // The descriptor moves to a socket of the other reactor's context.
    asio::error_code ec;
    // Read before release(), which leaves the socket without a descriptor to ask; assign() needs
    // the protocol later.
    const auto protocol = socket.local_endpoint(ec).protocol();
    const auto fd = ec ? -1 : socket.release(ec);
    if (ec) {
        reactor.load.fetch_sub(1, std::memory_order_relaxed);
        return;
    }
    asio::post(reactor.io, [&reactor, protocol, fd, start = std::move(start)]() mutable {
        asio::error_code ec;
        asio::ip::tcp::socket local(reactor.io);
        local.assign(protocol, fd, ec);
        // After release() no socket object owns the descriptor, so a failed assign() must close it
        // by hand.
        if (ec) {
            ::close(fd);
            reactor.load.fetch_sub(1, std::memory_order_relaxed);
            return;
        }
        start(std::move(local));
    });
}

bool RelayEngine::pipeliningAllowed(const std::string &exitAddress) const
{
    const std::lock_guard lock(m_pipeliningLock);
    return m_noPipelining.count(exitAddress) == 0;
}

void RelayEngine::forbidPipelining(const std::string &exitAddress)
{
    const std::lock_guard lock(m_pipeliningLock);
    m_noPipelining.insert(exitAddress);
}

void RelayEngine::watchFaults(const asio::ip::tcp::endpoint &program)
{
    const std::lock_guard lock(m_faultLock);
    // Makes the entry or empties an old one, so a reused port number does not inherit an earlier
    // fault.
    m_watchedFaults[oneForm(program)].reset();
}

std::optional<ExitFault> RelayEngine::takeFault(const asio::ip::tcp::endpoint &program)
{
    const std::lock_guard lock(m_faultLock);
    const auto watched = m_watchedFaults.find(oneForm(program));
    // An unwatched end and a watched one without a fault both give nullopt. Taking ends the watch.
    if (watched == m_watchedFaults.end())
        return std::nullopt;
    const std::optional<ExitFault> fault = watched->second;
    m_watchedFaults.erase(watched);
    return fault;
}

void RelayEngine::noteFault(const asio::ip::tcp::endpoint &program, ExitFault fault)
{
    const std::lock_guard lock(m_faultLock);
    // Only watched ends are noted, so ordinary connections do not fill the map; a later fault
    // replaces an earlier one.
    if (const auto watched = m_watchedFaults.find(oneForm(program)); watched != m_watchedFaults.end())
        watched->second = fault;
}

void RelayEngine::sayOncePerSpell(const std::string &line)
{
    bool arm = false;
    {
        const std::lock_guard lock(m_spellLock);
        if (!m_spells.note(line, SpellLog::Clock::now()))
            return;
        // Decided and marked under one lock, so of several threads logging at once only one arms
        // the timer.
        arm = !m_spellTimerArmed && !m_stopping;
        m_spellTimerArmed |= arm;
    }
    qCInfo(lcCore).noquote() << QString::fromStdString(line);
    // The timer is touched only on its own context, so tellSpells() is posted there even just to
    // set it.
    if (arm)
        asio::post(io(), [this] { tellSpells(); });
}

void RelayEngine::tellSpells()
{
    std::vector<std::string> lines;
    std::optional<SpellLog::Clock::time_point> next;
    {
        const std::lock_guard lock(m_spellLock);
        if (m_stopping)
            return;
        lines = m_spells.due(SpellLog::Clock::now());
        next = m_spells.nextEnd();
        // Cleared in the same locked step that finds no spell open, so a line noted right
        // afterwards arms the timer again.
        m_spellTimerArmed = next.has_value();
    }
    for (const std::string &line : lines)
        qCInfo(lcCore).noquote() << QString::fromStdString(line);
    if (!next)
        return;
    m_spellTimer->expires_at(*next);
    m_spellTimer->async_wait([this](const asio::error_code &ec) {
        if (!ec)
            tellSpells();
    });
}
