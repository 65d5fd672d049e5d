// qev-bench-plain-relay: the least a SOCKS5 relay can do, as a floor for
// the relay bench's set-up row.  Blocking sockets, a fixed set of threads
// that each take one connection at a time (so no thread is made per
// connection and no connection changes threads), the same order of steps as
// the core: the greeting is answered, the exit dialled and greeted, the
// request passed on at once, the exit's reply passed back, then one poll(2)
// loop copies both ways.  No login on either side, IPv4 requests only, no
// time-outs: a yardstick, not a proxy.
//   qev-bench-plain-relay LISTEN_PORT EXIT_PORT [THREADS]
#include "raw_peers.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {
using rawpeer::readExact;
using rawpeer::sendAll;

sockaddr_in loopback(int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(std::uint16_t(port));
    return address;
}

void noDelay(int fd)
{
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

// Both directions until both have ended or one fails.
void copyBoth(int program, int exit)
{
    char buffer[64 * 1024];
    pollfd fds[2] = {{program, POLLIN, 0}, {exit, POLLIN, 0}};
    int open = 2;
    while (open > 0 && ::poll(fds, 2, -1) > 0) {
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            const int to = i == 0 ? exit : program;
            const ssize_t n = ::recv(fds[i].fd, buffer, sizeof buffer, 0);
            if (n < 0)
                return;
            if (n == 0) {
                ::shutdown(to, SHUT_WR);
                fds[i].fd = -1;
                --open;
            } else if (!sendAll(to, buffer, std::size_t(n))) {
                return;
            }
        }
    }
}

void serve(int program, int exitPort)
{
    noDelay(program);
    unsigned char in[255];
    if (!readExact(program, in, 2) || !readExact(program, in + 2, in[1]) || !sendAll(program, "\x05\x00", 2))
        return;
    const int exit = ::socket(AF_INET, SOCK_STREAM, 0);
    noDelay(exit);
    const sockaddr_in address = loopback(exitPort);
    unsigned char reply[10];
    if (::connect(exit, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0
        && sendAll(exit, "\x05\x01\x00", 3) && readExact(program, in, 10) && sendAll(exit, in, 10)
        && readExact(exit, reply, 2) && readExact(exit, reply, 10) && sendAll(program, reply, 10)) {
        copyBoth(program, exit);
    }
    ::close(exit);
}
} // namespace

int main(int argc, char *argv[])
{
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: %s LISTEN_PORT EXIT_PORT [THREADS]\n", argv[0]);
        return 2;
    }
    std::signal(SIGPIPE, SIG_IGN);
    const int exitPort = std::atoi(argv[2]);
    const int threads = argc == 4 ? std::max(1, std::atoi(argv[3])) : 8;
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    const int one = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    const sockaddr_in address = loopback(std::atoi(argv[1]));
    if (::bind(listener, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0
        || ::listen(listener, 1024) != 0) {
        std::perror("listen");
        return 1;
    }
    std::vector<std::thread> workers;
    for (int i = 0; i < threads; ++i) {
        workers.emplace_back([listener, exitPort] {
            for (;;) {
                const int program = ::accept(listener, nullptr, nullptr);
                if (program < 0)
                    continue;
                serve(program, exitPort);
                ::close(program);
            }
        });
    }
    for (std::thread &worker : workers)
        worker.join();
}
