#pragma once

#include <QByteArray>

class QObject;
class QTcpSocket;

// Bounds what one request to the control API may send.  A request whose
// head announces a longer body is answered 413 at once, before any of the
// body is read; one that sends more than the bound without announcing it
// (a chunked body) is answered 413 as soon as it passes the bound.  Either
// way the HTTP server reads nothing more of the connection: what the peer
// still sends is dropped as it comes, so that memory stays flat, and the
// connection is closed.
namespace BodyLimit {

// The most a request body may hold.  A batch binding of 1,000 records in
// the client's form is about 530,000 bytes.
inline constexpr qint64 kMaxBodyBytes = 1024 * 1024;
// Room for the request line and the headers besides the body.
inline constexpr qint64 kMaxHeadBytes = 16 * 1024;

// Watches the requests on `socket`, read by `httpServer`.  Called before
// the HTTP server connects to the socket, so that the watch sees each piece
// of data first.
void watch(QTcpSocket *socket, QObject *httpServer);
// The request on `socket` reached its handler: the next one is counted
// from nothing.
void requestHandled(QTcpSocket *socket);

// The body length a request head announces (Content-Length), -1 when it
// announces none.  A length too long for a number counts as the largest.
qint64 announcedLength(const QByteArray &head);

} // namespace BodyLimit
