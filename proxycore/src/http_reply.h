#pragma once

#include <QHttpServerResponder>
#include <QHttpServerResponse>

#include <nlohmann/json.hpp>

// Reply forms of the control API.
namespace HttpReply {

using nlohmann::ordered_json;

// {"code": code, "msg": msg} with `data` when it is not null.
ordered_json envelope(int code, const QString &msg, const ordered_json &data = nullptr);
QByteArray jsonBytes(const ordered_json &value);
QHttpServerResponse json(const ordered_json &value,
                         QHttpServerResponse::StatusCode status = QHttpServerResponse::StatusCode::Ok);
QHttpServerResponse text(const QByteArray &body,
                         QHttpServerResponse::StatusCode status = QHttpServerResponse::StatusCode::Ok);
// Writes `response`, with its headers, through a responder kept for a late
// answer; the responder is used up.
void send(QHttpServerResponder &responder, const QHttpServerResponse &response);
// 403 for a peer or a request that may not use the endpoint.
QHttpServerResponse forbidden(const QString &reason = QStringLiteral("only this machine may use this endpoint"));
// 405 for an endpoint that takes POST only.
QHttpServerResponse postOnly();
// The whole 413 reply for a request whose body passes `limit` bytes, with
// "Connection: close", written straight to the socket.
QByteArray tooLarge(qint64 limit);

} // namespace HttpReply
