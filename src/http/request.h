#pragma once

#include "http/http_request.h"

#include <QCoroTask>
#include <nlohmann/json.hpp>

#include <functional>

// The envelope layer over the transport: the loading indicator, the reply
// envelope {code, msg, ret_data | data} with its per-path cases, the
// callbacks, the error toast and the awaited payload.
class Request
{
public:
    using Json = nlohmann::ordered_json;
    // The payload; null when there is none.
    using Success = std::function<void(const Json &payload)>;
    using Fail = std::function<void(int code, const QString &msg)>;

    // Posts through the transport and dispatches the reply.  A failure
    // reaches only a caller that gave `fail`, together with one error toast.
    // Gives the payload of a successful reply (and of the refusal of
    // /api/check_ip), null otherwise.
    static QCoro::Task<Json> post(QString path, FormParams params, QString baseUrl, Success success,
                                  Fail fail = {}, bool isLoading = false);

    // A failure callback whose failures show no error toast: for a caller
    // that tells the user itself, or that asks again and has nothing to
    // tell yet.
    struct Untoasted
    {
        Fail fail;
        void operator()(int code, const QString &msg) const
        {
            if (fail)
                fail(code, msg);
        }
    };

    // Which failures postRepeating() repeats: time-outs (1004) only, or
    // every failure that is not the service's answer: time-outs, a server
    // that cannot be reached (9999) and a reply that is no envelope (1000).
    // A refusal (an envelope with a code) and a cancel are never repeated.
    enum class Repeat { TimeOuts, Failures };

    // As post(), but a failure of that kind repeats the same call, at most
    // `repeats` times, 1, 2, 4 … seconds apart; only the last failure
    // reaches the caller.
    static QCoro::Task<Json> postRepeating(QString path, FormParams params, QString baseUrl, Success success,
                                           Fail fail = {}, bool isLoading = false, int repeats = 3,
                                           Repeat repeat = Repeat::TimeOuts);

    // Decodes one reply envelope and calls the matching callback.  Gives
    // what post() gives for it.
    static Json handleData(const ReplyBody &reply, const QString &path, const Success &success,
                           const Fail &fail);

    // What a failure tells the user: its message, or a text of the tables
    // when it came without one.
    static QString failureText(const QString &msg);

    // Reports a failure to a caller that gave `fail`, with its error toast
    // unless `fail` is Untoasted.
    // While a reply is dispatched, only its first report is made: each reply
    // shows at most one error toast.
    static void reportFailure(const Fail &fail, int code, const QString &msg);

private:
    static QCoro::Task<Json> send(QString path, FormParams params, QString baseUrl, Success success, Fail fail,
                                  bool isLoading, int repeats, Repeat repeat);
};
