#include "late_reply.h"

#include "body_limit.h"
#include "http_reply.h"

void LateReply::send(const QHttpServerResponse &response) const
{
    if (m_socket && m_socket->state() == QAbstractSocket::ConnectedState)
        HttpReply::send(*m_responder, response);
}

QTcpSocket *RequestSocketServer::nextPendingConnection()
{
    QTcpSocket *socket = QTcpServer::nextPendingConnection();
    if (socket) {
        BodyLimit::watch(socket, parent());
        *m_current = socket;
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { *m_current = socket; });
    }
    return socket;
}
