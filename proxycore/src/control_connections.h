#pragma once

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <cstdint>
#include <vector>

class QHttpServerRequest;

// How long and how many connections of the control API are held.  The API
// listens on the LAN address too, so that no peer (nor all of them
// together) can hold the client's descriptors and memory for long.
namespace ControlLimits {

// A connection must bring a whole request (head and body) within this
// time: from when it opens, and for each later request on a kept-alive
// connection from its first byte.
inline constexpr int kRequestMs = 10'000;
// A kept-alive connection may wait this long after a reply for the first
// byte of its next request.
inline constexpr int kKeepAliveMs = 5'000;
// The most connections held at once, in all and from one peer address.
// Beyond that a new connection takes the place of the one idle longest
// (waiting for a request, or still sending one), or is refused when every
// connection is being answered.
inline constexpr int kMaxConnections = 256;
inline constexpr int kMaxPerPeer = 64;

} // namespace ControlLimits

class ConnectionWatch;

// The connections of the control API on every one of its listeners, held
// within ControlLimits.  Lives on the control thread and outlives the HTTP
// server (and so every connection).
class ControlConnections
{
public:
    ControlConnections() = default;
    ControlConnections(const ControlConnections &) = delete;
    ControlConnections &operator=(const ControlConnections &) = delete;

    // Takes a connection just accepted under watch; false when it must be
    // refused (it is closed then).  Drops the connection idle longest when
    // the new one passes a limit.
    bool admit(QTcpSocket *socket);
    // The request of `socket` reached its handler: no time-out runs while
    // it is answered, and the connection closes after the reply when the
    // request asked for it (Connection: close, or HTTP/1.0 without
    // keep-alive).
    void requestHandled(QTcpSocket *socket, const QHttpServerRequest &request);

    int count() const { return int(m_watches.size()); }

private:
    friend class ConnectionWatch;
    void forget(ConnectionWatch *watch);
    std::uint64_t nextTurn() { return ++m_turn; }

    std::vector<ConnectionWatch *> m_watches;
    std::uint64_t m_turn = 0;
};

// A listener for the control API.  Each connection it hands out is held
// within ControlLimits, bounded in what each request may send (BodyLimit),
// and tells which socket the request being handled came on.  Its
// connections report their data to these watches first (before the HTTP
// server, its parent, reads it), which is when a handler runs.
class RequestSocketServer : public QTcpServer
{
public:
    RequestSocketServer(QPointer<QTcpSocket> *current, ControlConnections *connections, QObject *parent)
        : QTcpServer(parent), m_current(current), m_connections(connections)
    {
    }
    QTcpSocket *nextPendingConnection() override;

private:
    QPointer<QTcpSocket> *m_current;
    ControlConnections *m_connections;
};
