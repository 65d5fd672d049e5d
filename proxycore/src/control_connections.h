#pragma once

#include "core_config.h"

#include <QHttpServerResponse>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <cstdint>
#include <vector>

class QHostAddress;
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
// (waiting for a request of which nothing has come); when every one is
// talking, it waits on probation if it may be the starter's, and is
// refused otherwise.
inline constexpr int kMaxConnections = 256;
inline constexpr int kMaxPerPeer = 64;
// A request being answered gets the time its work may take
// (CoreConfig::requestTimeout) and this much more for the reply to leave;
// then its connection is closed.
inline constexpr int kAnswerGraceMs = 5'000;
// The starter's connections: those whose request showed the client token
// (CoreConfig::clientToken) from this machine.  They are counted in no
// other limit and never dropped for another connection; past this many,
// the starter's own connection idle longest goes.
inline constexpr int kMaxClientConnections = 16;
// A connection that finds the limits full and nothing idle to drop, and
// that calls as the starter does (from the address it reached), is held
// on probation, at most this many at once (the oldest idle one goes
// first), for this long: its first request must show the client token, or
// it is answered 503 and closed.
inline constexpr int kMaxProbation = 16;
inline constexpr int kProbationMs = 3'000;
// When probation too is full of talking connections, the new one is held
// on trial, counted nowhere else, only until the head of its first request
// is read (within kProbationMs): the client token makes it the starter's,
// anything else closes it unanswered.  At most this many at once; past
// that the one on trial longest goes, so that anyone's crowd of trials
// never keeps out the starter, whose head comes with its connection.
inline constexpr int kMaxTrials = 16;
// How many new connections the kernel holds for each listener until the
// server takes them.
inline constexpr int kListenBacklog = 1024;

} // namespace ControlLimits

class ConnectionWatch;

// The connections of the control API on every one of its listeners, held
// within ControlLimits.  Lives on the control thread and outlives the HTTP
// server (and so every connection).
class ControlConnections
{
public:
    explicit ControlConnections(const CoreConfig &config) : m_config(config) {}
    ControlConnections(const ControlConnections &) = delete;
    ControlConnections &operator=(const ControlConnections &) = delete;

    // Takes a connection just accepted under watch.  Drops the connection
    // idle longest when the new one passes a limit; when nothing can be
    // dropped, holds the new one on probation if it may be the starter's
    // (it comes from the address it reached, as a program of this machine
    // calling the core does), or on trial when probation is full of
    // talking connections too, and otherwise refuses it: false, and the
    // caller closes it.  So no peer holds more than its share at any
    // moment, and a starter that sends the token is never refused.
    bool admit(QTcpSocket *socket);
    // The request of `socket` reached its handler: it has the answer's time
    // (ControlLimits::kAnswerGraceMs), and the connection closes after the
    // reply when the request asked for it (Connection: close, or HTTP/1.0
    // without keep-alive).  A request with the client token makes its
    // connection the starter's.  False when the request may not be served
    // (a connection on probation without the token): the caller answers
    // busy(), and the connection closes after it.
    bool requestHandled(QTcpSocket *socket, const QHttpServerRequest &request);

    // The reply to a request refused by requestHandled().
    static QHttpServerResponse busy();

private:
    friend class ConnectionWatch;
    void forget(ConnectionWatch *watch);
    std::uint64_t nextTurn() { return ++m_turn; }
    bool showsClientToken(const QHttpServerRequest &request) const;
    // Whether the header lines (name and value) show the client token, from
    // a peer of this machine.
    bool showsClientToken(const QList<QPair<QByteArray, QByteArray>> &headers, const QHostAddress &peer) const;
    // The starter's connection `watch` joined its share.
    void clientJoined(ConnectionWatch *watch);
    int answerMs() const;

    const CoreConfig &m_config; // the core's, which outlives the connections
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
    // Null once this turn of the event loop has taken its share of new
    // connections (kAcceptsPerTurn); the rest wait and are taken on the
    // next turn.  Qt's listener accepts as long as connections come, so a
    // flood faster than the server takes them would otherwise hold the
    // control thread and starve every connection already talking.
    QTcpSocket *nextPendingConnection() override;

private:
    static constexpr int kAcceptsPerTurn = 16;
    void nextTurn();

    QPointer<QTcpSocket> *m_current;
    ControlConnections *m_connections;
    int m_turnLeft = kAcceptsPerTurn;
    bool m_turnAsked = false;
};
