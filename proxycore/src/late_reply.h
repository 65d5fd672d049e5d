#pragma once

#include <QHttpServerResponder>
#include <QHttpServerResponse>
#include <QPointer>
#include <QTcpSocket>

#include <chrono>
#include <memory>

class QNetworkReply;

// An answer given after the handler has returned (the extraction link, the
// port check).  Qt HttpServer 6.4 keeps a plain socket pointer in the
// responder and deletes the socket as soon as the peer goes away, so writing
// a late answer to a peer that gave up would touch freed memory.  A late
// reply keeps a guarded pointer to the request's socket and writes only
// while the socket is still there.
class LateReply
{
public:
    LateReply(QHttpServerResponder &&responder, QTcpSocket *socket)
        : m_responder(std::make_shared<QHttpServerResponder>(std::move(responder))), m_socket(socket)
    {
    }
    void send(const QHttpServerResponse &response) const;

private:
    std::shared_ptr<QHttpServerResponder> m_responder;
    QPointer<QTcpSocket> m_socket;
};

// The core's own request that a late answer waits for (the resource API).
// It is aborted once `limit` has passed since it began, however the server
// trickles, once its body passes `maxBytes`, and at once when the asker's
// connection goes away (or is already gone), so that it never outlives the
// one who asked.  Call it after connecting to the reply's finished().
namespace AskedReply {

void bound(QNetworkReply *reply, std::chrono::milliseconds limit, qint64 maxBytes, QTcpSocket *asker);
// Why a finished reply brought no whole answer: "no answer within N s"
// after the limit, "the answer passes N bytes" past its size, else the
// network's reason; empty when an HTTP reply came whole (any status).
QString failure(const QNetworkReply *reply);

} // namespace AskedReply
