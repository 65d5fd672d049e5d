#include "raw_peers.h"

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <string>

namespace rawpeer {

namespace {
// `port` is in host order; 0 lets the kernel pick a free one at bind, and getsockname then tells
// which.
sockaddr_in loopback(quint16 port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return address;
}

// Owns `client` and closes it. It touches nothing of the Target, since it runs detached and may
// outlive it. A failed read ends the loop just as the end of the stream does.
void serve(int client, Target::Mode mode)
{
    char buffer[4096];
    std::size_t total = 0;
    std::size_t sincePause = 0;
    for (;;) {
        const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        total += std::size_t(n);
        sincePause += std::size_t(n);
        // One read brings at most 4096 bytes, so a pause starts less than 4096 bytes past the 4
        // MiB mark. Nothing is read during the sleep, so the receive buffer can fill and hold the
        // sender back.
        if (mode == Target::Pausing && sincePause >= Target::kReadBetweenPauses) {
            std::this_thread::sleep_for(std::chrono::milliseconds(Target::kPauseMs));
            sincePause = 0;
        }
    }
    // To see this the peer must have shut down only its sending side: ten bytes and a shutdown
    // bring back "got:10".
    if (mode != Target::Hold) {
        const std::string answer = "got:" + std::to_string(total);
        sendAll(client, answer.data(), answer.size());
    }
    ::close(client);
}
} // namespace

// After a false, `out` may be partly filled. A receive time-out set on the socket counts as a
// failure here too.
bool readExact(int fd, void *out, std::size_t n)
{
    auto *p = static_cast<char *>(out);
    while (n > 0) {
        const ssize_t got = ::recv(fd, p, n, 0);
        if (got <= 0)
            return false;
        p += got;
        n -= std::size_t(got);
    }
    return true;
}

bool sendAll(int fd, const void *data, std::size_t n)
{
    auto *p = static_cast<const char *>(data);
    while (n > 0) {
        // send may take fewer bytes than offered, hence the loop. Without MSG_NOSIGNAL, writing to
        // a peer that has gone would raise SIGPIPE and by default end the test program.
        const ssize_t sent = ::send(fd, p, n, MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        p += sent;
        n -= std::size_t(sent);
    }
    return true;
}

Target::Target(Mode mode)
{
    m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = loopback(0);
    socklen_t length = sizeof address;
    ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address);
    ::listen(m_listener, 16);
    ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length);
    m_port = ntohs(address.sin_port);
    m_acceptor = std::thread([this, mode] {
        for (;;) {
            const int client = ::accept(m_listener, nullptr, nullptr);
            if (client < 0)
                return;
            std::thread(serve, client, mode).detach();
        }
    });
}

// The shutdown wakes the acceptor out of its blocking accept, which then fails and ends the
// thread; without it the join could wait forever. Threads of connections are not waited for.
Target::~Target()
{
    ::shutdown(m_listener, SHUT_RDWR);
    ::close(m_listener);
    m_acceptor.join();
}

int socksRequest(quint16 socksPort, const QByteArray &request, int *reply, int timeoutSec)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // The limit holds for each single recv, not for the whole exchange, and stays on the returned
    // socket, where readToEnd relies on it. Zero seconds would mean no limit.
    timeval timeout{timeoutSec, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    sockaddr_in address = loopback(socksPort);
    // A reply with an IPv4 address is ten bytes: four of header, four of address, two of port.
    unsigned char answer[10];
    const unsigned char greeting[] = {5, 1, 0};
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || ::send(fd, greeting, sizeof greeting, MSG_NOSIGNAL) != sizeof greeting || !readExact(fd, answer, 2)
        || answer[1] != 0 || !sendAll(fd, request.constData(), std::size_t(request.size()))
        || !readExact(fd, answer, 10)) {
        ::close(fd);
        return -1;
    }
    // Stored before the refusal is acted on, so the caller gets the code along with -1. If the
    // exchange breaks off earlier, `reply` stays untouched.
    if (reply)
        *reply = answer[1];
    if (answer[1] != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

int socksConnect(quint16 socksPort, quint16 targetPort, int *reply, int timeoutSec)
{
    // Version 5, connect, a reserved zero, address type IPv4, then the address and the port, high
    // byte first: port 8080 (0x1f90) goes out as 0x1f, 0x90.
    const char request[] = {5, 1, 0, 1, 127, 0, 0, 1, char(targetPort >> 8), char(targetPort & 0xff)};
    return socksRequest(socksPort, QByteArray(request, sizeof request), reply, timeoutSec);
}

bool readToEnd(int fd, QByteArray *out)
{
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n > 0) {
            out->append(buffer, n);
            continue;
        }
        // A reset counts as an end. EAGAIN on a blocking socket means its receive time-out ran
        // out; what came before that is already in `out`.
        return n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
    }
}

SlowTarget::SlowTarget(quint16 port, Mode mode, int lateMs) : m_port(port)
{
    // Non-blocking, so that the accept loop in serve ends once the queue is empty instead of
    // stalling every other connection.
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    const int on = 1;
    ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    const sockaddr_in address = loopback(m_port);
    if (::bind(m_listener, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0
        || ::listen(m_listener, 512) != 0 || ::pipe2(m_wake, O_NONBLOCK) != 0) {
        m_port = 0;
        return;
    }
    // Started last, as serve uses the listener and the pipe from its first round.
    m_thread = std::thread([this, mode, lateMs] { serve(mode, lateMs); });
}

// A byte in the pipe wakes the poll at once. The join comes before the closing because serve still
// polls these descriptors; after a failed constructor there is no thread, and some of them may be
// -1.
SlowTarget::~SlowTarget()
{
    if (m_thread.joinable()) {
        ::write(m_wake[1], "x", 1);
        m_thread.join();
    }
    for (const int fd : {m_listener, m_wake[0], m_wake[1]})
        if (fd >= 0)
            ::close(fd);
}

EndlessTarget::EndlessTarget(Mode mode, qint64 stallAfter) : m_stallAfter(stallAfter)
{
    m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = loopback(0);
    socklen_t length = sizeof address;
    if (::bind(m_listener, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0
        || ::listen(m_listener, 64) != 0
        || ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        return;
    m_port = ntohs(address.sin_port);
    m_acceptor = std::thread([this, mode] {
        for (;;) {
            const int fd = ::accept(m_listener, nullptr, nullptr);
            if (fd < 0 || m_stopping)
                break;
            ++m_accepted;
            std::lock_guard lock(m_mutex);
            // The descriptor stays open until the destructor, even after serve is done with it, so
            // its number cannot pass to another socket while it is listed here.
            m_clients.push_back(fd);
            m_threads.emplace_back([this, fd, mode] { serve(fd, mode); });
        }
    });
}

// The order matters: once the acceptor is joined the lists no longer grow, the shutdowns then free
// threads blocked in send or recv, and the descriptors are closed only when no thread uses them.
// Holding the mutex over the joins cannot deadlock, as serve never takes it.
EndlessTarget::~EndlessTarget()
{
    m_stopping = true;
    if (m_listener >= 0)
        ::shutdown(m_listener, SHUT_RDWR);
    if (m_acceptor.joinable())
        m_acceptor.join();
    std::lock_guard lock(m_mutex);
    for (const int fd : m_clients)
        ::shutdown(fd, SHUT_RDWR);
    for (std::thread &thread : m_threads)
        thread.join();
    for (const int fd : m_clients)
        ::close(fd);
    if (m_listener >= 0)
        ::close(m_listener);
}

void EndlessTarget::serve(int fd, Mode mode)
{
    // The request's head first, as a server reads it.
    std::string request;
    char buffer[4096];
    // Searches all that has come so far, since the empty line may be split between two reads.
    while (request.find("\r\n\r\n") == std::string::npos) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) {
            ++m_ended;
            return;
        }
        request.append(buffer, std::size_t(n));
    }
    std::string head = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n";
    if (mode == Announced)
        head += "Content-Length: 1099511627776\r\n\r\n";
    else if (mode == Chunked)
        head += "Transfer-Encoding: chunked\r\n\r\n";
    else if (mode == Unbounded)
        head += "\r\n";
    std::string block;
    if (mode == EndlessHead) {
        // Stops on a whole line, so blocks can follow one another. The head sent before has no
        // empty line, which keeps it open.
        for (int i = 0; block.size() < 60000; ++i)
            block += "X-Pad-" + std::to_string(i) + ": " + std::string(100, 'p') + "\r\n";
    } else {
        const std::string data(60000, 'b');
        // ea60 is 60000 in hex, the size of `data`; with its framing a block is 60008 bytes. The
        // zero-sized chunk that would end the body is never sent.
        block = mode == Chunked ? "ea60\r\n" + data + "\r\n" : data;
    }
    bool ok = sendAll(fd, head.data(), head.size());
    // Goes by whole blocks: with Announced and `stallAfter` 100000, two blocks of 60000 go out,
    // 120000 bytes in all. With 0 only the head is sent. The head is not counted in m_sent.
    for (qint64 sent = 0; ok && !m_stopping && (m_stallAfter < 0 || sent < m_stallAfter); sent += qint64(block.size())) {
        ok = sendAll(fd, block.data(), block.size());
        if (ok)
            m_sent += qint64(block.size());
    }
    // A stalled answer: nothing more until the peer closes.
    while (ok && !m_stopping && ::recv(fd, buffer, sizeof buffer, 0) > 0) {
    }
    ++m_ended;
}

void SlowTarget::serve(Mode mode, int lateMs)
{
    using Clock = std::chrono::steady_clock;
    // Each connection and when it next sends: its answer, or a byte.
    struct Peer
    {
        Clock::time_point due;
        bool began = false; // something sent: the head, or the late reply
    };
    std::map<int, Peer> peers;
    const auto never = Clock::time_point::max();
    // Both texts go out without their terminating zero, hence the `sizeof - 1` below. At a byte a
    // second, the 100000 of the trickled body would take more than 27 hours.
    static const char lateReply[] = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 4\r\n\r\nlate";
    static const char trickleHead[] = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 100000\r\n\r\n";
    for (;;) {
        // Rebuilt each round, as connections come and go: the pipe is entry 0, the listener 1,
        // connections start at 2. The poll waits 100 ms at most, which bounds how late a due send
        // is noticed.
        std::vector<pollfd> polled{{m_wake[0], POLLIN, 0}, {m_listener, POLLIN, 0}};
        for (const auto &[fd, peer] : peers)
            polled.push_back({fd, POLLIN, 0});
        ::poll(polled.data(), polled.size(), 100);
        if (polled[0].revents != 0)
            break;
        for (std::size_t i = 2; i < polled.size(); ++i) {
            if (polled[i].revents == 0)
                continue;
            char buffer[4096];
            const ssize_t n = ::recv(polled[i].fd, buffer, sizeof buffer, 0);
            if (n == 0 || (n < 0 && errno != EAGAIN)) {
                if (!peers[polled[i].fd].began)
                    ++m_leftUnanswered;
                ::close(polled[i].fd);
                // Forgotten together with the close, since the next accept may return the same
                // number for a new connection.
                peers.erase(polled[i].fd);
                --m_open;
            }
        }
        if (polled[1].revents != 0) {
            for (int fd; (fd = ::accept4(m_listener, nullptr, nullptr, SOCK_NONBLOCK)) >= 0;) {
                ++m_accepted;
                ++m_open;
                // The time counts from the accept, not from the request. A Trickle peer is due at
                // once and gets its head and first byte in this same round.
                peers[fd] = {mode == Silent ? never : Clock::now() + std::chrono::milliseconds(mode == Late ? lateMs : 0)};
            }
        }
        const auto now = Clock::now();
        for (auto &[fd, peer] : peers) {
            if (peer.due > now)
                continue;
            if (mode == Late) {
                ::send(fd, lateReply, sizeof lateReply - 1, MSG_NOSIGNAL);
                peer.began = true;
                peer.due = never;
                continue;
            }
            if (!peer.began)
                ::send(fd, trickleHead, sizeof trickleHead - 1, MSG_NOSIGNAL);
            peer.began = true;
            ::send(fd, "x", 1, MSG_NOSIGNAL);
            // Counted from this round, so a late one is not made up for by a burst.
            peer.due = now + std::chrono::seconds(1);
        }
    }
    for (const auto &[fd, peer] : peers)
        ::close(fd);
}

// Reading the directory takes a descriptor too, so the difference between two calls tells more
// than a single count.
int openDescriptors()
{
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size());
}

// `source` is in host order. Binding to it with port 0 fixes the address the listener sees and
// leaves the port to the kernel. EINPROGRESS is the usual outcome of a non-blocking connect, not a
// failure.
int startConnection(quint32 source, quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    sockaddr_in from{};
    from.sin_family = AF_INET;
    from.sin_addr.s_addr = htonl(source);
    const sockaddr_in to = loopback(port);
    if (::bind(fd, reinterpret_cast<sockaddr *>(&from), sizeof from) != 0
        || (::connect(fd, reinterpret_cast<const sockaddr *>(&to), sizeof to) != 0 && errno != EINPROGRESS)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

int handshakeRetriesMs()
{
    QFile file(QStringLiteral("/proc/sys/net/ipv4/tcp_synack_retries"));
    bool read = false;
    const int retries = file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toInt(&read) : 0;
    const int n = read ? std::clamp(retries, 0, 10) : 5;
    // The waits 1 + 2 + 4 … add up to 2^n - 1 seconds: five retries give 31000 ms. The clamp to 10
    // keeps the result within an int, at 1023000.
    return ((1 << n) - 1) * 1000;
}

bool waitConnected(const std::vector<int> &fds, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    std::vector<pollfd> pending;
    for (const int fd : fds)
        pending.push_back({fd, POLLOUT, 0});
    while (!pending.empty() && clock.elapsed() < timeoutMs) {
        if (::poll(pending.data(), pending.size(), 100) < 0)
            return false;
        // An error or hang-up sets revents as well, so true does not mean that the connections
        // succeeded; a failed one shows at its first send or recv.
        std::erase_if(pending, [](const pollfd &p) { return p.revents != 0; });
        for (pollfd &p : pending)
            p.revents = 0;
    }
    return pending.empty();
}

bool drainClosed(int fd, QByteArray *received)
{
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n > 0) {
            if (received)
                received->append(buffer, n);
            continue;
        }
        // EAGAIN means open with nothing more to read for now. On a blocking socket the loop would
        // wait instead of getting here.
        return n == 0 || errno != EAGAIN;
    }
}

} // namespace rawpeer
