// qev-bench-reader: the local program of the relay bench, a SOCKS5 client
// that asks the bench target for its answers through a SOCKS5 port.
//   stream SOCKS_PORT TARGET_PORT STREAMS MIB [USER PASSWORD]
//       opens STREAMS connections, each asking for "GET /big/MIB", and reads
//       them in parallel with 1 MiB recv(2) calls.  The window runs from the
//       moment every request is sent until the first stream ends; prints
//       "<bytes read in the window> <seconds> <bytes read in all>".
//   setup SOCKS_PORT TARGET_PORT COUNT [USER PASSWORD]
//       COUNT times, one after another: connect, SOCKS5 greeting, login,
//       CONNECT, each step waiting for its answer as curl does, then "GET
//       /small" and the time until its first byte; prints one time in
//       seconds per line.
// Everything is on 127.0.0.1.
#include "raw_peers.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {
using rawpeer::readExact;
using rawpeer::sendAll;
using Clock = std::chrono::steady_clock;
constexpr std::size_t kBlock = 1 << 20;

struct Login
{
    std::string user, password;
};

// A connection through the SOCKS5 port to the target, step by step; -1 when
// a step fails.
int socksConnect(int socksPort, int targetPort, const Login *login)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(std::uint16_t(socksPort));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    unsigned char answer[262];
    auto fail = [fd] {
        ::close(fd);
        return -1;
    };
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
        return fail();
    const unsigned char greeting[] = {5, 1, static_cast<unsigned char>(login ? 2 : 0)};
    if (!sendAll(fd, greeting, sizeof greeting) || !readExact(fd, answer, 2) || answer[1] != greeting[2])
        return fail();
    if (login) {
        std::string bytes{char(1), char(login->user.size())};
        bytes += login->user;
        bytes += char(login->password.size());
        bytes += login->password;
        if (!sendAll(fd, bytes.data(), bytes.size()) || !readExact(fd, answer, 2) || answer[1] != 0)
            return fail();
    }
    const unsigned char request[] = {5, 1, 0, 1, 127, 0, 0, 1, static_cast<unsigned char>(targetPort >> 8),
                                     static_cast<unsigned char>(targetPort & 0xff)};
    if (!sendAll(fd, request, sizeof request) || !readExact(fd, answer, 5) || answer[1] != 0)
        return fail();
    // The bound address: IPv4, a name of answer[4] bytes, or IPv6; then the port.
    const std::size_t rest = answer[3] == 1 ? 3 + 2 : answer[3] == 3 ? answer[4] + 2 : 15 + 2;
    if (!readExact(fd, answer, rest))
        return fail();
    return fd;
}

int stream(int socksPort, int targetPort, int streams, int mib, const Login *login)
{
    std::vector<int> fds;
    for (int i = 0; i < streams; ++i) {
        const int fd = socksConnect(socksPort, targetPort, login);
        if (fd < 0) {
            std::fprintf(stderr, "connection %d failed\n", i);
            return 1;
        }
        fds.push_back(fd);
    }
    const std::string request = "GET /big/" + std::to_string(mib) + " HTTP/1.1\r\nHost: t\r\n\r\n";
    std::atomic<std::size_t> inWindow{0};
    std::atomic<std::size_t> total{0};
    std::atomic<bool> windowOpen{true};
    std::mutex lock;
    std::condition_variable firstDone;
    bool done = false;
    std::vector<std::thread> readers;
    const auto start = Clock::now();
    for (int fd : fds) {
        readers.emplace_back([&, fd] {
            std::vector<char> block(kBlock);
            std::size_t mine = 0;
            for (;;) {
                const ssize_t n = ::recv(fd, block.data(), block.size(), 0);
                if (n <= 0)
                    break;
                mine += std::size_t(n);
                if (windowOpen.load(std::memory_order_relaxed))
                    inWindow.fetch_add(std::size_t(n), std::memory_order_relaxed);
            }
            total.fetch_add(mine);
            const std::lock_guard guard(lock);
            done = true;
            firstDone.notify_all();
        });
    }
    for (int fd : fds)
        sendAll(fd, request.data(), request.size());
    std::unique_lock guard(lock);
    firstDone.wait(guard, [&] { return done; });
    windowOpen = false;
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const std::size_t windowBytes = inWindow.load();
    guard.unlock();
    for (int fd : fds)
        ::shutdown(fd, SHUT_RDWR);
    for (auto &reader : readers)
        reader.join();
    for (int fd : fds)
        ::close(fd);
    std::printf("%zu %.6f %zu\n", windowBytes, seconds, total.load());
    return 0;
}

int setup(int socksPort, int targetPort, int count, const Login *login)
{
    const std::string request = "GET /small HTTP/1.1\r\nHost: t\r\n\r\n";
    for (int i = 0; i < count; ++i) {
        const auto start = Clock::now();
        const int fd = socksConnect(socksPort, targetPort, login);
        char first = 0;
        if (fd < 0 || !sendAll(fd, request.data(), request.size()) || !readExact(fd, &first, 1)) {
            std::fprintf(stderr, "set-up %d failed\n", i);
            return 1;
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        ::close(fd);
        std::printf("%.9f\n", seconds);
    }
    return 0;
}
} // namespace

int main(int argc, char *argv[])
{
    const std::string mode = argc > 1 ? argv[1] : "";
    const int fixed = mode == "stream" ? 6 : 5;
    if ((mode != "stream" && mode != "setup") || (argc != fixed && argc != fixed + 2)) {
        std::fprintf(stderr, "usage: %s stream SOCKS_PORT TARGET_PORT STREAMS MIB [USER PASSWORD]\n"
                             "       %s setup SOCKS_PORT TARGET_PORT COUNT [USER PASSWORD]\n",
                     argv[0], argv[0]);
        return 2;
    }
    Login login;
    if (argc == fixed + 2)
        login = {argv[fixed], argv[fixed + 1]};
    const Login *withLogin = argc == fixed + 2 ? &login : nullptr;
    const int socksPort = std::atoi(argv[2]);
    const int targetPort = std::atoi(argv[3]);
    if (mode == "stream")
        return stream(socksPort, targetPort, std::atoi(argv[4]), std::atoi(argv[5]), withLogin);
    return setup(socksPort, targetPort, std::atoi(argv[4]), withLogin);
}
