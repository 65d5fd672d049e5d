#include "http/http_request.h"

#include "common/macro.h"
#include "http/reply_envelope.h"
#include "form_fields.h"
#include "utils/logger_utils.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QUrl>

#include <QCoroNetworkReply>

namespace {
QNetworkAccessManager &manager()
{
    // Lives as long as the application, so that no awaited reply outlives it.
    // It goes while the application object is still whole: left to the
    // application's own child clean-up, its worker thread can still deliver
    // an event after the application has let go of itself, and crash.
    static QPointer<QNetworkAccessManager> nam;
    if (!nam) {
        nam = new QNetworkAccessManager(QCoreApplication::instance());
        qAddPostRoutine([] { delete nam.data(); });
    }
    return *nam;
}

QSet<QNetworkReply *> &inFlight()
{
    static QSet<QNetworkReply *> replies;
    return replies;
}

QUrl joined(const QString &baseUrl, const QString &path)
{
    QString base = baseUrl;
    while (base.endsWith(u'/'))
        base.chop(1);
    return QUrl(path.startsWith(u'/') ? base + path : base + u'/' + path);
}
} // namespace

QString methodName(Method method) { return method == Method::POST ? QStringLiteral("post") : QStringLiteral("get"); }

QByteArray HttpRequest::encodeForm(const FormParams &params) { return FormFields::encode(params); }

QCoro::Task<std::optional<ReplyBody>> HttpRequest::request(QString path, FormParams params, QString baseUrl,
                                                           OnSuccess onSuccess, OnError onError,
                                                           Headers extraHeaders, int timeoutMs)
{
    QNetworkRequest req(joined(baseUrl, path));
    req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    for (const auto &[name, value] : commonHeaders() + extraHeaders)
        req.setRawHeader(name, value);
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);

    QNetworkReply *reply = manager().post(req, encodeForm(params));
    inFlight().insert(reply);

    // Connect, send and receive time-outs: the call fails when nothing moves
    // for the time-out, measured on our own timer so that it stays apart
    // from a cancel.  A time-out while part of the body is still unsent is
    // a send time-out.
    bool timedOut = false;
    bool sending = false;
    bool sendTimedOut = false;
    QTimer idle;
    idle.setSingleShot(true);
    idle.setInterval(timeoutMs > 0 ? timeoutMs : Macro::requestTimeoutMs());
    QObject::connect(&idle, &QTimer::timeout, reply, [&timedOut, &sending, &sendTimedOut, reply] {
        // A reply that has its error already is ending on its own; aborting
        // it too would report a second error.
        if (reply->error() != QNetworkReply::NoError)
            return;
        timedOut = true;
        sendTimedOut = sending;
        reply->abort();
    });
    auto restart = [&idle] { idle.start(); };
    QObject::connect(reply, &QNetworkReply::downloadProgress, &idle, restart);
    QObject::connect(reply, &QNetworkReply::uploadProgress, &idle, [&idle, &sending](qint64 sent, qint64 total) {
        sending = sent > 0 && sent < total;
        idle.start();
    });
    idle.start();

    co_await reply;
    idle.stop();
    inFlight().remove(reply);
    reply->deleteLater();

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!timedOut && status.isValid()) {
        ReplyBody body;
        body.status = status.toInt();
        body.raw = reply->readAll();
        body.json = reply_envelope::decode(body.raw);
        if (onSuccess)
            onSuccess(body);
        co_return body;
    }
    const NetError error = HttpError::handleException(HttpError::classify(reply->error(), timedOut, sendTimedOut));
    logFailure(path, error.code, error.msg);
    if (onError)
        onError(error.code, error.msg);
    co_return std::nullopt;
}

QCoro::Task<std::optional<int>> HttpRequest::getStatus(QString url, int timeoutMs, OnError onError)
{
    QNetworkRequest req{QUrl(url)};
    QNetworkReply *reply = manager().get(req);
    inFlight().insert(reply);
    bool timedOut = false;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, reply, [&timedOut, reply] {
        timedOut = true;
        reply->abort();
    });
    limit.start(timeoutMs);

    co_await reply;
    limit.stop();
    inFlight().remove(reply);
    reply->deleteLater();

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!timedOut && status.isValid())
        co_return status.toInt();
    const NetError error = HttpError::handleException(HttpError::classify(reply->error(), timedOut));
    logFailure(reply->url().path(), error.code, error.msg);
    if (onError)
        onError(error.code, error.msg);
    co_return std::nullopt;
}

void HttpRequest::logFailure(const QString &path, int code, const QString &msg)
{
    Logger::write(QStringLiteral("request failed: %1, code %2, %3").arg(path).arg(code).arg(msg), true);
}

void HttpRequest::cancelAll()
{
    const auto replies = inFlight();
    for (QNetworkReply *reply : replies)
        reply->abort();
}
