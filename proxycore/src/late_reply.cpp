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
// Set on a reply aborted for its time limit, with the limit in seconds, or
// for its size, with the size.
constexpr char kLimitProperty[] = "qevLimitSec";
constexpr char kSizeProperty[] = "qevLimitBytes";

// Aborts a reply that is still under way.  A reply that already has its
// error is ending on its own (its finished() is on the way): aborting it
// again would report a second error.
void stop(QNetworkReply *reply, const char *why = nullptr, qint64 value = 0)
{
    if (reply->isFinished() || reply->error() != QNetworkReply::NoError)
        return;
    if (why)
        reply->setProperty(why, value);
    reply->abort();
}
} // namespace

void bound(QNetworkReply *reply, std::chrono::milliseconds limit, qint64 maxBytes, QTcpSocket *asker)
{
    auto *timer = new QTimer(reply);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, reply, [reply, limit] {
        stop(reply, kLimitProperty, qint64(std::chrono::duration_cast<std::chrono::seconds>(limit).count()));
    });
    timer->start(limit);
    // Qt reports progress at most every 100 ms and only as data comes, and
    // its HTTP thread never learns a read buffer size set before a POST has
    // started: by progress alone, a body that passes the limit in one burst
    // and then stalls would wait out the time limit.  So the length as
    // announced, and what has come, are looked at as soon as they are known.
    const auto tooBig = [reply, maxBytes](qint64 received, qint64 total) {
        if (received > maxBytes || total > maxBytes)
            stop(reply, kSizeProperty, maxBytes);
    };
    const auto held = [reply, tooBig] {
        tooBig(reply->bytesAvailable(), reply->header(QNetworkRequest::ContentLengthHeader).toLongLong());
    };
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, tooBig);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, held);
    QObject::connect(reply, &QIODevice::readyRead, reply, held);
    if (!asker || asker->state() != QAbstractSocket::ConnectedState) {
        QMetaObject::invokeMethod(reply, [reply] { stop(reply); }, Qt::QueuedConnection);
        return;
    }
    QObject::connect(asker, &QAbstractSocket::disconnected, reply, [reply] { stop(reply); });
    QObject::connect(asker, &QObject::destroyed, reply, [reply] { stop(reply); });
}

QString failure(const QNetworkReply *reply)
{
    if (const QVariant limit = reply->property(kLimitProperty); limit.isValid())
        return QStringLiteral("no answer within %1 s").arg(limit.toLongLong());
    if (const QVariant size = reply->property(kSizeProperty); size.isValid())
        return QStringLiteral("the answer passes %1 bytes").arg(size.toLongLong());
    // An abort cuts the body short even when the head came.
    if (!reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()
        || reply->error() == QNetworkReply::OperationCanceledError)
        return reply->errorString();
    return {};
}

} // namespace AskedReply
