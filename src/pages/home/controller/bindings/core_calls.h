#pragma once

// One call of the core's control API as CoreBindings makes it: the form
// handed to the core of this process through the client's own door
// (S5ProxyPlugin::call), or posted with this run's token to a core that
// runs elsewhere, and the answer read.
#include "http/http_request.h"

#include <QString>

#include <QCoroTask>
#include <nlohmann/json.hpp>

#include <optional>

namespace core_calls {

// The core's answer {code, msg, data} to a call.
struct CoreAnswer
{
    int code = 0;
    QString msg;
    nlohmann::ordered_json data; // null when the answer has none
};

// A call's reply, or none when the core could not be reached (the
// transport has said why on the console; `transportCode` is its code).
struct CoreReply
{
    std::optional<ReplyBody> reply;
    int transportCode = NetCode::kUnknown;
};

// Through the client's own door when `base` is the control API of the core
// that runs in this process (S5ProxyPlugin::serves); otherwise to the TCP
// door at `base` with this run's token.  The call gives up after `waitMs`
// (0: the request time-out of the settings).
QCoro::Task<CoreReply> callCore(QString path, FormParams form, QString base, int waitMs = 0);
// How long a port check at `base` is waited for: longer than the core's
// own limit for it, so that the core's answer, which names what failed,
// comes before the window says that the core is not answering.
int checkWaitMs(const QString &base);
// The answer to `path`, given in clear or scrambled; none when it is
// neither.  An answer other than 0 is said on the console.
std::optional<CoreAnswer> coreAnswer(const QString &path, const ReplyBody &reply, bool scrambled);
// What the window says when the core cannot be reached.
QString notAnswering();

} // namespace core_calls
