#pragma once

#include "exit_endpoint.h"
#include "exit_fault.h"
#include "relay_engine.h"
#include "relay_pump.h"
#include "socks5_codec.h"

#include <asio.hpp>

#include <array>
#include <chrono>
#include <memory>
#include <optional>

struct PortState;

// One connection of a local program: SOCKS5 server towards the program,
// SOCKS5 client with login towards the exit, then two pumps.  It lives on
// one reactor thread of the engine from start to end.
//
// The exit is dialled the moment the program connects, and its greeting,
// login and CONNECT go out without waiting for each answer (pipelining), so
// that set-up costs about what a direct connection to the exit costs.  An
// exit that loses pipelined bytes (it answers the greeting and then fails or
// stays silent, or refuses a login it did not read whole) is dialled again
// one step at a time, and remembered.  Once it has answered the login that
// came with the greeting, it has kept them: its answer to the CONNECT may
// take as long as its way to the target takes, within the handshake's
// limit, on the one connection.
// While the exit's handshake runs the program's socket is watched: a
// program that goes (it resets the connection, or ends its side before
// sending anything for the target) ends both connections at once.  A connection that its
// exit keeps from going through gets the reply that says what the exit did
// (ExitFault), and a console line.
class RelaySession : public std::enable_shared_from_this<RelaySession>, public PumpOwner
{
public:
    using Socket = asio::ip::tcp::socket;
    using Clock = std::chrono::steady_clock;

    RelaySession(RelayEngine &engine, RelayEngine::Reactor &reactor, std::shared_ptr<const PortState> port,
                 Socket local, std::shared_ptr<const ExitEndpoint> exit);
    ~RelaySession() override;

    void start();
    void close();
    // The handshake is over and bytes flow.
    bool relaying() const { return !m_handshake && !m_closed; }
    Clock::time_point lastActive() const { return m_lastActive; }
    const PortState *portState() const { return m_port.get(); }

    void pumpMoved() override { m_lastActive = Clock::now(); }
    void pumpFinished(bool clean) override;
    std::shared_ptr<PumpOwner> keepAlive() override { return shared_from_this(); }

private:
    enum class LocalStage { Greeting, Request, Done };
    enum class ExitStage { Dialling, Method, Login, Ready, Reply };
    struct Handshake
    {
        explicit Handshake(asio::io_context &io) : timer(io), resolver(io) {}
        asio::steady_timer timer;
        asio::ip::tcp::resolver resolver;
        Clock::time_point deadline;
        std::optional<Clock::time_point> pipelineDeadline;
        std::array<std::uint8_t, 1024> localIn{};
        std::size_t localLen = 0;
        std::array<std::uint8_t, 1024> exitIn{};
        std::size_t exitLen = 0;
        LocalStage local = LocalStage::Greeting;
        ExitStage exit = ExitStage::Dialling;
        std::optional<socks5::Request> request;
        bool pipelined = false;
        // The exit answered a message that came with the greeting (the
        // login): what it does later is no loss of pipelined bytes.
        bool pipelineKept = false;
        bool connectSent = false;
        int attempt = 0;
        std::optional<ExitFault> exitFailure;
    };

    void readLocal();
    void onLocalData();
    // Once the request is read: ends the session when the program goes
    // before the handshake is over, and keeps what it sends meanwhile.
    void watchLocal();
    void dialExit();
    void onExitConnected();
    void readExit();
    void onExitData();
    void exitFailed(ExitFault fault, bool mayBePipelining);
    void sendConnectWhenReady();
    void finishHandshake(socks5::View exitReply, socks5::View exitRest);
    void armTimer();
    void onTimer();
    bool sendAll(Socket &socket, socks5::View bytes);
    void failLocal(std::uint8_t code);
    // Tells the program (and the console, and a watching port check) what
    // the exit did, and ends.
    void failForExit(ExitFault fault);

    RelayEngine &m_engine;
    RelayEngine::Reactor &m_reactor;
    std::shared_ptr<const PortState> m_port;
    Socket m_local;
    Socket m_exitSocket;
    std::shared_ptr<const ExitEndpoint> m_exit;
    std::unique_ptr<Handshake> m_handshake;
    RelayPump m_up;
    RelayPump m_down;
    Clock::time_point m_lastActive;
    bool m_closed = false;
    int m_pumpsDone = 0;
};
