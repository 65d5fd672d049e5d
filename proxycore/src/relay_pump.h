#pragma once

#include "chunk_buffer.h"

#include <asio.hpp>

#include <memory>

// What a pump reports to the connection that owns it.
class PumpOwner
{
public:
    virtual ~PumpOwner() = default;
    // Bytes moved: the connection is not idle.
    virtual void pumpMoved() = 0;
    // The direction is finished: the source ended and everything was
    // written (clean), or a socket failed (not clean).
    virtual void pumpFinished(bool clean) = 0;
    // Keeps the owner alive while a wait is pending.
    virtual std::shared_ptr<PumpOwner> keepAlive() = 0;
};

// One direction of a relayed connection: bytes from `from` to `to` until
// `from` ends, then a half-close of `to`.  Each turn moves bytes until a
// socket would block (or a turn's budget is spent), then waits in the
// reactor.  Back-pressure: a direction never holds more than one buffer (a
// pipe, in the kernel, on Linux); while the buffer is full nothing more is
// read from `from`.
class RelayPump
{
public:
    using Socket = asio::ip::tcp::socket;

    RelayPump(Socket &from, Socket &to, ChunkPool &pool, PumpOwner &owner)
        : m_from(from), m_to(to), m_buffer(pool), m_owner(owner)
    {
    }

    void start() { step(); }
    // Drops buffered bytes; the sockets are closed by the owner.
    void stop()
    {
        m_stopped = true;
        m_buffer.drop();
    }
    bool finished() const { return m_finished; }

private:
    void step();
    void waitFor(Socket &socket, Socket::wait_type type, std::size_t moved);
    void finish(bool clean);

    Socket &m_from;
    Socket &m_to;
    ChunkBuffer m_buffer;
    PumpOwner &m_owner;
    bool m_sourceEnded = false;
    bool m_finished = false;
    bool m_stopped = false;
};
