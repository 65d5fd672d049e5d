#pragma once

#include <QHttpServerResponder>
#include <QHttpServerResponse>
#include <QPointer>
#include <QTcpSocket>

#include <memory>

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
