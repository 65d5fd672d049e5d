#include "relay_session.h"

#include "relay_port.h"

#include <cstring>

namespace {
using namespace socks5;
using Tcp = asio::ip::tcp;

// How long a pipelined exit may stay silent before it counts as one that
// loses pipelined bytes.
constexpr auto kPipelineFallback = std::chrono::milliseconds(2000);

template <std::size_t N>
void consume(std::array<std::uint8_t, N> &buffer, std::size_t &length, std::size_t used)
{
    std::memmove(buffer.data(), buffer.data() + used, length - used);
    length -= used;
}

void append(Bytes &out, const Bytes &more) { out.insert(out.end(), more.begin(), more.end()); }

// Why no connection to the exit came about.
ExitFault dialFault(const asio::error_code &ec)
{
    return ec == asio::error::connection_refused ? ExitFault::Refused : ExitFault::Unreachable;
}
} // namespace

RelaySession::RelaySession(RelayEngine &engine, RelayEngine::Reactor &reactor,
                           std::shared_ptr<const PortState> port, Socket local,
                           std::shared_ptr<const ExitEndpoint> exit)
    : m_engine(engine), m_reactor(reactor), m_port(std::move(port)), m_local(std::move(local)),
      m_exitSocket(reactor.io), m_exit(std::move(exit)), m_up(m_local, m_exitSocket, reactor.pool, *this),
      m_down(m_exitSocket, m_local, reactor.pool, *this), m_lastActive(Clock::now())
{
}

RelaySession::~RelaySession() { m_reactor.forget(this); }

void RelaySession::start()
{
    asio::error_code ec;
    m_local.set_option(Tcp::no_delay(true), ec);
    m_local.non_blocking(true, ec);
    if (ec) {
        close();
        return;
    }
    m_handshake = std::make_unique<Handshake>(m_reactor.io);
    m_handshake->deadline = Clock::now() + m_engine.options().handshakeTimeout;
    m_handshake->pipelined = m_engine.options().exitPipelining
                             && m_engine.pipeliningAllowed(m_exit->address());
    // A login SOCKS5 cannot carry (RFC 1929: 255 bytes each) is never sent:
    // the program is told so once its request is read.
    const bool loginFits = m_exit->user.empty() || !login(m_exit->user, m_exit->password).empty();
    if (!loginFits)
        m_handshake->exitFailure = ExitFault::LoginTooLong;
    // The greeting usually comes with the connection: it is answered before
    // the exit is dialled, so that the program's next message is on its way
    // while the exit connects.
    readLocal();
    if (m_closed || !m_handshake)
        return;
    if (loginFits)
        dialExit();
    if (!m_closed && m_handshake)
        armTimer();
}

void RelaySession::close()
{
    if (m_closed)
        return;
    m_closed = true;
    m_reactor.forget(this);
    m_handshake.reset();
    m_up.stop();
    m_down.stop();
    asio::error_code ignored;
    m_local.close(ignored);
    m_exitSocket.close(ignored);
}

void RelaySession::pumpFinished(bool clean)
{
    if (!clean || ++m_pumpsDone == 2)
        close();
}

bool RelaySession::sendAll(Socket &socket, View bytes)
{
    // Handshake messages are a few hundred bytes on a fresh connection: they
    // always fit the socket's send buffer, so a send that cannot finish at
    // once means the peer is gone.
    while (!bytes.empty()) {
        asio::error_code ec;
        const std::size_t n = socket.send(asio::buffer(bytes.data(), bytes.size()), 0, ec);
        if (ec)
            return false;
        bytes = bytes.subspan(n);
    }
    return true;
}

void RelaySession::failLocal(std::uint8_t code)
{
    const Bytes answer = reply(code);
    sendAll(m_local, answer);
    close();
}

void RelaySession::failForExit(ExitFault fault)
{
    const std::uint8_t code = exit_fault::replyCode(fault);
    asio::error_code ec;
    const Tcp::endpoint program = m_local.remote_endpoint(ec);
    if (!ec)
        m_engine.noteFault(program, fault);
    m_engine.sayOncePerSpell("port " + std::to_string(m_port->number) + ": " + exit_fault::describe(fault) + " (exit "
                             + m_exit->address() + ", reply " + std::to_string(code) + ")");
    failLocal(code);
}

// ---- towards the local program ---------------------------------------------

void RelaySession::readLocal()
{
    Handshake &h = *m_handshake;
    if (h.localLen == h.localIn.size()) {
        close();
        return;
    }
    // Read what is there now; wait only when nothing is.
    asio::error_code ec;
    const std::size_t n =
        m_local.read_some(asio::buffer(h.localIn.data() + h.localLen, h.localIn.size() - h.localLen), ec);
    if (!ec) {
        h.localLen += n;
        onLocalData();
        return;
    }
    if (ec != asio::error::would_block && ec != asio::error::try_again) {
        close();
        return;
    }
    m_local.async_wait(Socket::wait_read, [this, self = shared_from_this()](const asio::error_code &ec) {
        if (m_closed || !m_handshake)
            return;
        if (ec) {
            close();
            return;
        }
        readLocal();
    });
}

void RelaySession::onLocalData()
{
    Handshake &h = *m_handshake;
    for (;;) {
        const View in(h.localIn.data(), h.localLen);
        std::size_t used = 0;
        if (h.local == LocalStage::Greeting) {
            Greeting greeting;
            const Parse result = parseGreeting(in, used, greeting);
            if (result == Parse::NeedMore)
                return readLocal();
            if (result == Parse::Bad)
                return close();
            consume(h.localIn, h.localLen, used);
            if (!greeting.offersNoAuth) {
                sendAll(m_local, Bytes{kVersion, kMethodNone});
                return close();
            }
            if (!sendAll(m_local, Bytes{kVersion, kMethodNoAuth}))
                return close();
            h.local = LocalStage::Request;
            continue;
        }
        Request request;
        const Parse result = parseRequest(in, used, request);
        if (result == Parse::NeedMore)
            return readLocal();
        if (result == Parse::Bad)
            return close();
        // What follows the request is early data for the target; it stays
        // in the buffer and goes to the exit after the handshake.
        consume(h.localIn, h.localLen, used);
        if (request.reply != kSucceeded)
            return failLocal(request.reply);
        h.request = std::move(request);
        h.local = LocalStage::Done;
        sendConnectWhenReady();
        if (!m_closed && m_handshake)
            watchLocal();
        return;
    }
}

void RelaySession::watchLocal()
{
    Handshake &h = *m_handshake;
    // Early data that fills the buffer waits for the pumps, which see the
    // program's end as well.
    if (h.localLen == h.localIn.size())
        return;
    m_local.async_wait(Socket::wait_read, [this, self = shared_from_this()](const asio::error_code &ec) {
        if (m_closed || !m_handshake)
            return;
        if (ec)
            return close();
        Handshake &h = *m_handshake;
        asio::error_code readError;
        const std::size_t n =
            m_local.read_some(asio::buffer(h.localIn.data() + h.localLen, h.localIn.size() - h.localLen), readError);
        if (!readError) {
            h.localLen += n;
            return watchLocal();
        }
        if (readError == asio::error::would_block || readError == asio::error::try_again)
            return watchLocal();
        // A program that ends its side after sending data for the target
        // may still read the answer (a half-close, which the pumps pass on
        // once the exit is ready).  One that ends it with nothing sent, or
        // resets the connection, has gone: nothing waits for the exit.
        if (readError == asio::error::eof && h.localLen > 0)
            return;
        close();
    });
}

// ---- towards the exit ------------------------------------------------------

void RelaySession::dialExit()
{
    Handshake &h = *m_handshake;
    h.exit = ExitStage::Dialling;
    h.exitLen = 0;
    h.connectSent = false;
    const int attempt = ++h.attempt;
    auto connected = [this, self = shared_from_this(), attempt](const asio::error_code &ec) {
        if (m_closed || !m_handshake || m_handshake->attempt != attempt)
            return;
        if (ec)
            return exitFailed(dialFault(ec), false);
        onExitConnected();
    };
    asio::error_code ec;
    const asio::ip::address address = asio::ip::make_address(m_exit->host, ec);
    if (!ec) {
        m_exitSocket.async_connect(Tcp::endpoint(address, m_exit->port), std::move(connected));
        return;
    }
    h.resolver.async_resolve(
        m_exit->host, std::to_string(m_exit->port),
        [this, self = shared_from_this(), attempt, connected = std::move(connected)](
            const asio::error_code &ec, Tcp::resolver::results_type results) mutable {
            if (m_closed || !m_handshake || m_handshake->attempt != attempt)
                return;
            if (ec)
                return exitFailed(ExitFault::Unreachable, false);
            asio::async_connect(m_exitSocket, results,
                                [connected = std::move(connected)](const asio::error_code &ec,
                                                                   const Tcp::endpoint &) { connected(ec); });
        });
}

void RelaySession::onExitConnected()
{
    Handshake &h = *m_handshake;
    asio::error_code ec;
    m_exitSocket.set_option(Tcp::no_delay(true), ec);
    m_exitSocket.non_blocking(true, ec);
    const bool withLogin = !m_exit->user.empty();
    Bytes out = greeting(withLogin);
    if (h.pipelined) {
        if (withLogin)
            append(out, login(m_exit->user, m_exit->password));
        if (h.request) {
            append(out, connectRequest(h.request->target));
            h.connectSent = true;
        }
    }
    if (!sendAll(m_exitSocket, out))
        return exitFailed(ExitFault::Broken, true);
    if (h.pipelined) {
        h.pipelineDeadline = Clock::now() + kPipelineFallback;
        armTimer();
    }
    h.exit = ExitStage::Method;
    readExit();
}

void RelaySession::readExit()
{
    Handshake &h = *m_handshake;
    if (h.exitLen == h.exitIn.size())
        return exitFailed(ExitFault::Broken, false);
    const int attempt = h.attempt;
    m_exitSocket.async_read_some(
        asio::buffer(h.exitIn.data() + h.exitLen, h.exitIn.size() - h.exitLen),
        [this, self = shared_from_this(), attempt](const asio::error_code &ec, std::size_t n) {
            if (m_closed || !m_handshake || m_handshake->attempt != attempt)
                return;
            if (ec)
                return exitFailed(ExitFault::Broken, true);
            m_handshake->exitLen += n;
            onExitData();
        });
}

void RelaySession::onExitData()
{
    Handshake &h = *m_handshake;
    const bool withLogin = !m_exit->user.empty();
    for (;;) {
        const View in(h.exitIn.data(), h.exitLen);
        std::size_t used = 0;
        switch (h.exit) {
        case ExitStage::Method: {
            std::uint8_t method = 0;
            const Parse result = parseMethodChoice(in, used, method);
            if (result == Parse::NeedMore)
                return readExit();
            if (result == Parse::Bad)
                return exitFailed(ExitFault::Broken, true);
            consume(h.exitIn, h.exitLen, used);
            // The exit takes none of the ways of logging in offered.
            if (method != (withLogin ? kMethodUserPass : kMethodNoAuth))
                return exitFailed(ExitFault::LoginRefused, false);
            if (withLogin) {
                if (!h.pipelined && !sendAll(m_exitSocket, login(m_exit->user, m_exit->password)))
                    return exitFailed(ExitFault::Broken, false);
                h.exit = ExitStage::Login;
                continue;
            }
            break;
        }
        case ExitStage::Login: {
            std::uint8_t status = 0;
            const Parse result = parseLoginStatus(in, used, status);
            if (result == Parse::NeedMore)
                return readExit();
            if (result == Parse::Bad)
                return exitFailed(ExitFault::Broken, true);
            consume(h.exitIn, h.exitLen, used);
            // An exit that lost the pipelined bytes may take the next
            // message for the login and refuse it: one step at a time tells.
            if (status != 0)
                return exitFailed(ExitFault::LoginRefused, true);
            // The exit took the login that came with the greeting: it keeps
            // pipelined bytes, and the CONNECT's answer takes what the way
            // to the target takes, within the handshake's limit.
            h.pipelineKept = h.pipelined;
            h.pipelineDeadline.reset();
            break;
        }
        case ExitStage::Reply: {
            std::uint8_t code = 0;
            const Parse result = parseReply(in, used, code);
            if (result == Parse::NeedMore)
                return readExit();
            if (result == Parse::Bad)
                return exitFailed(ExitFault::Broken, true);
            if (code != kSucceeded) {
                // The exit could not reach the target: the program gets the
                // exit's own answer.
                sendAll(m_local, in.first(used));
                return close();
            }
            return finishHandshake(in.first(used), in.subspan(used));
        }
        case ExitStage::Dialling:
        case ExitStage::Ready:
            return exitFailed(ExitFault::Broken, false);
        }
        // Logged in (or no login needed).
        if (h.connectSent) {
            h.exit = ExitStage::Reply;
            continue;
        }
        h.pipelineDeadline.reset();
        h.exit = ExitStage::Ready;
        return sendConnectWhenReady();
    }
}

void RelaySession::sendConnectWhenReady()
{
    Handshake &h = *m_handshake;
    if (!h.request)
        return;
    if (h.exitFailure)
        return failForExit(*h.exitFailure);
    if (h.connectSent)
        return;
    const bool ready = h.exit == ExitStage::Ready;
    const bool pipelineNow = h.pipelined && (h.exit == ExitStage::Method || h.exit == ExitStage::Login);
    if (!ready && !pipelineNow)
        return;
    if (!sendAll(m_exitSocket, connectRequest(h.request->target)))
        return exitFailed(ExitFault::Broken, true);
    h.connectSent = true;
    if (ready) {
        h.exit = ExitStage::Reply;
        readExit();
    }
}

void RelaySession::exitFailed(ExitFault fault, bool mayBePipelining)
{
    Handshake &h = *m_handshake;
    if (h.pipelined && mayBePipelining && !h.pipelineKept) {
        // Perhaps the exit dropped the bytes that came before their turn:
        // dial again and take one step at a time.  The exit stays marked for
        // the life of the relay: the login only changes with a new start.
        m_engine.forbidPipelining(m_exit->address());
        h.pipelined = false;
        h.pipelineDeadline.reset();
        asio::error_code ignored;
        m_exitSocket.close(ignored);
        return dialExit();
    }
    h.exitFailure = fault;
    h.pipelineDeadline.reset();
    asio::error_code ignored;
    m_exitSocket.close(ignored);
    if (h.request)
        failForExit(fault);
}

void RelaySession::finishHandshake(View exitReply, View exitRest)
{
    Handshake &h = *m_handshake;
    if (!sendAll(m_local, exitReply) || !sendAll(m_local, exitRest)
        || !sendAll(m_exitSocket, View(h.localIn.data(), h.localLen))) {
        return close();
    }
    // The pumps read the program from here on.
    asio::error_code ignored;
    m_local.cancel(ignored);
    m_handshake.reset();
    m_lastActive = Clock::now();
    m_up.start();
    m_down.start();
}

void RelaySession::armTimer()
{
    Handshake &h = *m_handshake;
    Clock::time_point at = h.deadline;
    if (h.pipelineDeadline && *h.pipelineDeadline < at)
        at = *h.pipelineDeadline;
    h.timer.expires_at(at);
    h.timer.async_wait([this, self = shared_from_this()](const asio::error_code &ec) {
        if (!ec && !m_closed && m_handshake)
            onTimer();
    });
}

void RelaySession::onTimer()
{
    Handshake &h = *m_handshake;
    const auto now = Clock::now();
    if (now >= h.deadline) {
        if (!h.request)
            return close();
        // Where the exit has got to says what kept it.
        switch (h.exit) {
        case ExitStage::Dialling:
            return failForExit(ExitFault::Unreachable);
        case ExitStage::Reply:
            return failForExit(ExitFault::TargetSilent);
        case ExitStage::Method:
        case ExitStage::Login:
        case ExitStage::Ready:
            break;
        }
        return failForExit(ExitFault::Silent);
    }
    if (h.pipelineDeadline && now >= *h.pipelineDeadline) {
        h.pipelineDeadline.reset();
        exitFailed(ExitFault::Silent, true);
        if (m_closed || !m_handshake)
            return;
    }
    armTimer();
}
