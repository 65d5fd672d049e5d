// qev-bench-peers: the fast peers of the relay bench, on a few Asio threads
// (connections are dealt out in turn, so parallel streams run in parallel).
//   exit    a SOCKS5 exit with user and password (RFC 1928/1929) that takes
//           pipelined greeting, login and request, and copies with splice(2)
//   target  an HTTP-like server: "GET /big" answers 1 GiB ("GET /big/N": N
//           MiB), "GET /hold" keeps the connection open, anything else
//           answers "ok"
// Usage: qev-bench-peers EXIT_PORT TARGET_PORT USER PASSWORD [THREADS]
//        (USER "-": no login; THREADS default 4)
#include "relay_pump.h"
#include "socks5_codec.h"

#include <asio.hpp>

#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {
using Tcp = asio::ip::tcp;
constexpr std::size_t kBig = std::size_t(1) << 30;

// A user of "-" turns the login step off. Connections hold a reference to the one in main, which
// outlives them.
struct Login
{
    std::string user, password;
};

// One exit connection: handshake from a buffer, then two pumps.
class ExitConnection : public std::enable_shared_from_this<ExitConnection>, public PumpOwner
{
public:
    // The target socket takes the client's executor, so both ends of a stream and both pumps run
    // on one worker's context.
    ExitConnection(Tcp::socket client, ChunkPool &pool, const Login &login)
        : m_client(std::move(client)), m_target(m_client.get_executor()), m_login(login),
          m_up(m_client, m_target, pool, *this), m_down(m_target, m_client, pool, *this)
    {
    }
    void start() { read(); }
    void pumpMoved() override {}
    // Only a clean end counts towards m_done. The first one closes nothing, so the other direction
    // can go on; the second one, or any failure, stops both pumps and closes both sockets.
    void pumpFinished(bool clean) override
    {
        if (!clean || ++m_done == 2) {
            asio::error_code ignored;
            m_up.stop();
            m_down.stop();
            m_client.close(ignored);
            m_target.close(ignored);
        }
    }
    // The pumps are members, so holding the connection also holds the sockets and pumps they work
    // on.
    std::shared_ptr<PumpOwner> keepAlive() override { return shared_from_this(); }

private:
    void read()
    {
        // New bytes go behind the unparsed ones, so a message split over several reads is joined
        // up. On an error no new handler is set, and the connection is freed with the last pointer
        // to it.
        m_client.async_read_some(asio::buffer(m_in.data() + m_len, m_in.size() - m_len),
                                 [self = shared_from_this()](const asio::error_code &ec, std::size_t n) {
                                     if (!ec) {
                                         self->m_len += n;
                                         self->parse();
                                     }
                                 });
    }
    void consume(std::size_t used)
    {
        // The two ranges may overlap, hence memmove. With 20 bytes held and 3 used, the other 17
        // move to the front and the next message starts at offset 0.
        std::memmove(m_in.data(), m_in.data() + used, m_len - used);
        m_len -= used;
    }
    void send(const socks5::Bytes &bytes) { asio::write(m_client, asio::buffer(bytes)); }
    void parse()
    {
        // Each round takes one message, so a client that sends greeting, login and request
        // together is served without another read. Stage 0 is the greeting, 1 the login, anything
        // later the request.
        for (;;) {
            std::size_t used = 0;
            const socks5::View in(m_in.data(), m_len);
            socks5::Parse result = socks5::Parse::Bad;
            if (m_stage == 0) {
                socks5::Greeting g;
                result = socks5::parseGreeting(in, used, g);
                if (result == socks5::Parse::Ok) {
                    const bool open = m_login.user == "-";
                    send({5, open ? socks5::kMethodNoAuth : socks5::kMethodUserPass});
                    // Together with the step at the loop's end this goes from stage 0 to 2,
                    // straight to the request.
                    if (open)
                        ++m_stage; // no login step
                }
            } else if (m_stage == 1) {
                socks5::Login l;
                result = socks5::parseLogin(in, used, l);
                if (result == socks5::Parse::Ok) {
                    const bool ok = l.user == m_login.user && l.password == m_login.password;
                    send({1, std::uint8_t(ok ? 0 : 1)});
                    // No read is started after a refused login, so nothing holds the connection
                    // any longer and its socket closes.
                    if (!ok)
                        return;
                }
            } else {
                socks5::Request r;
                result = socks5::parseRequest(in, used, r);
                if (result == socks5::Parse::Ok) {
                    // What stays in m_in after this is data the client sent early for the target;
                    // dial() passes it on.
                    consume(used);
                    socks5::Endpoint target;
                    if (r.reply != 0 || !socks5::decodeTarget(r.target, target))
                        return send(socks5::reply(socks5::kCommandNotSupported));
                    return dial(target);
                }
            }
            // The partial message stays in the buffer and is parsed again from its start when more
            // bytes arrive.
            if (result == socks5::Parse::NeedMore)
                return read();
            if (result == socks5::Parse::Bad)
                return;
            consume(used);
            ++m_stage;
        }
    }
    void dial(const socks5::Endpoint &target)
    {
        asio::error_code ec;
        const auto address = asio::ip::make_address(target.host, ec);
        if (ec)
            return send(socks5::reply(socks5::kAddressNotSupported));
        m_target.async_connect(Tcp::endpoint(address, target.port), [self = shared_from_this()](const asio::error_code &ec) {
            if (ec)
                return self->send(socks5::reply(socks5::kConnectionRefused));
            asio::error_code ignored;
            self->m_target.set_option(Tcp::no_delay(true), ignored);
            self->m_client.set_option(Tcp::no_delay(true), ignored);
            self->send(socks5::reply(socks5::kSucceeded));
            // The early bytes must reach the target before the upward pump starts, or later data
            // would overtake them.
            if (self->m_len > 0)
                asio::write(self->m_target, asio::buffer(self->m_in.data(), self->m_len));
            // This comes after the blocking writes, since in this mode they could fail with
            // would_block. The pumps need it because a splice(2) that waits would hold up every
            // connection on this thread.
            self->m_client.non_blocking(true);
            self->m_target.non_blocking(true);
            self->m_up.start();
            self->m_down.start();
        });
    }

    // The order of these members matters: m_target is built from m_client's executor, and the
    // pumps are built after both sockets and destroyed before them.
    Tcp::socket m_client;
    Tcp::socket m_target;
    const Login &m_login;
    RelayPump m_up;
    RelayPump m_down;
    std::array<std::uint8_t, 1024> m_in{};
    std::size_t m_len = 0;
    int m_stage = 0;
    int m_done = 0;
};

// One target connection.
class TargetConnection : public std::enable_shared_from_this<TargetConnection>
{
public:
    explicit TargetConnection(Tcp::socket socket) : m_socket(std::move(socket)) {}
    void start()
    {
        // The buffer only refers to m_request, which therefore has to live as long as the read;
        // the captured pointer sees to that.
        asio::async_read_until(m_socket, asio::dynamic_buffer(m_request), "\r\n\r\n",
                               [self = shared_from_this()](const asio::error_code &ec, std::size_t) {
                                   if (!ec)
                                       self->answer();
                               });
    }

private:
    void answer()
    {
        asio::error_code ignored;
        m_socket.set_option(Tcp::no_delay(true), ignored);
        if (m_request.find("/hold") != std::string::npos) {
            // The empty handler's captured pointer is what keeps the connection open. Once the
            // peer sends something or closes, the handler is dropped and the socket with it.
            m_socket.async_wait(Tcp::socket::wait_read, [self = shared_from_this()](const asio::error_code &) {});
            return;
        }
        if (const auto big = m_request.find("/big"); big != std::string::npos) {
            // "/big/N": N MiB; "/big": 1 GiB.
            std::size_t size = kBig;
            // For "GET /big/3 HTTP/1.1" strtoull stops at the space and gives 3, and 3 << 20 is
            // 3145728 bytes. Without the second slash the size stays kBig; "/big/" with no digits
            // gives 0.
            if (m_request.compare(big + 4, 1, "/") == 0)
                size = std::size_t(std::strtoull(m_request.c_str() + big + 5, nullptr, 10)) << 20;
            const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(size) + "\r\nConnection: close\r\n\r\n";
            asio::write(m_socket, asio::buffer(head));
            m_left = size;
            if (m_left == 0)
                return m_socket.shutdown(Tcp::socket::shutdown_send, ignored);
            return sendBody();
        }
        asio::write(m_socket, asio::buffer(std::string("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok")), ignored);
        m_socket.shutdown(Tcp::socket::shutdown_send, ignored);
    }
    void sendBody()
    {
        // One read-only chunk serves all connections and threads; being static, it outlives every
        // pending write. A 1 GiB body takes 1024 rounds, and between them the worker can turn to
        // its other connections.
        static const std::string chunk(1 << 20, 'x');
        const std::size_t n = std::min(m_left, chunk.size());
        asio::async_write(m_socket, asio::buffer(chunk.data(), n), [self = shared_from_this(), n](const asio::error_code &ec, std::size_t) {
            if (ec)
                return;
            self->m_left -= n;
            if (self->m_left > 0)
                return self->sendBody();
            asio::error_code ignored;
            self->m_socket.shutdown(Tcp::socket::shutdown_send, ignored);
        });
    }

    Tcp::socket m_socket;
    std::string m_request;
    std::size_t m_left = 0;
};

// One thread of the peers: its context and its pipes.
struct Worker
{
    // One thread runs each context, so the handlers of a connection never overlap and need no
    // lock.
    asio::io_context io;
    ChunkPool pool;
};

// Accepts on the first worker and hands each connection to the next worker
// in turn, where `make(socket, pool)` starts it.  Both listeners count with
// `next`, so the exit's and the target's halves of one stream run on
// different workers.
template <typename Make>
void acceptLoop(Tcp::acceptor &acceptor, std::vector<std::unique_ptr<Worker>> &workers, std::size_t &next, Make make)
{
    // The acceptor, workers and counter are captured by reference and must outlive the loop. A
    // failed accept is skipped and the next one is still set up.
    acceptor.async_accept([&acceptor, &workers, &next, make](const asio::error_code &ec, Tcp::socket socket) {
        if (!ec) {
            // The counter needs no lock, as both listeners run on the first worker. With 4
            // workers, connection number 5 (from 0) goes to worker 1.
            Worker &worker = *workers[next++ % workers.size()];
            const auto protocol = socket.local_endpoint().protocol();
            // A socket is tied to the context it was accepted on, so the bare descriptor is taken
            // out and wrapped again for the chosen worker. The protocol is read first, while the
            // socket still owns the descriptor.
            const int fd = socket.release();
            // Posting makes the connection start on its worker's own thread, the one that uses
            // that pool.
            asio::post(worker.io, [&worker, make, protocol, fd] {
                make(Tcp::socket(worker.io, protocol, fd), worker.pool);
            });
        }
        acceptLoop(acceptor, workers, next, make);
    });
}

Tcp::acceptor listenOn(asio::io_context &io, unsigned short port)
{
    Tcp::acceptor acceptor(io, Tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
    // The constructor already listens with the default backlog; this second call asks for a longer
    // queue, which the kernel may cap.
    acceptor.listen(8192);
    return acceptor;
}
} // namespace

int main(int argc, char *argv[])
{
    if (argc != 5 && argc != 6) {
        std::fprintf(stderr, "usage: %s EXIT_PORT TARGET_PORT USER PASSWORD [THREADS]\n", argv[0]);
        return 2;
    }
    // At least one worker is needed, for workers.front() and for the modulo in acceptLoop.
    const int threads = argc == 6 ? std::max(1, std::stoi(argv[5])) : 4;
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    // Each exit connection takes two sockets besides the pumps' pipes, so the soft limit is raised
    // to the hard one.
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
    // splice(2) to a closed socket raises SIGPIPE, which would end the whole process; ignored, it
    // becomes an error code.
    std::signal(SIGPIPE, SIG_IGN);

    // Contexts cannot be moved and connections refer to them, so each worker keeps a fixed address
    // behind a pointer.
    std::vector<std::unique_ptr<Worker>> workers;
    for (int i = 0; i < threads; ++i)
        workers.push_back(std::make_unique<Worker>());
    asio::io_context &io = workers.front()->io;
    const Login login{argv[3], argv[4]};
    Tcp::acceptor exitAcceptor = listenOn(io, (unsigned short)std::stoi(argv[1]));
    Tcp::acceptor targetAcceptor = listenOn(io, (unsigned short)std::stoi(argv[2]));
    std::size_t next = 0;
    acceptLoop(exitAcceptor, workers, next, [&login](Tcp::socket s, ChunkPool &pool) {
        std::make_shared<ExitConnection>(std::move(s), pool, login)->start();
    });
    acceptLoop(targetAcceptor, workers, next, [](Tcp::socket s, ChunkPool &) { std::make_shared<TargetConnection>(std::move(s))->start(); });
    // Printed once both ports listen, so whoever waits for this line can connect at once. The
    // flush matters when stdout is a pipe.
    std::puts("ready");
    std::fflush(stdout);
    std::vector<std::thread> running;
    for (auto &worker : workers)
        running.emplace_back([&worker] {
            // Without the guard, run() would return at once on a worker that has no connection
            // yet, and connections posted to it later would never start.
            auto guard = asio::make_work_guard(worker->io);
            worker->io.run();
        });
    for (auto &thread : running)
        thread.join();
}
