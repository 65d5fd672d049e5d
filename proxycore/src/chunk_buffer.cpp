/*
 * Carries bytes between descriptors through storage that a buffer borrows from its pool. On Linux
 * that storage is a pipe and splice moves the bytes inside the kernel; elsewhere it is a heap
 * block used with recv and send. A fill borrows storage when there is none and raises the pending
 * count, a drain lowers it, and releaseIfEmpty or drop hands the storage back. A drain therefore
 * needs a fill before it.
 */
#include "chunk_buffer.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <sys/socket.h>
#include <unistd.h>

#ifdef __linux__

std::size_t ChunkPool::wantedCapacity()
{
    static const std::size_t wanted = [] {
        std::size_t largest = 0;
        std::ifstream("/proc/sys/fs/pipe-max-size") >> largest;
        // An unreadable file leaves 0 here.
        if (largest == 0)
            return kDefaultCapacity;
        // Without privilege the kernel refuses to grow a pipe past this limit.
        return std::min(kWantedCapacity, largest);
    }();
    return wanted;
}

ChunkPool::~ChunkPool()
{
    for (Storage &s : m_free) {
        ::close(s.readEnd);
        ::close(s.writeEnd);
    }
}

bool ChunkPool::take(Storage &out)
{
    if (!m_free.empty()) {
        out = m_free.back();
        m_free.pop_back();
        return true;
    }
    int fds[2];
    if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0)
        return false;
    out.readEnd = fds[0];
    out.writeEnd = fds[1];
    // A larger pipe takes more per splice(2): fewer calls and wake-ups per
    // byte.  Growing fails when the user's pipe allowance is used up; the
    // pipe then keeps the size the kernel gave it.
    const std::size_t wanted = wantedCapacity();
    if (wanted > kDefaultCapacity)
        ::fcntl(out.writeEnd, F_SETPIPE_SZ, int(wanted));
    const int size = ::fcntl(out.writeEnd, F_GETPIPE_SZ);
    // The kernel may round or refuse the request, so the granted size is recorded; room and fills
    // count against it.
    out.capacity = size > 0 ? std::size_t(size) : kDefaultCapacity;
    return true;
}

void ChunkPool::give(Storage &storage, bool dirty)
{
    if (storage.readEnd < 0)
        return;
    // Bytes left in a pipe would reach its next user, so a dirty one is closed instead of pooled.
    if (dirty || m_free.size() >= kMaxPooled) {
        ::close(storage.readEnd);
        ::close(storage.writeEnd);
    } else {
        m_free.push_back(storage);
    }
    storage = {};
}

bool ChunkBuffer::hasStorage() const { return m_storage.readEnd >= 0; }

std::size_t ChunkBuffer::room() const
{
    return hasStorage() ? m_storage.capacity - m_pending : ChunkPool::kDefaultCapacity;
}

ssize_t ChunkBuffer::fillFrom(int fd)
{
    if (!hasStorage() && !m_pool.take(m_storage))
        return -EMFILE;
    // Zero means end of input only if there was room: a full pipe asks for zero bytes and gets 0
    // too.
    const ssize_t n = ::splice(fd, nullptr, m_storage.writeEnd, nullptr,
                               m_storage.capacity - m_pending, SPLICE_F_MOVE | SPLICE_F_NONBLOCK);
    if (n < 0)
        return -errno;
    m_pending += std::size_t(n);
    return n;
}

ssize_t ChunkBuffer::drainTo(int fd)
{
    const ssize_t n = ::splice(m_storage.readEnd, nullptr, fd, nullptr, m_pending,
                               SPLICE_F_MOVE | SPLICE_F_NONBLOCK);
    if (n < 0)
        return -errno;
    m_pending -= std::size_t(n);
    return n;
}

#else

ChunkPool::~ChunkPool() = default;

// Heap blocks stay at the default size: they are memory of this process.
std::size_t ChunkPool::wantedCapacity() { return kDefaultCapacity; }

bool ChunkPool::take(Storage &out)
{
    if (!m_free.empty()) {
        out = std::move(m_free.back());
        m_free.pop_back();
        return true;
    }
    out.capacity = wantedCapacity();
    out.bytes.reset(new (std::nothrow) char[out.capacity]);
    return bool(out.bytes);
}

// The dirty flag does not matter for a heap block: a buffer with nothing pending fills from offset
// 0 and overwrites.
void ChunkPool::give(Storage &storage, bool)
{
    if (storage.bytes && m_free.size() < kMaxPooled)
        m_free.push_back(std::move(storage));
    storage.bytes.reset();
}

bool ChunkBuffer::hasStorage() const { return bool(m_storage.bytes); }

std::size_t ChunkBuffer::room() const
{
    if (!hasStorage())
        return ChunkPool::kDefaultCapacity;
    // Pending bytes are not moved to the front, so only the space behind them counts: capacity
    // 100, offset 40 and 30 pending leave 30.
    return m_pending == 0 ? m_storage.capacity : m_storage.capacity - m_offset - m_pending;
}

ssize_t ChunkBuffer::fillFrom(int fd)
{
    if (!hasStorage() && !m_pool.take(m_storage))
        return -ENOMEM;
    if (m_pending == 0)
        m_offset = 0;
    const std::size_t end = m_offset + m_pending;
    const ssize_t n = ::recv(fd, m_storage.bytes.get() + end, m_storage.capacity - end, 0);
    if (n < 0)
        return -errno;
    m_pending += std::size_t(n);
    return n;
}

ssize_t ChunkBuffer::drainTo(int fd)
{
    int flags = 0;
#ifdef MSG_NOSIGNAL
    // A closed peer then gives EPIPE instead of a signal that would by default end the process.
    flags = MSG_NOSIGNAL;
#endif
    const ssize_t n = ::send(fd, m_storage.bytes.get() + m_offset, m_pending, flags);
    if (n < 0)
        return -errno;
    m_offset += std::size_t(n);
    m_pending -= std::size_t(n);
    return n;
}

#endif

void ChunkBuffer::releaseIfEmpty()
{
    if (m_pending == 0 && hasStorage())
        m_pool.give(m_storage, false);
}

void ChunkBuffer::drop()
{
    // Unsent bytes mark the storage dirty, so the count is cleared only after this call.
    if (hasStorage())
        m_pool.give(m_storage, m_pending != 0);
    m_pending = 0;
}
