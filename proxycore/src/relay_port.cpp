/*
 * Opens the listening sockets of one local port and hands each accepted connection to the engine
 * with the port's shared state and current exit. listen() starts one accept loop per address, and
 * each completion starts the next accept. close() ends the loops by setting the flag that their
 * handlers check.
 */
#include "relay_port.h"

#include "relay_engine.h"

namespace {
// Pause before accepting again when descriptors or memory ran out.
constexpr auto kAcceptRetry = std::chrono::milliseconds(100);
} // namespace

std::string ExitEndpoint::address() const
{
    // An IPv6 literal gets brackets to keep its colons apart from the port's: ::1 and 1080 give
    // [::1]:1080.
    return host.find(':') != std::string::npos ? "[" + host + "]:" + std::to_string(port)
                                               : host + ":" + std::to_string(port);
}

RelayPort::RelayPort(RelayEngine &engine, std::uint16_t port, ExitEndpoint exit)
    : m_engine(engine), m_state(std::make_shared<PortState>(port)),
      m_exit(std::make_shared<const ExitEndpoint>(std::move(exit)))
{
}

RelayPort::~RelayPort() { close(); }

std::string RelayPort::listen(const std::vector<std::string> &addresses)
{
    for (const std::string &text : addresses) {
        asio::error_code ec;
        const asio::ip::address address = asio::ip::make_address(text, ec);
        if (ec)
            return "bad listen address " + text;
        auto listener = std::make_unique<Listener>(m_engine.io());
        const asio::ip::tcp::endpoint endpoint(address, m_state->number);
        asio::ip::tcp::acceptor &a = listener->acceptor;
        a.open(endpoint.protocol(), ec);
        if (!ec)
            a.set_option(asio::socket_base::reuse_address(true), ec);
        if (!ec)
            a.bind(endpoint, ec);
        if (!ec)
            a.listen(asio::socket_base::max_listen_connections, ec);
        // The failed listener is not in m_listeners yet, so its destructor closes it; close()
        // shuts the earlier ones and leaves this object closed for good.
        if (ec) {
            close();
            return "cannot listen on " + text + ":" + std::to_string(m_state->number) + ": " + ec.message();
        }
        m_listeners.push_back(std::move(listener));
    }
    // Accepting starts only when every address listens, so a failed listen() has handed over no
    // connection.
    for (auto &listener : m_listeners)
        accept(*listener);
    return {};
}

void RelayPort::accept(Listener &listener)
{
    // Holding `self` keeps the port, and with it `listener`, alive while an accept is pending.
    listener.acceptor.async_accept(
        [this, &listener, self = shared_from_this()](const asio::error_code &ec,
                                                      asio::ip::tcp::socket socket) {
            if (m_closed || ec == asio::error::operation_aborted)
                return;
            if (!ec) {
                // The exit is taken at this moment: after setExit() earlier connections keep the
                // old one.
                m_engine.adopt(std::move(socket), m_state, m_exit);
                accept(listener);
                return;
            }
            if (ec == asio::error::no_descriptors || ec == asio::error::no_buffer_space
                || ec == asio::error::no_memory) {
                // Out of descriptors: wait a little rather than spin on the
                // pending connection.
                listener.retry.expires_after(kAcceptRetry);
                // close() cancels this wait; m_closed also covers a timer that had already
                // expired.
                listener.retry.async_wait([this, &listener, self](const asio::error_code &wait) {
                    if (!wait && !m_closed)
                        accept(listener);
                });
                return;
            }
            accept(listener);
        });
}

void RelayPort::close()
{
    if (m_closed)
        return;
    m_closed = true;
    m_state->open = false;
    for (auto &listener : m_listeners) {
        asio::error_code ignored;
        listener->acceptor.close(ignored);
        listener->retry.cancel();
    }
}
