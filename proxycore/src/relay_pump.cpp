#include "relay_pump.h"

#include <cerrno>

namespace {
// Rounds of reading and writing before the pump lets other connections run.
constexpr int kRoundsPerTurn = 16;
} // namespace

void RelayPump::step()
{
    for (int round = 0; round < kRoundsPerTurn; ++round) {
        if (m_stopped)
            return;
        if (m_buffer.pending() > 0) {
            const ssize_t n = m_buffer.drainTo(m_to.native_handle());
            if (n > 0) {
                m_owner.pumpMoved();
                continue;
            }
            if (n == -EAGAIN || n == -EINTR) {
                waitFor(m_to, Socket::wait_write);
                return;
            }
            finish(false);
            return;
        }
        if (m_sourceEnded) {
            m_buffer.drop();
            asio::error_code ignored;
            m_to.shutdown(Socket::shutdown_send, ignored);
            finish(true);
            return;
        }
        const ssize_t n = m_buffer.fillFrom(m_from.native_handle());
        if (n > 0) {
            m_owner.pumpMoved();
            continue;
        }
        if (n == 0) {
            m_sourceEnded = true;
            continue;
        }
        if (n == -EAGAIN || n == -EINTR) {
            m_buffer.releaseIfEmpty();
            waitFor(m_from, Socket::wait_read);
            return;
        }
        finish(false);
        return;
    }
    // Busy direction: yield to the other connections, then go on.
    asio::post(m_from.get_executor(), [this, keep = m_owner.keepAlive()] { step(); });
}

void RelayPump::waitFor(Socket &socket, Socket::wait_type type)
{
    socket.async_wait(type, [this, keep = m_owner.keepAlive()](const asio::error_code &ec) {
        if (m_stopped)
            return;
        if (ec) {
            finish(false);
            return;
        }
        step();
    });
}

void RelayPump::finish(bool clean)
{
    if (m_finished)
        return;
    m_finished = true;
    m_buffer.drop();
    m_owner.pumpFinished(clean);
}
