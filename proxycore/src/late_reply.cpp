#include "late_reply.h"

#include "http_reply.h"

#include <QNetworkReply>
#include <QTimer>

void LateReply::send(const QHttpServerResponse &response) const
{
    if (m_socket && m_socket->state() == QAbstractSocket::ConnectedState)
        HttpReply::send(*m_responder, response);
}

namespace AskedReply {

namespace {
// Set on a reply aborted for its limit, with the limit in seconds.
constexpr char kLimitProperty[] = "qevLimitSec";
} // namespace

void bound(QNetworkReply *reply, std::chrono::milliseconds limit, QTcpSocket *asker)
{
    auto *timer = new QTimer(reply);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, reply, [reply, limit] {
        reply->setProperty(kLimitProperty, qint64(std::chrono::duration_cast<std::chrono::seconds>(limit).count()));
        reply->abort();
    });
    timer->start(limit);
    if (!asker || asker->state() != QAbstractSocket::ConnectedState) {
        QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
        return;
    }
    QObject::connect(asker, &QAbstractSocket::disconnected, reply, &QNetworkReply::abort);
    QObject::connect(asker, &QObject::destroyed, reply, &QNetworkReply::abort);
}

QString failure(const QNetworkReply *reply)
{
    if (const QVariant limit = reply->property(kLimitProperty); limit.isValid())
        return QStringLiteral("no answer within %1 s").arg(limit.toLongLong());
    // An abort cuts the body short even when the head came.
    if (!reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()
        || reply->error() == QNetworkReply::OperationCanceledError)
        return reply->errorString();
    return {};
}

} // namespace AskedReply
