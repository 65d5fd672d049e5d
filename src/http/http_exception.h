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
