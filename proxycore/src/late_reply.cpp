#include "late_reply.h"

#include "http_reply.h"

void LateReply::send(const QHttpServerResponse &response) const
{
    if (m_socket && m_socket->state() == QAbstractSocket::ConnectedState)
        HttpReply::send(*m_responder, response);
}
