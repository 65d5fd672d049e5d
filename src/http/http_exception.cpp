/*
 * Turns a reply without a usable answer into a code and a message: classify reduces the Qt error
 * and the caller's time-out flags to a Failure, which handleException maps to a NetError.
 */
#include "http/http_exception.h"

#include "lang/translation_mgr.h"

HttpError::Failure HttpError::classify(QNetworkReply::NetworkError error, bool timedOut, bool whileSending)
{
    // Tested before the Qt error, since the caller ends a timed-out reply with abort(), which
    // reports OperationCanceledError: the call would otherwise give 1005 instead of 1004. A send
    // time-out ends as 9999.
    if (timedOut)
        return whileSending ? Failure::Other : Failure::TimedOut;
    switch (error) {
    case QNetworkReply::OperationCanceledError:
        return Failure::Cancelled;
    case QNetworkReply::TimeoutError:
        return Failure::TimedOut;
    case QNetworkReply::ProtocolFailure:
    case QNetworkReply::ProtocolUnknownError:
    case QNetworkReply::UnknownContentError:
        return Failure::BadResponse;
    default:
        return Failure::Other;
    }
}

NetError HttpError::handleException(Failure failure)
{
    auto make = [](int code, const char *key) {
        return NetError{code, TranslationMgr::instance().text(QString::fromLatin1(key))};
    };
    switch (failure) {
    case Failure::BadResponse:
        return make(NetCode::kBadResponse, "Network exception, please check your network!");
    case Failure::TimedOut:
        return make(NetCode::kTimedOut, "Connection timed out!");
    case Failure::Cancelled:
        return make(NetCode::kCancelled, "cancel the request");
    case Failure::Other:
        break;
    }
    return make(NetCode::kUnknown, "Unknown exception");
}
