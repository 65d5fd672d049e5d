/*
 * Sends a form, repeats it while the failure qualifies, then turns the last outcome into a
 * callback, where its case has one, and an awaited payload. send() owns the loop and hands a
 * received body to handleData(), which picks the outcome by path and code; transport failures go
 * straight to reportFailure(). The last two share g_replyReported, a pointer to the running
 * dispatch's flag, so dispatching must stay synchronous: suspending inside it would leave the
 * pointer set for unrelated replies.
 */
#include "http/request.h"

#include "http/reply_envelope.h"
#include "lang/translation_mgr.h"
#include "utils/feedback_overlay.h"
#include "utils/logger_utils.h"

#include <QCoroTimer>

#include <chrono>
#include <utility>

using Json = Request::Json;
using reply_envelope::isEnvelope;
using reply_envelope::messageOf;
using reply_envelope::payloadOf;
using reply_envelope::retData;

namespace {
// Whether the reply being dispatched has made its failure report; none
// outside a dispatch.
bool *g_replyReported = nullptr;

// One reply's dispatch: it reports a failure at most once.
struct ReplyDispatch
{
    ReplyDispatch() = default;
    ~ReplyDispatch() { g_replyReported = outer; }
    // The global holds this object's address, and a copy's destructor would restore the outer
    // pointer a second time.
    ReplyDispatch(const ReplyDispatch &) = delete;
    ReplyDispatch &operator=(const ReplyDispatch &) = delete;

    bool reported = false;
    // Keeping the previous pointer lets a callback dispatch another reply with a flag of its own;
    // the destructor then gives the outer flag back.
    bool *outer = std::exchange(g_replyReported, &reported);
};

// A failure the reply shows: its console line, then the caller is told.
void failWithToast(const QString &path, const Request::Fail &fail, int code, const QString &msg)
{
    const QString text = Request::failureText(msg);
    HttpRequest::logFailure(path, code, text);
    Request::reportFailure(fail, code, text);
}

QString badResponseText() { return HttpError::handleException(HttpError::Failure::BadResponse).msg; }

} // namespace

QString Request::failureText(const QString &msg)
{
    return msg.isEmpty() ? TranslationMgr::instance().text(QStringLiteral("Server exception!")) : msg;
}

void Request::reportFailure(const Fail &fail, int code, const QString &msg)
{
    // Without a callback there is no toast either, and the dispatch's flag stays unspent.
    if (!fail)
        return;
    if (g_replyReported) {
        // The flag is set before fail runs, so a second report made from inside the callback is
        // dropped too.
        if (*g_replyReported)
            return;
        *g_replyReported = true;
    }
    fail(code, msg);
    // target() matches only an Untoasted held directly by the std::function; one wrapped in
    // another lambda would show the toast.
    if (!fail.target<Untoasted>())
        FeedbackOverlay::instance().showError(msg);
}

Json Request::handleData(const ReplyBody &reply, const QString &path, const Success &success, const Fail &fail)
{
    ReplyDispatch dispatch;
    auto succeed = [&](const Json &payload) {
        if (success)
            success(payload);
    };
    // A reply that is not an envelope is a bad response, never a success.
    const Json &envelope = reply.json;
    if (!isEnvelope(envelope)) {
        failWithToast(path, fail, NetCode::kBadResponse, badResponseText());
        return {};
    }
    // isEnvelope() has proved that the key exists, which operator[] on a const object requires.
    const int c = envelope["code"].get<int>();
    const QString msg = messageOf(envelope);

    // The callback gets ret_data here, while the awaited result stays null.
    if (path == u"/api/google_login_status" && c == 1) {
        succeed(retData(envelope));
        return {};
    }
    if (path == u"/api/check_update" && (c == 2 || c == 3)) {
        succeed({});
        return {};
    }
    if (path == u"/api/check_update" && c == 1) {
        succeed(retData(envelope));
        return {};
    }
    if (c == 0) {
        const Json &payload = payloadOf(envelope);
        succeed(payload);
        return payload;
    }
    if (path == u"/api/check_ip" && c == -1) {
        // The refusal's message is this reply's one error toast, also when
        // its payload is not what the caller reads.
        dispatch.reported = true;
        const Json &payload = retData(envelope);
        // With the flag already set, a reportFailure() made by this callback returns early,
        // without calling fail.
        succeed(payload);
        HttpRequest::logFailure(path, c, failureText(msg));
        FeedbackOverlay::instance().showError(failureText(msg));
        return payload;
    }
    // Neither callback runs for this refusal: the awaiting caller gets null and nothing else.
    if (path == u"/api/get_flow_balance" && c == -1) {
        Logger::write(QStringLiteral("没有流量不弹窗"));
        return {};
    }
    if (path == u"/api/advert" && c == -1) {
        succeed({});
        return {};
    }
    if (path == u"/api/logout" && c == 1) {
        Logger::write(QStringLiteral("退出登录不弹窗"));
        return {};
    }
    if (path == u"/user/exchange_ent_cdk_to_ip" && c == 1) {
        succeed({});
        return {};
    }
    if (path == u"/api/google_login_status" && c == -1) {
        Logger::write(QStringLiteral("谷歌登录不弹窗"));
        return {};
    }
    failWithToast(path, fail, c, msg);
    return {};
}

// Parameters are taken by value because the coroutine can outlive the call that started it, and
// references would then dangle across co_await.
QCoro::Task<Json> Request::send(QString path, FormParams params, QString baseUrl, Success success, Fail fail,
                                bool isLoading, int repeats, Repeat repeat)
{
    FeedbackOverlay &overlay = FeedbackOverlay::instance();
    for (int attempt = 0;; ++attempt) {
        if (isLoading)
            overlay.showLoading();
        // Declared inside the loop, so each attempt starts clean, and alive across the await that
        // fills it by reference.
        NetError failure;
        const std::optional<ReplyBody> reply = co_await HttpRequest::request(
            path, params, baseUrl, {}, [&failure](int code, const QString &msg) { failure = {code, msg}; });
        if (isLoading)
            overlay.hideLoading();
        // With Repeat::TimeOuts a received body is final, even a broken one.
        const bool repeatable = reply ? repeat == Repeat::Failures && !isEnvelope(reply->json)
                                      : failure.code == NetCode::kTimedOut
                                            || (repeat == Repeat::Failures && failure.code != NetCode::kCancelled);
        if (repeatable && attempt < repeats) {
            // The transport has said why it failed; a broken reply is said
            // here, since it is not decoded.
            if (reply)
                HttpRequest::logFailure(path, NetCode::kBadResponse, badResponseText());
            // With repeats = 3 the waits are 1, 2 and 4 seconds, between at most four sends.
            co_await QCoro::sleepFor(std::chrono::seconds(1 << attempt));
            continue;
        }
        if (reply)
            co_return handleData(*reply, path, success, fail);
        // The transport has written the console line already.
        reportFailure(fail, failure.code, failure.msg);
        co_return Json();
    }
}

QCoro::Task<Json> Request::post(QString path, FormParams params, QString baseUrl, Success success, Fail fail,
                                bool isLoading)
{
    return send(std::move(path), std::move(params), std::move(baseUrl), std::move(success), std::move(fail),
                isLoading, 0, Repeat::TimeOuts);
}

QCoro::Task<Json> Request::postRepeating(QString path, FormParams params, QString baseUrl, Success success,
                                         Fail fail, bool isLoading, int repeats, Repeat repeat)
{
    return send(std::move(path), std::move(params), std::move(baseUrl), std::move(success), std::move(fail),
                isLoading, repeats, repeat);
}
