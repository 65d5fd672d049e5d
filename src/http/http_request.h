#pragma once

#include "http/http_exception.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <QCoroTask>
#include <nlohmann/json.hpp>

#include <functional>
#include <optional>

enum class Method { POST, GET };
// The method names of the transport.
QString methodName(Method method);

// A form body: names and values in the order they are sent.
using FormParams = QList<QPair<QString, QString>>;

// One reply of the server, whatever its HTTP status.
struct ReplyBody
{
    int status = 0;
    QByteArray raw;
    // The decoded body when it is JSON; discarded otherwise.
    nlohmann::ordered_json json = nlohmann::ordered_json::value_t::discarded;

    bool isJson() const { return !json.is_discarded(); }
    QString text() const { return QString::fromUtf8(raw); }
};

// The transport: one form-encoded POST with the common headers.
class HttpRequest
{
public:
    using OnSuccess = std::function<void(const ReplyBody &)>;
    using OnError = std::function<void(int code, const QString &msg)>;
    using Headers = QList<QPair<QByteArray, QByteArray>>;

    // Posts `params` to baseUrl + path.  A reply calls onSuccess and gives
    // the body; a client-side failure calls onError and gives nothing.
    // `extraHeaders` go after the common headers, on this call only.  The
    // call times out when nothing moves for `timeoutMs` (0: the request
    // time-out of the settings).
    static QCoro::Task<std::optional<ReplyBody>> request(QString path, FormParams params, QString baseUrl,
                                                         OnSuccess onSuccess = {}, OnError onError = {},
                                                         Headers extraHeaders = {}, int timeoutMs = 0);

    // One plain GET of `url`, without the common headers or a body, of
    // which only the status counts: the status of the reply, or none after
    // onError for a call that got no reply within `timeoutMs` (1004) or
    // none at all.
    static QCoro::Task<std::optional<int>> getStatus(QString url, int timeoutMs, OnError onError = {});

    // The form body: every name and value percent-encoded.
    static QByteArray encodeForm(const FormParams &params);
    // The headers sent with every call, rebuilt for each one.
    static Headers commonHeaders();

    // Ends every call in flight with code 1005.
    static void cancelAll();

    // The console line of a failed call: its path, code and message, never
    // its form or headers.
    static void logFailure(const QString &path, int code, const QString &msg);
};
