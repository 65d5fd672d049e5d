/*
 * Accepts SOCKS5 connections on a loopback port and relays each to the target it asks for. One
 * thread accepts and hands every connection to a detached thread running serve(), which takes the
 * greeting, the login and the CONNECT in that order, dials, and then copies both ways. Those
 * threads own their sockets and share just the counters with the object, so destroying it ends the
 * accepting but not the open connections.
 */
#include "plain_exit.h"

#include "raw_peers.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace {
using rawpeer::readExact;
using rawpeer::sendAll;

// Reads one length byte and then that many bytes, the form that both the login fields and a host
// name have. A failed read and a zero length both give an empty string.
std::string readString(int fd)
{
    unsigned char length = 0;
    std::string text;
    if (!readExact(fd, &length, 1))
        return {};
    text.resize(length);
    if (length > 0 && !readExact(fd, text.data(), length))
        return {};
    return text;
}

// Copies until the end of `from`, then shuts `to` for sending.
void copy(int from, int to)
{
    char buffer[16384];
    for (;;) {
        // A zero is the peer's end of stream. Neither socket is closed here, as the opposite
        // direction may still be using both.
        const ssize_t n = ::recv(from, buffer, sizeof buffer, 0);
        if (n <= 0 || !sendAll(to, buffer, std::size_t(n)))
            break;
    }
    ::shutdown(to, SHUT_WR);
}

int dial(const std::string &host, unsigned short port)
{
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0)
        return -1;
    int fd = -1;
    // Tries the addresses in the resolver's order until one connects, so a name with an IPv6 and
    // an IPv4 address works when just one of them listens. The caller owns the returned socket.
    for (addrinfo *a = found; a && fd < 0; a = a->ai_next) {
        fd = ::socket(a->ai_family, a->ai_socktype, 0);
        if (fd >= 0 && ::connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    freeaddrinfo(found);
    return fd;
}
} // namespace

PlainExit::PlainExit(std::string user, std::string password, int replyDelayMs)
    : m_user(std::move(user)), m_password(std::move(password)), m_replyDelayMs(replyDelayMs)
{
    m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The address has port 0, so bind() picks a free one and getsockname() reads it back. This is
    // done before the acceptor starts, so port() is valid once the constructor returns.
    socklen_t length = sizeof address;
    ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address);
    ::listen(m_listener, 64);
    ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length);
    m_port = ntohs(address.sin_port);
    m_acceptor = std::thread([this] {
        for (;;) {
            const int client = ::accept(m_listener, nullptr, nullptr);
            // accept() fails once the destructor has shut the listener, and that ends this thread.
            if (client < 0)
                return;
            // Kept in the object itself, unlike the shared counters: the destructor joins this
            // thread before the members go.
            ++m_accepted;
            // A connection may outlive the exit: it keeps its own copy of the login.
            std::thread([client, user = m_user, password = m_password, delay = m_replyDelayMs, counts = m_counts] {
                serve(client, user, password, delay, *counts);
            }).detach();
        }
    });
}

PlainExit::~PlainExit()
{
    ::shutdown(m_listener, SHUT_RDWR);
    ::close(m_listener);
    m_acceptor.join();
}

void PlainExit::serve(int client, const std::string &user, const std::string &password, int replyDelayMs,
                      Counts &counts)
{
    // A failed step clears `ok`, which skips the later reads and leads to the close further down.
    // This function owns `client` and closes it on every way out.
    unsigned char head[4];
    std::vector<unsigned char> methods;
    bool ok = readExact(client, head, 2) && head[0] == 5;
    if (ok) {
        methods.resize(head[1]);
        ok = readExact(client, methods.data(), methods.size());
        char next = 0;
        // Looks without blocking and without taking the byte, so the login is still there to read.
        // A byte at this point came before the method choice was sent.
        if (ok && ::recv(client, &next, 1, MSG_PEEK | MSG_DONTWAIT) == 1)
            ++counts.pipelined;
        ok = ok && sendAll(client, "\x05\x02", 2);
    }
    unsigned char version = 0;
    ok = ok && readExact(client, &version, 1) && version == 1;
    const std::string givenUser = ok ? readString(client) : std::string();
    const std::string givenPassword = ok ? readString(client) : std::string();
    const bool loggedIn = ok && givenUser == user && givenPassword == password;
    if (ok)
        sendAll(client, loggedIn ? "\x01\x00" : "\x01\x01", 2);
    std::string host;
    unsigned char portBytes[2];
    // The fourth byte gives the address type: 1 for IPv4, 4 for IPv6, 3 for a name with its
    // length. Numeric addresses become text so that dial() takes all three alike; another type
    // leaves the host empty and no CONNECT is counted.
    if (loggedIn && readExact(client, head, 4)) {
        char text[INET6_ADDRSTRLEN] = {};
        unsigned char address[16];
        if (head[3] == 1 && readExact(client, address, 4))
            host = inet_ntop(AF_INET, address, text, sizeof text);
        else if (head[3] == 4 && readExact(client, address, 16))
            host = inet_ntop(AF_INET6, address, text, sizeof text);
        else if (head[3] == 3)
            host = readString(client);
    }
    const bool asked = !host.empty() && readExact(client, portBytes, 2);
    if (asked)
        ++counts.connects;
    // The slow way to the target; a peer that goes (or sends) meanwhile ends it.
    if (asked && replyDelayMs > 0) {
        // Zero means the whole delay passed quietly. Other results close the connection without a
        // reply.
        pollfd polled{client, POLLIN, 0};
        if (::poll(&polled, 1, replyDelayMs) != 0) {
            ::close(client);
            return;
        }
    }
    // The port comes high byte first: 0x1f 0x90 is 31 * 256 + 144 = 8080.
    const int target = asked ? dial(host, (unsigned short)(portBytes[0] << 8 | portBytes[1])) : -1;
    if (target < 0) {
        // A refused login has had its answer already, so only a logged-in peer gets the failure
        // reply. The length is given because the reply contains zero bytes.
        if (loggedIn)
            sendAll(client, "\x05\x05\x00\x01\x00\x00\x00\x00\x00\x00", 10);
        ::close(client);
        return;
    }
    sendAll(client, "\x05\x00\x00\x01\x7f\x00\x00\x01\x00\x00", 10);
    std::thread down([client, target] { copy(target, client); });
    copy(client, target);
    // Both directions must be done before either socket is closed, or the other copy would use a
    // closed descriptor.
    down.join();
    ::close(target);
    ::close(client);
}
