#include "raw_peers.h"

#include <QByteArray>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>

namespace rawpeer {

namespace {
sockaddr_in loopback(quint16 port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return address;
}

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
        if (mode == Target::Pausing && sincePause >= Target::kReadBetweenPauses) {
            std::this_thread::sleep_for(std::chrono::milliseconds(Target::kPauseMs));
            sincePause = 0;
        }
    }
    if (mode != Target::Hold) {
        const std::string answer = "got:" + std::to_string(total);
        sendAll(client, answer.data(), answer.size());
    }
    ::close(client);
}
} // namespace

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

Target::~Target()
{
    ::shutdown(m_listener, SHUT_RDWR);
    ::close(m_listener);
    m_acceptor.join();
}

int socksRequest(quint16 socksPort, const QByteArray &request, int *reply, int timeoutSec)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    timeval timeout{timeoutSec, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    sockaddr_in address = loopback(socksPort);
    unsigned char answer[10];
    const unsigned char greeting[] = {5, 1, 0};
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || ::send(fd, greeting, sizeof greeting, MSG_NOSIGNAL) != sizeof greeting || !readExact(fd, answer, 2)
        || answer[1] != 0 || !sendAll(fd, request.constData(), std::size_t(request.size()))
        || !readExact(fd, answer, 10)) {
        ::close(fd);
        return -1;
    }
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
        return n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
    }
}

} // namespace rawpeer
