#pragma once

#include <QNetworkReply>
#include <QString>

// A client-side failure of a call: no usable reply came.
struct NetError
{
    int code = 9999;
    QString msg;
    bool operator==(const NetError &) const = default;
};

// Client-side failure codes.
namespace NetCode {
inline constexpr int kBadResponse = 1000;
inline constexpr int kTimedOut = 1004;
inline constexpr int kCancelled = 1005;
inline constexpr int kUnknown = 9999;
// Whether a failure came without an answer of the service: no reply within
// the time-out, none at all, or one that is no reply of the service.  A
// refusal carries the service's own code; a cancel is the client's.
inline constexpr bool isNoAnswer(int code) { return code == kBadResponse || code == kTimedOut || code == kUnknown; }
} // namespace NetCode

class HttpError
{
public:
    enum class Failure { BadResponse, TimedOut, Cancelled, Other };

    // The failure kind of a reply that ended without a usable answer;
    // `timedOut` when our time-out ended it, `whileSending` when that came
    // while part of the request was still unsent (a send time-out).
    static Failure classify(QNetworkReply::NetworkError error, bool timedOut, bool whileSending = false);
    // The code and the translated message of a failure.
    static NetError handleException(Failure failure);
};
