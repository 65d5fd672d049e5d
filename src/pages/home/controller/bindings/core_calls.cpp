// The client's calls of the core's control API: through its own door to the
// core of this process, or over TCP to a core that runs elsewhere.
#include "pages/home/controller/bindings/core_calls.h"

#include "common/config.h"
#include "common/macro.h"
#include "http/reply_envelope.h"
#include "http/request.h"
#include "lang/translation_mgr.h"
#include "plugin/s5_proxy_plugin.h"
#include "utils/crypto_utils.h"

#include "control_connections.h"

#include <memory>

namespace {
using Json = nlohmann::ordered_json;
} // namespace

namespace core_calls {

QString notAnswering() { return TranslationMgr::instance().text("The local proxy core is not answering"); }

std::optional<CoreAnswer> coreAnswer(const QString &path, const ReplyBody &reply, bool scrambled)
{
    const Json json =
        scrambled ? Json::parse(CryptoUtils::tavrinDecrypto(reply.text()).toStdString(), nullptr, false) : reply.json;
    if (!json.is_object() || !json.contains("code") || !json["code"].is_number_integer()) {
        const NetError broken = HttpError::handleException(HttpError::Failure::BadResponse);
        HttpRequest::logFailure(path, broken.code, broken.msg);
        return std::nullopt;
    }
    const auto msg = json.find("msg");
    const auto data = json.find("data");
    CoreAnswer answer{json["code"].get<int>(),
                      msg != json.end() && msg->is_string() ? QString::fromStdString(msg->get<std::string>())
                                                            : QString(),
                      data != json.end() ? *data : Json()};
    if (answer.code != 0)
        HttpRequest::logFailure(path, answer.code, Request::failureText(answer.msg));
    return answer;
}

namespace {
QCoro::Task<CoreReply> awaitCore(QCoro::Task<std::optional<ReplyBody>> call, std::shared_ptr<int> code)
{
    std::optional<ReplyBody> reply = co_await std::move(call);
    co_return CoreReply{std::move(reply), *code};
}

// A control API other than the one of the core in this process: its TCP
// door at `base`, with this run's token.
QCoro::Task<CoreReply> callOverTcp(QString path, FormParams form, QString base, int waitMs)
{
    auto code = std::make_shared<int>(NetCode::kUnknown);
    return awaitCore(HttpRequest::request(std::move(path), std::move(form), std::move(base), {},
                                          [code](int failure, const QString &) { *code = failure; },
                                          {{QByteArray(kClientTokenHeader), S5ProxyPlugin::clientToken()}}, waitMs),
                     code);
}

QCoro::Task<CoreReply> callThroughTheDoor(QString path, FormParams form, int waitMs)
{
    const S5ProxyPlugin::CallAnswer answer = co_await S5ProxyPlugin::instance().call(
        path, HttpRequest::encodeForm(form), waitMs > 0 ? waitMs : Macro::requestTimeoutMs());
    if (answer.end == S5ProxyPlugin::CallAnswer::End::Answered) {
        ReplyBody body;
        body.status = answer.status;
        body.raw = answer.body;
        body.json = reply_envelope::decode(body.raw);
        co_return CoreReply{std::move(body), NetCode::kUnknown};
    }
    const NetError error = HttpError::handleException(answer.end == S5ProxyPlugin::CallAnswer::End::TimedOut
                                                          ? HttpError::Failure::TimedOut
                                                          : HttpError::Failure::Other);
    HttpRequest::logFailure(path, error.code, error.msg);
    co_return CoreReply{std::nullopt, error.code};
}
} // namespace

// Not a coroutine: a lambda capturing a coroutine's local breaks with GCC 12.
QCoro::Task<CoreReply> callCore(QString path, FormParams form, QString base, int waitMs)
{
    // The core of this process through the client's own door, never the TCP
    // port that other programs share.
    if (S5ProxyPlugin::instance().serves(base))
        return callThroughTheDoor(std::move(path), std::move(form), waitMs);
    return callOverTcp(std::move(path), std::move(form), std::move(base), waitMs);
}

int checkWaitMs(const QString &base)
{
    // A core elsewhere is taken to check within the request time-out, as
    // the core of this process does by default.
    if (S5ProxyPlugin::instance().serves(base))
        return S5ProxyPlugin::checkWaitMs();
    return Macro::requestTimeoutMs() + ControlLimits::kAnswerGraceMs;
}

} // namespace core_calls
