#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <atomic>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

// Blocking-socket peers for the tests that look at single TCP streams.
namespace rawpeer {

// A target that, per connection, either reads to the end of the stream and
// then answers "got:<bytes read>" and closes (Collect), does the same as a
// slow reader that stops reading for a while after every few MiB (Pausing),
// or just waits for the peer to close (Hold).
class Target
{
public:
    enum Mode { Collect, Pausing, Hold };
    // How much a Pausing target reads between its pauses, and how long it
    // pauses: long enough for the stream to fill every buffer on its way.
    static constexpr std::size_t kReadBetweenPauses = 4 * 1024 * 1024;
    static constexpr int kPauseMs = 300;
    explicit Target(Mode mode);
    ~Target();
    quint16 port() const { return m_port; }

private:
    int m_listener = -1;
    quint16 m_port = 0;
    std::thread m_acceptor;
};

// An HTTP server that is slow to answer every request it gets, in one of
// three ways: never (Silent), a head that announces a long body and then
// one byte of it a second (Trickle), or a whole short reply ("late") after
// `lateMs` (Late).  It reads and drops what comes, and closes a connection
// when its peer does.  One thread polls every connection.
class SlowTarget
{
public:
    enum Mode { Silent, Trickle, Late };
    // Listens on 127.0.0.1:port; port() is 0 when it cannot.
    SlowTarget(quint16 port, Mode mode, int lateMs = 0);
    ~SlowTarget();
    quint16 port() const { return m_port; }
    // Connections accepted so far, those open now, and those whose peer
    // closed them before anything was sent on them.
    int accepted() const { return m_accepted; }
    int open() const { return m_open; }
    int leftUnanswered() const { return m_leftUnanswered; }

private:
    void serve(Mode mode, int lateMs);

    int m_listener = -1;
    int m_wake[2] = {-1, -1};
    quint16 m_port = 0;
    std::atomic<int> m_accepted{0};
    std::atomic<int> m_open{0};
    std::atomic<int> m_leftUnanswered{0};
    std::thread m_thread;
};

// An HTTP server that answers every request with an answer that never
// ends, sent as fast as the peer takes it: a 200 that announces a body of a
// TiB (Announced), one in endless chunks (Chunked), one without a length
// that ends only with the connection (Unbounded), or a head of endless
// header lines (EndlessHead).  It stops sending when the peer closes.
// With `stallAfter`, it sends only its first blocks of at least that many
// bytes in all, then nothing more, and holds the connection until the peer
// closes.
class EndlessTarget
{
public:
    enum Mode { Announced, Chunked, Unbounded, EndlessHead };
    explicit EndlessTarget(Mode mode, qint64 stallAfter = -1);
    ~EndlessTarget();
    quint16 port() const { return m_port; }
    // Connections accepted, those whose peer has gone, and the bytes sent.
    int accepted() const { return m_accepted; }
    int ended() const { return m_ended; }
    qint64 sent() const { return m_sent; }

private:
    void serve(int fd, Mode mode);

    const qint64 m_stallAfter;
    int m_listener = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::atomic<int> m_accepted{0};
    std::atomic<int> m_ended{0};
    std::atomic<qint64> m_sent{0};
    std::mutex m_mutex;
    std::vector<int> m_clients;
    std::vector<std::thread> m_threads;
    std::thread m_acceptor;
};

// The descriptors this process holds now.
int openDescriptors();
// A TCP connection to 127.0.0.1:port from `source` (a loopback address),
// non-blocking, started and not waited for; -1 when no socket could be made.
int startConnection(quint32 source, quint16 port);
// Waits until every connection is made or has failed.
bool waitConnected(const std::vector<int> &fds, int timeoutMs);
// How long after a connection's handshake the kernel may still hand it to
// the listener, when it found the listen queue full: the kernel answers the
// handshake again after 1, 2, 4 … s, tcp_synack_retries times (five by
// default, the last 31 s after the first).
int handshakeRetriesMs();
// Reads what has come on a non-blocking socket into `received`; true when
// the peer has closed it (or reset it).
bool drainClosed(int fd, QByteArray *received = nullptr);

// Connects to 127.0.0.1:socksPort and asks for 127.0.0.1:targetPort without
// login.  The connected socket, or -1; `reply` gets the reply code.  Reads
// give up after `timeoutSec`.
int socksConnect(quint16 socksPort, quint16 targetPort, int *reply = nullptr, int timeoutSec = 10);
// As socksConnect, with the request's bytes as given.
int socksRequest(quint16 socksPort, const QByteArray &request, int *reply = nullptr, int timeoutSec = 10);
// Blocking reads and writes of exactly n bytes; false when the stream ends
// or fails first.
bool readExact(int fd, void *out, std::size_t n);
bool sendAll(int fd, const void *data, std::size_t n);
// Reads until the end of the stream or a failure; false when the time-out
// came first.
bool readToEnd(int fd, QByteArray *out);

} // namespace rawpeer
