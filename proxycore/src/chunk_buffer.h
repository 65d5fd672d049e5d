#pragma once

#include <sys/types.h>

#include <cstddef>
#include <memory>
#include <vector>

// Storage for the bytes of one relay direction that have been read from one
// socket and not yet written to the other.  On Linux it is a pipe that
// splice(2) fills from a socket and drains into another, so the bytes never
// enter this process; elsewhere it is a heap block.  The storage is held only
// while bytes are in it: an idle connection holds none, and empty pipes go
// back to a pool.  A pool belongs to one reactor thread and is not shared.
class ChunkPool
{
public:
    ChunkPool() = default;
    ~ChunkPool();
    ChunkPool(const ChunkPool &) = delete;
    ChunkPool &operator=(const ChunkPool &) = delete;

#ifdef __linux__
    struct Storage
    {
        int readEnd = -1;
        int writeEnd = -1;
        std::size_t capacity = 0;
    };
#else
    struct Storage
    {
        std::unique_ptr<char[]> bytes;
        std::size_t capacity = 0;
    };
#endif
    // False when no storage can be had (descriptors or memory ran out).
    bool take(Storage &out);
    // Back to the pool; `dirty` storage still holds bytes and is destroyed.
    void give(Storage &storage, bool dirty);

    // What a new pipe is sized to, within the system's largest pipe size
    // (/proc/sys/fs/pipe-max-size); a pipe that cannot be grown (the user's
    // allowance of pipe memory is used up) keeps the size the kernel gave
    // it.  A quarter MiB takes a loopback stream in a few calls per MiB and
    // keeps a pool of idle pipes well inside the user's allowance.
    static constexpr std::size_t kWantedCapacity = 256 * 1024;
    static constexpr std::size_t kDefaultCapacity = 64 * 1024; // a pipe's default size
    // The size new pipes ask for: kWantedCapacity, or less when the system
    // allows less.
    static std::size_t wantedCapacity();

private:
    static constexpr std::size_t kMaxPooled = 32;
    std::vector<Storage> m_free;
};

class ChunkBuffer
{
public:
    explicit ChunkBuffer(ChunkPool &pool) : m_pool(pool) {}
    ~ChunkBuffer() { drop(); }
    ChunkBuffer(const ChunkBuffer &) = delete;
    ChunkBuffer &operator=(const ChunkBuffer &) = delete;

    std::size_t pending() const { return m_pending; }
    // Bytes that still fit: the default size while no storage is held.
    std::size_t room() const;
    // Reads from `fd` into the buffer.  Returns the bytes moved, 0 at the end
    // of the stream, or -errno (-EAGAIN when nothing is there yet, or when a
    // pipe has no free slot left).
    ssize_t fillFrom(int fd);
    // Writes buffered bytes to `fd`.  Returns the bytes moved or -errno.
    ssize_t drainTo(int fd);
    // Hands the storage back once the buffer is empty; call when waiting.
    void releaseIfEmpty();
    // Discards everything, also bytes still in flight.
    void drop();

private:
    bool hasStorage() const;

    ChunkPool &m_pool;
    ChunkPool::Storage m_storage;
    std::size_t m_pending = 0;
#ifndef __linux__
    std::size_t m_offset = 0;
#endif
};
