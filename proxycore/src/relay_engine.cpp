#include "relay_engine.h"

#include "relay_port.h"

#include <csignal>
#include <future>
#include <type_traits>

#ifdef __linux__
#include <pthread.h>
#endif

RelayEngine::RelayEngine(Options options)
    : m_options(options), m_work(asio::make_work_guard(m_io)), m_sweep(m_io)
{
    // A peer that goes away mid-write must give an error, not end the process.
    std::signal(SIGPIPE, SIG_IGN);
    m_thread = std::thread([this] {
#ifdef __linux__
        pthread_setname_np(pthread_self(), "qev-relay");
#endif
        m_io.run();
    });
    onRelayThread([this] { sweepIdle(); });
}

RelayEngine::~RelayEngine()
{
    releaseAll();
    onRelayThread([this] { m_sweep.cancel(); });
    // The closed connections finish their cancelled waits, and then the
    // relay thread runs out of work and ends.
    m_work.reset();
    m_thread.join();
}

template <typename F>
auto RelayEngine::onRelayThread(F &&work) -> decltype(work())
{
    using Result = decltype(work());
    if (m_io.get_executor().running_in_this_thread())
        return work();
    auto promise = std::make_shared<std::promise<Result>>();
    auto future = promise->get_future();
    asio::post(m_io, [promise, &work] {
        if constexpr (std::is_void_v<Result>) {
            work();
            promise->set_value();
        } else {
            promise->set_value(work());
        }
    });
    return future.get();
}

std::string RelayEngine::bind(std::uint16_t port, const std::vector<std::string> &addresses,
                              const ExitEndpoint &exit)
{
    return onRelayThread([&]() -> std::string {
        if (auto it = m_ports.find(port); it != m_ports.end()) {
            it->second->setExit(exit);
            return {};
        }
        auto relayPort = std::make_shared<RelayPort>(*this, port, exit);
        std::string error = relayPort->listen(addresses);
        if (error.empty())
            m_ports.emplace(port, std::move(relayPort));
        return error;
    });
}

void RelayEngine::release(std::uint16_t port)
{
    onRelayThread([&] {
        if (auto it = m_ports.find(port); it != m_ports.end()) {
            it->second->close();
            m_ports.erase(it);
        }
    });
}

void RelayEngine::releaseAll()
{
    onRelayThread([&] {
        for (auto &[port, relayPort] : m_ports)
            relayPort->close();
        m_ports.clear();
    });
}

std::optional<ExitEndpoint> RelayEngine::exitOf(std::uint16_t port)
{
    return onRelayThread([&]() -> std::optional<ExitEndpoint> {
        auto it = m_ports.find(port);
        if (it == m_ports.end())
            return std::nullopt;
        return it->second->exit();
    });
}

std::vector<std::uint16_t> RelayEngine::boundPorts()
{
    return onRelayThread([&] {
        std::vector<std::uint16_t> ports;
        for (const auto &entry : m_ports)
            ports.push_back(entry.first);
        return ports;
    });
}

std::size_t RelayEngine::connectionCount()
{
    return onRelayThread([&] {
        std::size_t count = 0;
        for (const auto &entry : m_ports)
            count += entry.second->connectionCount();
        return count;
    });
}

bool RelayEngine::pipeliningAllowed(const std::string &exitAddress) const
{
    return m_noPipelining.count(exitAddress) == 0;
}

void RelayEngine::sweepIdle()
{
    const auto now = std::chrono::steady_clock::now();
    for (auto &entry : m_ports)
        entry.second->closeIdle(now - m_options.idleTimeout);
    const auto period = std::max<std::chrono::steady_clock::duration>(
        std::chrono::seconds(1), m_options.idleTimeout / 4);
    m_sweep.expires_after(period);
    m_sweep.async_wait([this](const asio::error_code &ec) {
        if (!ec)
            sweepIdle();
    });
}
