#include "http_reply.h"

namespace HttpReply {

ordered_json envelope(int code, const QString &msg, const ordered_json &data)
{
    ordered_json out{{"code", code}, {"msg", msg.toStdString()}};
    if (!data.is_null())
        out["data"] = data;
    return out;
}

QByteArray jsonBytes(const ordered_json &value)
{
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
    responder.write(response.data(), response.mimeType(), response.statusCode());
}

QHttpServerResponse forbidden()
{
    return json(envelope(403, QStringLiteral("only this machine may use this endpoint")),
                QHttpServerResponse::StatusCode::Forbidden);
}

} // namespace HttpReply
