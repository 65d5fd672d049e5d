#include "relay_pump.h"

#include <cerrno>

namespace {
// Bytes one direction may move in one turn before it lets the other
// connections of its reactor run.
constexpr std::size_t kTurnBudget = 8 * 1024 * 1024;

bool wouldBlock(ssize_t n) { return n == -EAGAIN || n == -EWOULDBLOCK || n == -EINTR; }
} // namespace

void RelayPump::step()
{
    std::size_t moved = 0;
    while (!m_stopped) {
        // Take what the source has, as far as the buffer has room; -EAGAIN
        // means the source is dry, or (with bytes pending) that the pipe has
        // no free slot, and the bytes must go out first.
        bool sourceDry = false;
        if (!m_sourceEnded && m_buffer.room() > 0) {
            const ssize_t n = m_buffer.fillFrom(m_from.native_handle());
            if (n > 0) {
                moved += std::size_t(n);
            } else if (n == 0) {
                m_sourceEnded = true;
            } else if (wouldBlock(n)) {
                sourceDry = true;
            } else {
                return finish(false);
            }
        }
        if (m_buffer.pending() > 0) {
            const ssize_t n = m_buffer.drainTo(m_to.native_handle());
            if (n > 0) {
                moved += std::size_t(n);
            } else if (wouldBlock(n)) {
                // The sink is full: wait until it takes more.
                return waitFor(m_to, Socket::wait_write, moved);
            } else {
                return finish(false);
            }
        } else if (m_sourceEnded) {
            m_buffer.drop();
            asio::error_code ignored;
            m_to.shutdown(Socket::shutdown_send, ignored);
            return finish(true);
        } else if (sourceDry) {
            m_buffer.releaseIfEmpty();
            return waitFor(m_from, Socket::wait_read, moved);
        }
        if (moved >= kTurnBudget)
            break;
    }
    if (m_stopped)
        return;
    m_owner.pumpMoved();
    // Busy direction: yield to the other connections, then go on.
    asio::post(m_from.get_executor(), [this, keep = m_owner.keepAlive()] { step(); });
}

void RelayPump::waitFor(Socket &socket, Socket::wait_type type, std::size_t moved)
{
    if (moved > 0)
        m_owner.pumpMoved();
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
