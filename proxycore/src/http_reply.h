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
// Writes `response` through a responder kept for a late answer.
void send(QHttpServerResponder &responder, const QHttpServerResponse &response);
// 403 for a peer that may not use the endpoint.
QHttpServerResponse forbidden();

} // namespace HttpReply
