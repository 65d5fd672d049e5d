/*
 * Turns each service call into a form, a path and a reader that converts the reply's payload
 * before the caller's callback sees it. The reader runs as the success callback of Request, so a
 * payload it cannot use is reported through the same fail as a transport failure. Separately,
 * finish(), listResult() and balanceResult() adapt the awaited JSON, so a caller can use the
 * callback, the task or both. Account data comes from the stored login and is read when a form or
 * query is built, which means that repeats of a call send the values it began with.
 */
#include "http/request_repository.h"

#include "common/config.h"
#include "common/macro.h"
#include "lang/translation_mgr.h"
#include "utils/crypto_utils.h"
#include "store/local_storage.h"
#include "utils/logger_utils.h"

using Json = nlohmann::ordered_json;

namespace {

QString clientApi() { return Macro::clientApiBase(); }
QString resourceApi() { return Macro::resourceApiBase(); }

// The failure callback of a "toast only" method: the toast shows, the
// caller learns nothing.
const Request::Fail kToastOnly = [](int, const QString &) {};

// A success reply whose payload is not the record or list the method gives:
// reported as a bad response.
void badPayload(const Request::Fail &fail)
{
    // This runs within handleData()'s dispatch, so it uses up that reply's single report, and does
    // nothing if the report was already made, as for a refused /api/check_ip.
    Request::reportFailure(fail, NetCode::kBadResponse,
                           TranslationMgr::instance().text(QStringLiteral("Network exception, please check your network!")));
}

// The caller's fail is held here as well as passed to the call itself. Copying it as a
// Request::Fail keeps an Untoasted inside recognisable, so a bad payload follows the same toast
// rule as any other failure.
template <typename M>
Request::Success record(std::function<void(const M &)> success, Request::Fail fail)
{
    return [success = std::move(success), fail = std::move(fail)](const Json &payload) {
        if (std::optional<M> model = M::fromJson(payload)) {
            if (success)
                success(*model);
        } else {
            badPayload(fail);
        }
    };
}

// Takes no fail because having no record is a valid answer here: the null payload that
// handleData() passes for /api/check_update with code 2 or 3 arrives as nullopt. A payload that
// M::fromJson() gives no model for looks the same to the caller.
template <typename M>
Request::Success optionalRecord(std::function<void(const std::optional<M> &)> success)
{
    return [success = std::move(success)](const Json &payload) {
        if (success)
            success(payload.is_null() ? std::nullopt : M::fromJson(payload));
    };
}

// A load whose payload is a list: null is a list of no entries, any other
// kind of payload a bad response, and the caller's list stays as it was.
template <typename M>
Request::Success list(std::function<void(const QList<M> &)> success, Request::Fail fail,
                      std::function<void(QList<M> &)> adjust = {})
{
    return [success = std::move(success), fail = std::move(fail), adjust = std::move(adjust)](const Json &payload) {
        // The check comes before readList() so that an object or a text is reported instead of
        // being taken for a list.
        if (!payload.is_array() && !payload.is_null()) {
            badPayload(fail);
            return;
        }
        QList<M> items = json_fields::readList<M>(payload);
        // This changes only the list given to the callback. listResult() reads the awaited payload
        // on its own, without adjust.
        if (adjust)
            adjust(items);
        if (success)
            success(items);
    };
}

// A login, registration or browser-login reply: a login whose session or
// account name cannot go into a request header is a bad reply, and is
// never stored or sent.  The console names the field, never its text.
Request::Success loginRecord(std::function<void(const LoginModel &)> success, Request::Fail fail)
{
    return [success = std::move(success), fail = std::move(fail)](const Json &payload) {
        std::optional<LoginModel> login = LoginModel::fromJson(payload);
        if (login) {
            // The field is named by the model and the name is empty when nothing is wrong, so a
            // non-empty name is what refuses the login.
            if (const QString field = login->unsafeHeaderField(); !field.isEmpty()) {
                Logger::write(QStringLiteral("login reply refused: its %1 holds a line break or another control character")
                                  .arg(field),
                              true);
                // Emptying the optional sends a refused login down the same path as one that could
                // not be read: one badPayload(), and success is not called.
                login.reset();
            }
        }
        if (!login) {
            badPayload(fail);
            return;
        }
        if (success)
            success(*login);
    };
}

// Passes the payload on without checking its kind. Its callers here use T = Json, so their
// callbacks must be ready for null, which a successful reply without ret_data and data gives.
template <typename T>
Request::Success value(std::function<void(const T &)> success)
{
    return [success = std::move(success)](const Json &payload) {
        if (success)
            success(payload);
    };
}

// For calls where success itself is the news; the payload is dropped unread, whatever its kind.
Request::Success done(std::function<void()> success)
{
    return [success = std::move(success)](const Json &) {
        if (success)
            success();
    };
}

// The integer under `key` of a balance payload.
std::optional<qint64> balanceOf(const Json &payload, const char *key)
{
    // Failures arrive here as null through balanceResult(), and end as nullopt with every other
    // payload that is not an object.
    if (!payload.is_object())
        return std::nullopt;
    const auto it = payload.find(key);
    if (it == payload.end() || !it->is_number())
        return std::nullopt;
    // A fraction is cut towards zero, so 12.9 gives 12. A number sent as text, such as "12", has
    // already been turned away by is_number().
    return it->is_number_integer() ? it->get<qint64>() : qint64(it->get<double>());
}

// The key is kept as a bare pointer until the reply arrives, so it must outlive the request; the
// callers pass string literals.
Request::Success balance(std::function<void(const qint64 &)> success, Request::Fail fail, const char *key)
{
    return [success = std::move(success), fail = std::move(fail), key](const Json &payload) {
        if (const std::optional<qint64> n = balanceOf(payload, key)) {
            if (success)
                success(*n);
        } else {
            badPayload(fail);
        }
    };
}

// Drops the payload but still completes only after handleData() has returned, so the callbacks
// have run by the time an awaiting caller goes on.
QCoro::Task<> finish(QCoro::Task<Json> call)
{
    co_await call;
}

// Gives a value for an array only. A failure and a successful null payload therefore both end as
// nullopt, whereas the callback built by list() receives an empty list for null. An empty array
// gives an empty list on both routes.
template <typename M>
QCoro::Task<std::optional<QList<M>>> listResult(QCoro::Task<Json> call)
{
    const Json payload = co_await call;
    if (!payload.is_array())
        co_return std::nullopt;
    co_return json_fields::readList<M>(payload);
}

// The key must match the one given to balance() for the same call, or the callback and the awaited
// result would read different fields.
QCoro::Task<std::optional<qint64>> balanceResult(QCoro::Task<Json> call, const char *key)
{
    const Json payload = co_await call;
    co_return balanceOf(payload, key);
}

// The account name comes from the query, but the password is taken from the login stored at this
// moment. With no login, or one without info, pwd is sent empty instead of the call being dropped.
FormParams lineListForm(const LineListQuery &q)
{
    const std::optional<LoginModel> login = config::getLoginModel();
    const QString pwd = login && login->info ? login->info->pwd : QString();
    return {{"user", q.user},       {"pwd", pwd},           {"country", q.country}, {"state", q.state},
            {"city", q.city},       {"isp", q.isp},         {"postal", q.postal},  {"startip", q.startip},
            {"endip", q.endip},     {"num", QString::number(q.num)}};
}

} // namespace

RequestRepository::RequestRepository(QObject *parent) : QObject(parent) {}

QString RequestRepository::loginSessionId()
{
    // Both the login and its session id can be absent, so each is checked before it is
    // dereferenced.
    const std::optional<LoginModel> login = config::getLoginModel();
    return login && login->session_id ? *login->session_id : QString();
}

// Absent filter fields become empty texts, which the form still sends. The count is not part of
// the filter and keeps the query's default of 100.
LineListQuery RequestRepository::lineListQuery(const FilterModel &filter)
{
    LineListQuery query;
    query.user = scrambledAccountName();
    query.country = filter.country.value_or(QString());
    query.state = filter.state.value_or(QString());
    query.city = filter.city.value_or(QString());
    query.isp = filter.ispCode.value_or(QString());
    query.postal = filter.zip.value_or(QString());
    query.startip = filter.startIp.value_or(QString());
    query.endip = filter.endIp.value_or(QString());
    if (query.startip.isEmpty() != query.endip.isEmpty()) {
        if (query.startip.isEmpty())
            query.startip = QStringLiteral("0.0.0.0");
        else
            query.endip = QStringLiteral("255.255.255.255");
    }
    return query;
}

QString RequestRepository::scrambledAccountName()
{
    const std::optional<LoginModel> login = config::getLoginModel();
    // The empty name is scrambled as well, so the result should not be tested for emptiness to
    // learn whether somebody is signed in.
    return CryptoUtils::tavrinEncrypto(login && login->info ? login->info->username : QString());
}

QCoro::Task<> RequestRepository::login(QString username, QString password, Fail fail, Success<LoginModel> success,
                                       int repeats, Request::Repeat repeat, bool isLoading)
{
    // fail is copied into both places on purpose: the order in which arguments are evaluated is
    // not fixed, so moving it into one could leave the other empty. This is the one method here
    // that lets its caller choose the Repeat kind; the other repeating calls keep the default,
    // time-outs only.
    return finish(Request::postRepeating(QStringLiteral("/api/login"),
                                         {{"username", username}, {"password", password}}, clientApi(),
                                         loginRecord(std::move(success), fail), fail, isLoading, repeats,
                                         repeat));
}

QCoro::Task<> RequestRepository::userRegister(QString email, QString password, QString code, QString captchaId,
                                              Success<LoginModel> success)
{
    // kToastOnly must be passed and not left out: reportFailure() shows nothing at all for an
    // empty callback. It goes to the reader too, so a login that is refused there shows its toast
    // as well.
    return finish(Request::post(
        QStringLiteral("/api/register"),
        {{"email", email}, {"password", password}, {"captcha_verify", code}, {"captchaId", captchaId}}, clientApi(),
        loginRecord(std::move(success), kToastOnly), kToastOnly, true));
}

QCoro::Task<> RequestRepository::GetPicCode(Success<Json> success)
{
    // The captcha payload reaches the caller as raw JSON, so checking its fields is the caller's
    // part.
    return finish(Request::post(QStringLiteral("/api/getCaptcha"), {}, clientApi(), value<Json>(std::move(success)),
                                kToastOnly, true));
}

// handleData() treats this path specially: code 1 is a success that carries ret_data, and code -1
// only writes a log line. After a -1 neither success nor fail is called, so a caller that asks
// repeatedly must notice the end of the task instead.
QCoro::Task<> RequestRepository::cheakGoogleLogingRequest(QString device, Fail fail, Success<LoginModel> success)
{
    // The payload carries the account's secrets: the log names it only.
    Request::Success read = loginRecord(std::move(success), fail);
    // The line is written before the payload is read, so it shows that the service reported
    // success, not that the login was accepted; loginRecord() may still refuse it.
    Request::Success logged = [read = std::move(read)](const Json &payload) {
        Logger::write(QStringLiteral("success == login of /api/google_login_status"));
        read(payload);
    };
    return finish(Request::post(QStringLiteral("/api/google_login_status"), {{"device", device}}, clientApi(),
                                std::move(logged), fail, false));
}

QCoro::Task<> RequestRepository::logout()
{
    // The log line in done() belongs to code 0. Code 1 ends inside handleData() without a callback
    // or toast. This method does not clear the stored login itself.
    return finish(Request::post(QStringLiteral("/api/logout"), {}, clientApi(),
                                done([] { Logger::write(QStringLiteral("退出登錄成功")); }), kToastOnly, false));
}

QCoro::Task<> RequestRepository::exchangeCdkRequest(QString cdk, Done success)
{
    // For this path handleData() counts code 1 as success along with 0, so success runs for both.
    return finish(Request::post(QStringLiteral("/user/exchange_ent_cdk_to_ip"), {{"cdk", cdk}}, clientApi(),
                                done(std::move(success)), kToastOnly, false));
}

// The same number can arrive twice, through success and as the task's result. The result is
// nullopt after any failure, including a payload without a numeric ip_num.
QCoro::Task<std::optional<qint64>> RequestRepository::getIpsNumberRequest(Fail fail, bool isLoading,
                                                                          Success<qint64> success, int repeats)
{
    return balanceResult(Request::postRepeating(QStringLiteral("/api/get_ip_balance"),
                                                {{"session-id", loginSessionId()}},
                                                clientApi(), balance(std::move(success), fail, "ip_num"), fail,
                                                isLoading, repeats),
                         "ip_num");
}

// A reply with code -1 is silent for this path: neither callback runs, and the awaited nullopt is
// the caller's only sign of it.
QCoro::Task<std::optional<qint64>> RequestRepository::getFlowNumberRequest(Fail fail, Success<qint64> success,
                                                                           int repeats)
{
    return balanceResult(Request::postRepeating(QStringLiteral("/api/get_flow_balance"),
                                                {{"session-id", loginSessionId()}}, clientApi(),
                                                balance(std::move(success), fail, "balance"), fail, false, repeats),
                         "balance");
}

QCoro::Task<> RequestRepository::configRequest(Fail fail, Success<ConfigModel> success, int repeats)
{
    // A configuration is required here, so a payload that gives no model goes to fail, unlike the
    // optional records of the next two methods.
    return finish(Request::postRepeating(QStringLiteral("/api/config"), {}, clientApi(),
                                         record<ConfigModel>(std::move(success), fail), fail, false, repeats));
}

QCoro::Task<> RequestRepository::checkUpdateRequest(Fail fail, Success<std::optional<UpdateModel>> success,
                                                    QString version, int repeats)
{
    // Code 1 brings the record in ret_data, while codes 2 and 3 count as successes with no payload
    // and reach the caller as nullopt, not as a failure.
    return finish(Request::postRepeating(QStringLiteral("/api/check_update"), {{"version", version}}, clientApi(),
                                         optionalRecord<UpdateModel>(std::move(success)), fail, false, repeats));
}

QCoro::Task<> RequestRepository::popupRequest(Fail fail, Success<std::optional<PopupModel>> success, int repeats)
{
    // Code -1 on this path is a success without payload, so having nothing to show calls success
    // with nullopt and raises no toast.
    return finish(Request::postRepeating(QStringLiteral("/api/advert"), {{"pos", "1"}}, clientApi(),
                                         optionalRecord<PopupModel>(std::move(success)), fail, false, repeats));
}

QCoro::Task<std::optional<QList<HomeMessageModel>>>
RequestRepository::getMessageRequest(Fail fail, Success<QList<HomeMessageModel>> success, int repeats)
{
    // Sets the flag on each message after reading, whatever value the model took from the payload,
    // before success sees the list.
    auto unread = [](QList<HomeMessageModel> &messages) {
        for (HomeMessageModel &m : messages)
            m.isRead = false;
    };
    return listResult<HomeMessageModel>(Request::postRepeating(QStringLiteral("/api/bulletin"), {}, clientApi(),
                                                               list<HomeMessageModel>(std::move(success), fail, unread),
                                                               fail, false, repeats));
}

QCoro::Task<std::optional<QList<HomePartnerModel>>>
RequestRepository::getPatren(Fail fail, Success<QList<HomePartnerModel>> success, int repeats)
{
    // The reader and the awaited result each parse the payload, so the caller owns two independent
    // lists if it uses both.
    return listResult<HomePartnerModel>(Request::postRepeating(QStringLiteral("/api/get_partner_info"), {},
                                                               clientApi(), list<HomePartnerModel>(std::move(success), fail),
                                                               fail, false, repeats));
}

QCoro::Task<> RequestRepository::feedbackRequest(QString name, QString content, QString email, Done success)
{
    // The reply's content is ignored; a refusal shows a toast, and success is simply not called.
    return finish(Request::post(QStringLiteral("/api/feedback"),
                                {{"name", name}, {"content", content}, {"email", email}}, clientApi(),
                                done(std::move(success)), kToastOnly, false));
}

QCoro::Task<> RequestRepository::checkIpRequest(Fail fail, bool isLoading, Success<QString> success, int repeats)
{
    Request::Success read = [success = std::move(success), fail](const Json &payload) {
        // A payload that is not an object gets end() as well, so the next test covers both a wrong
        // kind and a missing key before ip is dereferenced.
        const auto ip = payload.is_object() ? payload.find("ip") : payload.end();
        if (ip == payload.end() || !ip->is_string()) {
            badPayload(fail);
            return;
        }
        // This can run for a refusal too: with code -1 handleData() passes ret_data here first and
        // shows the error toast afterwards. A call to success therefore does not mean that the
        // service accepted the address.
        if (success)
            success(QString::fromStdString(ip->get<std::string>()));
    };
    return finish(Request::postRepeating(QStringLiteral("/api/check_ip"), {}, clientApi(), std::move(read), fail,
                                         isLoading, repeats));
}

QCoro::Task<std::optional<QList<LineModel>>>
RequestRepository::SgetLineListRequest(LineListQuery query, Fail fail, bool isLoading, Success<QList<LineModel>> success,
                                       int repeats)
{
    // The form is built once, before the first attempt, so every repeat sends the same filter and
    // password. This list comes from resourceApi(), not from clientApi() like the account calls.
    return listResult<LineModel>(Request::postRepeating(QStringLiteral("/i/get_line_list"), lineListForm(query),
                                                        resourceApi(), list<LineModel>(std::move(success), fail), fail,
                                                        isLoading, repeats));
}

QCoro::Task<std::optional<QList<LineModel>>>
RequestRepository::BatchgetLineListRequest(LineListQuery query, Fail fail, bool isLoading,
                                           Success<QList<LineModel>> success, int repeats)
{
    // Same endpoint, form and result as the single request; only the name differs for callers.
    return SgetLineListRequest(std::move(query), std::move(fail), isLoading, std::move(success), repeats);
}

QCoro::Task<> RequestRepository::getIspListRequest(Success<IspListReply> success)
{
    Request::Success read = [success = std::move(success)](const Json &payload) {
        // Nothing is reported for a payload of another kind, in keeping with the empty fail below:
        // the caller's callback just does not run. Testing success here also avoids loading the
        // ASN list when nobody wants it.
        if (!payload.is_object() || !success)
            return;
        success(IspListReply{payload, public_methods::loadAsn()});
    };
    return finish(Request::post(QStringLiteral("/i/get_asn_list"), {}, resourceApi(), std::move(read), {}, false));
}

QCoro::Task<> RequestRepository::getCountryListRequest(Done success)
{
    Request::Success store = [success = std::move(success)](const Json &payload) {
        // Saving comes before the callback, which gets no payload and so has to look to the store
        // for the areas.
        local_storage::saveAreaJson(payload);
        if (success)
            success();
    };
    return finish(Request::post(QStringLiteral("/i/get_area_list"), {}, resourceApi(), std::move(store), {}, false));
}

QCoro::Task<> RequestRepository::SgetTodayListRequest(QString username, Fail fail, bool isLoading,
                                                      Success<QList<TodayListModel>> success, int type,
                                                      int repeats)
{
    // The list is delivered through success alone, since finish() drops the awaited payload. type
    // travels as decimal text, for example 2 as "2".
    return finish(Request::postRepeating(QStringLiteral("/api/get_today_info"),
                                         {{"username", username}, {"type", QString::number(type)}}, clientApi(),
                                         list<TodayListModel>(std::move(success), fail), fail, isLoading, repeats));
}

QCoro::Task<> RequestRepository::MianAddTodayListRequest(QString ip, QString sn, QString server, QString country,
                                                         QString state, QString city, QString sessionId)
{
    // sn is passed through tavrinDecrypto() before it is sent, so the caller must hand over the
    // encrypted form; returnIpRequest() and the favourites send theirs as given. The empty success
    // is allowed because handleData() tests it before calling.
    return finish(Request::post(QStringLiteral("/api/add_today_list"),
                                {{"ip", ip},
                                 {"sn", CryptoUtils::tavrinDecrypto(sn)},
                                 {"server", server},
                                 {"country", country},
                                 {"state", state},
                                 {"city", city},
                                 {"sessionId", sessionId},
                                 {"ttype", "3"}},
                                clientApi(), {}, kToastOnly, false));
}

QCoro::Task<> RequestRepository::returnIpRequest(QString ip, QString sn, Fail fail, Success<Json> success)
{
    // Shows the loading indicator in every case, and gives the caller the reply's raw payload,
    // which may be null.
    return finish(Request::post(QStringLiteral("/api/return_ip"), {{"ip", ip}, {"sn", sn}}, clientApi(),
                                value<Json>(std::move(success)), fail, true));
}

QCoro::Task<> RequestRepository::getStaticLineRequest(bool isLoading, Success<QList<StaticIPModel>> success)
{
    // Runs between parsing and success: each entry's latency is replaced by a drawPing() value, so
    // it does not come from the reply. The log holds the number of records only; a null payload
    // logs 0 and still calls success with an empty list.
    auto withLatency = [](QList<StaticIPModel> &ips) {
        Logger::write(QStringLiteral("getStaticLineRequest.data == %1 records").arg(ips.size()));
        for (StaticIPModel &ip : ips)
            ip.latency = public_methods::drawPing();
    };
    return finish(Request::post(QStringLiteral("/api/get_static_line"), {}, clientApi(),
                                list<StaticIPModel>(std::move(success), kToastOnly, withLatency), kToastOnly,
                                isLoading));
}

QCoro::Task<> RequestRepository::getCollectListRequest(QString username, Fail fail, bool isLoading,
                                                       Success<QList<FavoriteListModel>> success, int repeats)
{
    // A payload of the wrong kind goes to fail and leaves success uncalled, so a list the caller
    // already shows is not replaced by an empty one.
    return finish(Request::postRepeating(QStringLiteral("/api/fetch_collect_ips"), {{"username", username}},
                                         clientApi(), list<FavoriteListModel>(std::move(success), fail), fail, isLoading,
                                         repeats));
}

QCoro::Task<> RequestRepository::addCollectRequest(QString ip, QString sn, Success<Json> success)
{
    // success gets the raw payload and nothing is changed locally, so a caller that keeps its own
    // list has to update it there.
    return finish(Request::post(QStringLiteral("/api/add_collect_ip"), {{"ip", ip}, {"sn", sn}}, clientApi(),
                                value<Json>(std::move(success)), kToastOnly, false));
}

QCoro::Task<> RequestRepository::delCollectRequest(QString ip, QString sn, Success<Json> success)
{
    // An entry is named by ip and sn together, the same pair that adding sends.
    return finish(Request::post(QStringLiteral("/api/del_collect_ip"), {{"ip", ip}, {"sn", sn}}, clientApi(),
                                value<Json>(std::move(success)), kToastOnly, false));
}

QCoro::Task<> RequestRepository::addCollectRemarkRequest(QString ip, QString remark, QString sn,
                                                         Success<Json> success)
{
    // Unlike adding and removing, this shows the loading indicator while the call runs. An empty
    // remark is sent as it is.
    return finish(Request::post(QStringLiteral("/api/update_collect_ip"), {{"ip", ip}, {"remark", remark}, {"sn", sn}},
                                clientApi(), value<Json>(std::move(success)), kToastOnly, true));
}
