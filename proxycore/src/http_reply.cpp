/*
 * Builds the JSON and text replies of the control API, nearly all through the same few steps:
 * envelope() makes the object, jsonBytes() the bytes and json() the response. tooLarge() stops at
 * the bytes and writes its own HTTP head, since it goes to the socket without a response object.
 */
#include "http_reply.h"

namespace HttpReply {

ordered_json envelope(int code, const QString &msg, const ordered_json &data)
{
    ordered_json out{{"code", code}, {"msg", msg.toStdString()}};
    // Null leaves the key out, while an empty array or object is still sent.
    if (!data.is_null())
        out["data"] = data;
    return out;
}

QByteArray jsonBytes(const ordered_json &value)
{
    // The replace handler puts U+FFFD for invalid UTF-8, where the default one would throw.
    return QByteArray::fromStdString(value.dump(-1, ' ', false, ordered_json::error_handler_t::replace));
}

QHttpServerResponse json(const ordered_json &value, QHttpServerResponse::StatusCode status)
{
    return QHttpServerResponse(QByteArrayLiteral("application/json"), jsonBytes(value), status);
}

QHttpServerResponse text(const QByteArray &body, QHttpServerResponse::StatusCode status)
{
    return QHttpServerResponse(QByteArrayLiteral("text/plain; charset=utf-8"), body, status);
}

void send(QHttpServerResponder &responder, const QHttpServerResponse &response)
{
    response.write(std::move(responder));
}

QHttpServerResponse forbidden(const QString &reason)
{
    return json(envelope(403, reason), QHttpServerResponse::StatusCode::Forbidden);
}

QHttpServerResponse postOnly()
{
    QHttpServerResponse response = json(envelope(405, QStringLiteral("this endpoint takes POST only")),
                                        QHttpServerResponse::StatusCode::MethodNotAllowed);
    // HTTP requires a 405 reply to name the allowed methods.
    response.setHeader(QByteArrayLiteral("Allow"), QByteArrayLiteral("POST"));
    return response;
}

QByteArray tooLarge(qint64 limit)
{
    // The body is made first because Content-Length needs its size in bytes.
    const QByteArray body = jsonBytes(envelope(413, QStringLiteral("a request body may hold at most %1 bytes").arg(limit)));
    return QByteArrayLiteral("HTTP/1.1 413 Payload Too Large\r\nContent-Type: application/json\r\nContent-Length: ")
           + QByteArray::number(body.size()) + QByteArrayLiteral("\r\nConnection: close\r\n\r\n") + body;
}

} // namespace HttpReply
