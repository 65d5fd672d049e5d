// The local ports: the port context menu, single, static and batch
// bindings in the local proxy core, releases, the copied addresses and the
// port test.
#include "pages/home/controller/home_controller.h"

#include "common/config.h"
#include "common/macro.h"
#include "common/program_values.h"
#include "http/http_request.h"
#include "lang/translation_mgr.h"
#include "utils/crypto_utils.h"
#include "utils/feedback_overlay.h"
#include "utils/local_storage.h"
#include "utils/public_methods.h"
#include "utils/view_helpers.h"

#include <QDateTime>
#include <QHostAddress>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace {

using Json = nlohmann::ordered_json;

// Fixed values of every batch record, as the core's callers send them.
constexpr qint64 kBatchExpiredTime = 1667690228;
constexpr qint64 kBatchFlowLimit = 1024000;
constexpr int kBatchUserType = 1;
// How long after a binding the balances are fetched again.
constexpr int kBalanceAfterBindMs = 1000;

QString text(const char *key) { return TranslationMgr::instance().text(key); }

// What a binding sends of its line.
struct BindValues
{
    QString sn;
    QString server;
    QString ip;
    QString country;
    QString state;
    QString city;
    QString postal;
    QString region = QStringLiteral("0");
};

template <typename Model>
BindValues valuesOf(const Model &model, QString server)
{
    BindValues v;
    v.sn = model.sn;
    v.server = std::move(server);
    v.ip = model.ip;
    v.country = model.country;
    v.state = model.state;
    v.city = model.city;
    v.region = model.server_region.value_or(QStringLiteral("0"));
    return v;
}

// A proxy-list line is sent with its server as the service delivered it.
BindValues valuesOf(const LineModel &line)
{
    BindValues v = valuesOf(line, line.server);
    v.postal = line.postal.value_or(QString());
    return v;
}

// The today-list entry of a line just bound to `port`.
TodayListModel boundEntry(const BindValues &v, const QString &port, const QString &bindTime, bool ipBilling)
{
    TodayListModel entry(v.sn, v.server, v.ip, bindTime, v.country, v.state, v.city, v.postal);
    entry.status = QStringLiteral("Online");
    entry.usable = true;
    entry.isIPBind = ipBilling;
    entry.BindPort = port;
    entry.isBind = true;
    return entry;
}

// country-city-state without any white space: US, New York, NY give
// US-NewYork-NY.
QString compactArea(const QString &country, const QString &city, const QString &state)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    QString area = country + u'-' + city + u'-' + state;
    return area.remove(blanks);
}

// The core's answer {code, msg, data} to `path`.
struct CoreAnswer
{
    int code = 0;
    QString msg;
    Json data; // null when the answer has none
};

// The core's answer to `path`, given in clear or scrambled; none when it
// is neither.  An answer other than 0 is said on the console.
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

// One call of the core's control API: its reply, or the transport's
// message.
struct CoreReply
{
    std::optional<ReplyBody> reply;
    QString transportError;
};

QCoro::Task<CoreReply> awaitCore(QCoro::Task<std::optional<ReplyBody>> call, std::shared_ptr<QString> error)
{
    std::optional<ReplyBody> reply = co_await std::move(call);
    co_return CoreReply{std::move(reply), *error};
}

// Not a coroutine: a lambda capturing a coroutine's local breaks with GCC 12.
QCoro::Task<CoreReply> callCore(QString path, FormParams form, QString base)
{
    auto error = std::make_shared<QString>();
    return awaitCore(HttpRequest::request(std::move(path), std::move(form), std::move(base), {},
                                          [error](int, const QString &msg) { *error = msg; }),
                     error);
}

// A binding in the core, with the indicator when `isLoading`: true once the
// core accepted it.  A transport failure is shown always, a refusal only
// with the indicator (re-bindings at start stay quiet about refusals).
QCoro::Task<bool> bindInCore(QString path, FormParams form, QString base, bool scrambledReply, bool isLoading)
{
    FeedbackOverlay &overlay = FeedbackOverlay::instance();
    if (isLoading)
        overlay.showLoading();
    const CoreReply call = co_await callCore(path, std::move(form), std::move(base));
    if (isLoading)
        overlay.hideLoading();
    if (!call.reply) {
        overlay.showError(call.transportError);
        co_return false;
    }
    const std::optional<CoreAnswer> answer = coreAnswer(path, *call.reply, scrambledReply);
    if (!answer || answer->code != 0) {
        if (isLoading)
            overlay.showInfo(answer ? Request::failureText(answer->msg) : text("Unknown exception"));
        co_return false;
    }
    co_return true;
}

QString nowText() { return QString::number(QDateTime::currentSecsSinceEpoch()); }

// The port of a batch record; -1 when it has none.
qint64 recordPort(const Json &record)
{
    const auto port = record.is_object() ? record.find("port") : record.end();
    return port != record.end() && port->is_number_integer() ? port->get<qint64>() : -1;
}

} // namespace

QString HomePageController::coreApiBase() const
{
    return QStringLiteral("http://") + coreHost() + u':' + QString::number(Macro::coreApiPort());
}

QString HomePageController::coreHost() const
{
    // The core listens on the address it was started with and on loopback
    // (only there when it was started without an address).
    const QString chosen = localAddress().isEmpty() ? QStringLiteral("127.0.0.1") : localAddress();
    if (!proxyStarted || m_coreAddress.isEmpty() || chosen == m_coreAddress || QHostAddress(chosen).isLoopback())
        return chosen;
    return m_coreAddress;
}

void HomePageController::followCore()
{
    const int begin = config::getBeginPort().toInt();
    const int end = begin + config::getPortNum().toInt() - 1;
    const QString first = QString::number(begin);
    // No range stored yet (before the settings are read): nothing moves.
    const auto inRange = [begin, end](const std::optional<QString> &port) {
        bool ok = false;
        const int number = port.value_or(QString()).toInt(&ok);
        return begin < 1 || (ok && number >= begin && number <= end);
    };
    FilterModel api = apiFilter();
    if (!inRange(api.port)) {
        if (!searchViewModel()->apiStartPortController().isEmpty())
            searchViewModel()->setApiStartPortController(first);
        api.port = first;
        setApiFilter(api);
    }
    FilterModel autoProxy = autoProxyFilter();
    if (!inRange(autoProxy.port)) {
        settingViewModel()->setAutoBeginPortController(first);
        autoProxy.port = first;
        setAutoProxyFilter(autoProxy);
    }
    searchViewModel()->setLinkHost(coreHost());
    searchViewModel()->setLinkFirstPort(std::max(begin, 0));
    searchViewModel()->updateApiURL(apiFilter(), program_values::linkIpBilling);
    searchViewModel()->updateAutoApiURL(autoProxyFilter(), program_values::linkIpBilling);
}

void HomePageController::refreshBalancesSoon()
{
    QPointer<HomePageController> self(this);
    QTimer::singleShot(kBalanceAfterBindMs, this, [self] {
        if (!self)
            return;
        self->getIpsNumber();
        self->getFlowNumber();
    });
}

void HomePageController::addBoundTodayEntry(const TodayListModel &entry)
{
    local_storage::addTodayList(entry);
    todayIpList()->prepend(entry);
    // Under traffic billing the service keeps the account's today list.
    if (!isIpBilling())
        request->MianAddTodayListRequest(entry.ip, entry.sn, entry.server, entry.country, entry.state, entry.city,
                                         RequestRepository::loginSessionId());
}

// --- The context menu --------------------------------------------------------

void HomePageController::showIpMenu(Qt::MouseButtons buttons, bool fromMouse, QPointF at, int rowKind,
                                    const IpMenuSource &source)
{
    if (!fromMouse || buttons != Qt::RightButton)
        return;
    // While the loading indicator shows, the work it stands for runs: a menu
    // opened over it would start another binding meanwhile.
    if (FeedbackOverlay::instance().loading())
        return;
    portMenuItems()->reset(getPopupMenuItems());
    bool hasEntry = true;
    PortMenuEntry entry;
    if (source.today) {
        entry = buildPortPopupMenuItem(false);
    } else if (source.favorite) {
        hasEntry = source.favorite->status == QStringLiteral("Online");
        entry = buildPortPopupMenuItem(false);
    } else if (source.line && !source.staticIp) {
        entry = buildPortPopupMenuItem(true);
    } else if (source.staticIp) {
        entry = buildPortPopupMenuItem(true, true);
    } else {
        hasEntry = false;
    }
    closeAllPopupView();
    m_ipMenuSource = source;
    m_ipMenuRowKind = rowKind;
    setIpMenuEntry(entry);
    setIpMenuHasEntry(hasEntry);
    setIpMenuX(at.x());
    setIpMenuY(at.y());
    setIpMenuOpen(true);
}

void HomePageController::showIpMenuFor(int buttons, bool fromMouse, qreal x, qreal y, int rowKind,
                                       const QVariant &model)
{
    IpMenuSource source;
    const QMetaType type = model.metaType();
    if (type == QMetaType::fromType<LineModel>())
        source.line = model.value<LineModel>();
    else if (type == QMetaType::fromType<TodayListModel>())
        source.today = model.value<TodayListModel>();
    else if (type == QMetaType::fromType<FavoriteListModel>())
        source.favorite = model.value<FavoriteListModel>();
    else if (type == QMetaType::fromType<StaticIPModel>())
        source.staticIp = model.value<StaticIPModel>();
    else
        return;
    showIpMenu(Qt::MouseButtons::fromInt(buttons), fromMouse, QPointF(x, y), rowKind, source);
}

QList<PortMenuItem> HomePageController::getPopupMenuItems() const
{
    QList<PortMenuItem> items;
    for (const PortForwardModel &entry : portForwardList()->items()) {
        PortMenuItem item;
        item.port = entry.port;
        item.used = entry.isBound();
        item.text = entry.port + text(item.used ? "(used)" : "(free)");
        items.append(item);
    }
    return items;
}

PortMenuEntry HomePageController::buildPortPopupMenuItem(bool wantRange, bool isStatic) const
{
    PortMenuEntry entry;
    entry.isDark = isDark();
    entry.showRange = !portForwardList()->isEmpty() && wantRange && !isStatic;
    if (entry.showRange) {
        // The configured range, not the one the port table holds.
        const int first = config::getBeginPort().toInt();
        const int count = config::getPortNum().toInt();
        entry.firstPort = QString::number(first);
        entry.lastPort = QString::number(first + count - 1);
    }
    return entry;
}

void HomePageController::closeIpMenu() { setIpMenuOpen(false); }

void HomePageController::forwardRange()
{
    // The range as the menu row shows it is the range that "Confirm" binds.
    const PortMenuEntry shown = ipMenuEntry();
    m_batchBeginPort = shown.firstPort.toInt();
    m_batchPortCount = std::max(0, shown.lastPort.toInt() - m_batchBeginPort + 1);
    setBatchPortCountText(QString::number(m_batchPortCount));
    setShowBatchForwardTip(true);
    closeIpMenu();
}

void HomePageController::choosePort(const QString &port) { choosePortTask(port); }

QCoro::Task<> HomePageController::choosePortTask(QString port)
{
    closeIpMenu();
    if (refuseWhileConnecting())
        co_return;
    const IpMenuSource source = m_ipMenuSource;
    const int rowKind = m_ipMenuRowKind;
    QPointer<HomePageController> self(this);
    if (source.line) {
        const std::optional<qint64> balance = co_await fetchIpBalanceReply(true, false, true);
        if (!self || !balance)
            co_return;
        if (*balance <= 0) {
            FeedbackOverlay::instance().showInfo(text("Your IP number has been used up, please renew."));
            co_return;
        }
    }
    if (rowKind == 2) {
        co_await setStaticPortSession(port, source.staticIp, true);
        co_return;
    }
    const SetPortType type = source.favorite ? SetPortType::fromFavoriteList
                             : source.today  ? SetPortType::fromTodayList
                             : source.line   ? SetPortType::fromProxyList
                                             : SetPortType::other;
    MiansetPortSession(port, type, source.favorite, source.line, source.today, true);
    getIpsNumber();
    getFlowNumber();
}

// --- Single and static bindings ------------------------------------------------

QCoro::Task<bool> HomePageController::MiansetPortSession(QString port, SetPortType type,
                                                         std::optional<FavoriteListModel> favorite,
                                                         std::optional<LineModel> line,
                                                         std::optional<TodayListModel> today, bool isLoading)
{
    BindValues v;
    if (line) {
        v = valuesOf(*line);
    } else if (today) {
        v = valuesOf(*today, CryptoUtils::tavrinEncrypto(today->server));
        v.postal = today->postal;
    } else if (favorite) {
        v = valuesOf(*favorite, CryptoUtils::tavrinEncrypto(favorite->server));
        v.postal = favorite->postal;
    }
    const FormParams form{
        {QStringLiteral("user_session"), RequestRepository::scrambledAccountName()},
        {QStringLiteral("area"), compactArea(v.country, v.city, v.state)},
        {QStringLiteral("sn"), v.sn},
        {QStringLiteral("server"), v.server},
        {QStringLiteral("client_ip"), v.ip},
        {QStringLiteral("port"), port},
        {QStringLiteral("session_id"), CryptoUtils::md5String(v.sn + public_methods::getUUID())},
        {QStringLiteral("region"), v.region},
        {QStringLiteral("check_type"), isIpBilling() ? QStringLiteral("0") : QStringLiteral("1")},
    };

    QPointer<HomePageController> self(this);
    const bool bound = co_await bindInCore(QStringLiteral("/api/set_port_session"), form, coreApiBase(), true, isLoading);
    if (!bound || !self)
        co_return false;
    FeedbackOverlay &overlay = FeedbackOverlay::instance();

    switch (type) {
    case SetPortType::fromProxyList: {
        if (isLoading) {
            overlay.showSuccess(text("Extract Ip Success"));
            MaingetLineListRequest(proxyListFilter());
        }
        addBoundTodayEntry(boundEntry(v, port, nowText(), isIpBilling()));
        refreshBalancesSoon();
        portForwardList()->reset(local_storage::updatePortForwardList(1, port, v.ip, v.city, v.country,
                                                                      {.lineModel = line}));
        break;
    }
    case SetPortType::fromTodayList:
    case SetPortType::fromFavoriteList: {
        if (isLoading)
            overlay.showSuccess(text("Extract Ip Success"));
        MgetTodayListRequest(todayListMode());
        const bool fromToday = type == SetPortType::fromTodayList;
        local_storage::BoundModels models;
        if (fromToday)
            models.todayListModel = today;
        else
            models.favoriteListModel = favorite;
        portForwardList()->reset(
            local_storage::updatePortForwardList(fromToday ? 2 : 3, port, v.ip, v.city, v.country, models));
        break;
    }
    case SetPortType::other:
        break;
    }
    if (isLoading) {
        setIpBalance(ipBalance() - 1);
        setTrafficBalance(trafficBalance() - 1);
        FistergetIpsNumber();
        getFlowNumber();
    }
    co_return true;
}

QCoro::Task<std::optional<bool>> HomePageController::setStaticPortSession(QString port,
                                                                          std::optional<StaticIPModel> staticIp,
                                                                          bool isLoading)
{
    if (!staticIp || !staticIp->ip)
        co_return std::nullopt;
    const FormParams form{{QStringLiteral("ip"), *staticIp->ip}, {QStringLiteral("port"), port}};
    QPointer<HomePageController> self(this);
    const bool bound =
        co_await bindInCore(QStringLiteral("/api/set_static_port_session"), form, coreApiBase(), false, isLoading);
    if (!bound || !self)
        co_return false;
    if (isLoading)
        FeedbackOverlay::instance().showSuccess(text("Extract Ip Success"));
    const QString region = staticIp->region.value_or(QString());
    const QString country = region.section(u'-', 0, 0);
    const QString ip = *staticIp->ip;
    local_storage::BoundModels models;
    models.staticIPModel = std::move(staticIp);
    portForwardList()->reset(local_storage::updatePortForwardList(4, port, ip, std::nullopt, country, models));
    loadStaticProxyList();
    co_return true;
}

// --- Batch binding -------------------------------------------------------------

void HomePageController::BatchStarBind(int startPort, int count)
{
    if (refuseWhileConnecting())
        return;
    const QString userSession = RequestRepository::scrambledAccountName();
    const QString sessionId = CryptoUtils::md5String(public_methods::getUUID());
    QPointer<HomePageController> self(this);
    BatchGetLinelistRequest(proxyListFilter(), count, false,
                            [self, startPort, userSession, sessionId](const QList<LineModel> &lines) {
                                if (!self)
                                    return;
                                Json records = Json::array();
                                for (int i = 0; i < lines.size(); ++i) {
                                    const LineModel &line = lines.at(i);
                                    Json record;
                                    record["area"] = (line.country + u'-' + line.city + u'-' + line.state).toStdString();
                                    record["check_type"] = self->isIpBilling() ? 0 : 1;
                                    record["client_ip"] = line.ip.toStdString();
                                    record["expired_time"] = kBatchExpiredTime;
                                    record["flow_limit"] = kBatchFlowLimit;
                                    record["port"] = startPort + i;
                                    record["region"] = line.server_region ? Json(line.server_region->toStdString())
                                                                          : Json(nullptr);
                                    record["server"] = line.server.toStdString();
                                    record["session_id"] = sessionId.toStdString();
                                    record["sn"] = line.sn.toStdString();
                                    record["user_session"] = userSession.toStdString();
                                    record["user_type"] = kBatchUserType;
                                    records.push_back(std::move(record));
                                }
                                self->batchBindPort(QString::fromStdString(records.dump()), lines);
                            });
}

void HomePageController::BatchGetLinelistRequest(const FilterModel &filter, int count, bool isLoading,
                                                 std::function<void(const QList<LineModel> &)> successBlock)
{
    if (!isLogin())
        return;
    LineListQuery query = RequestRepository::lineListQuery(filter);
    query.num = count;
    request->BatchgetLineListRequest(
        query, toastOnly, isLoading,
        [successBlock = std::move(successBlock)](const QList<LineModel> &lines) {
            if (successBlock)
                successBlock(lines);
        },
        kTimeoutRepeats);
}

QCoro::Task<> HomePageController::batchBindPort(QString data, QList<LineModel> lines)
{
    const QString path = QStringLiteral("/api/batch_set_port_session");
    const FormParams form{{QStringLiteral("data"), data}};
    FeedbackOverlay &overlay = FeedbackOverlay::instance();
    overlay.showLoading();
    QPointer<HomePageController> self(this);
    const CoreReply call = co_await callCore(path, form, coreApiBase());
    overlay.hideLoading();
    if (!self)
        co_return;
    if (!call.reply) {
        overlay.showError(call.transportError);
        co_return;
    }
    const std::optional<CoreAnswer> answer = coreAnswer(path, *call.reply, false);
    const Json records = Json::parse(data.toStdString(), nullptr, false);
    if (!answer || !records.is_array()) {
        overlay.showError(text("Unknown exception"));
        co_return;
    }
    // The core names the ports it bound, also when some records failed (it
    // binds every record it can).  A refusal without that list bound none.
    QSet<qint64> bound;
    if (answer->data.is_array()) {
        for (const Json &port : answer->data)
            if (port.is_number_integer())
                bound.insert(port.get<qint64>());
    } else if (answer->code == 0) {
        for (const Json &record : records)
            bound.insert(recordPort(record));
    } else {
        overlay.showError(Request::failureText(answer->msg));
        co_return;
    }

    const QString bindTime = nowText();
    const int total = int(records.size());
    int recorded = 0;
    // The today list and the port table are written once for the batch.
    local_storage::inOneWrite([&] {
        for (int i = 0; i < lines.size() && i < total; ++i) {
            const qint64 number = recordPort(records[i]);
            if (!bound.contains(number))
                continue;
            const LineModel &line = lines.at(i);
            const QString port = QString::number(number);
            addBoundTodayEntry(boundEntry(valuesOf(line), port, bindTime, isIpBilling()));
            // Recorded with its line, so that a restart binds it again.
            portForwardList()->reset(local_storage::updatePortForwardList(1, port, line.ip, line.city, line.country,
                                                                          {.lineModel = line}));
            ++recorded;
        }
    });
    if (recorded > 0) {
        rebuildInvalidList();
        refreshBalancesSoon();
    }
    if (recorded == total)
        overlay.showSuccess(text("bacthbind"));
    else
        overlay.showError(text("%1 of %2 ports could not be bound").arg(total - recorded).arg(total));
}

// --- Releases ----------------------------------------------------------------

void HomePageController::freePort(const QString &port) { freePortTask(port); }

QCoro::Task<bool> HomePageController::freePortTask(QString port)
{
    if (port.isEmpty())
        co_return false;
    FeedbackOverlay &overlay = FeedbackOverlay::instance();
    overlay.showLoading();
    const FormParams form{{QStringLiteral("port"), port}};
    const QString path = QStringLiteral("/api/del_port_session");
    QPointer<HomePageController> self(this);
    const CoreReply call = co_await callCore(path, form, coreApiBase());
    overlay.hideLoading();
    if (!self)
        co_return false;
    if (!call.reply) {
        overlay.showError(call.transportError);
        co_return false;
    }
    // Only a release the core confirms is recorded; otherwise the port may
    // still carry connections.
    const std::optional<CoreAnswer> answer = coreAnswer(path, *call.reply, false);
    if (!answer || answer->code != 0) {
        overlay.showError(text("Failed: ") + (answer ? Request::failureText(answer->msg) : text("Unknown exception")));
        co_return false;
    }
    forgetBinding(port);
    co_return true;
}

void HomePageController::forgetBinding(const QString &port)
{
    local_storage::updatePortForwardList(0, port, std::nullopt, std::nullopt, std::nullopt);
    portForwardList()->reset(local_storage::updateSetPort());
    GadgetListModel<TodayListModel> &invalid = *invalidIpList();
    for (int row = invalid.count() - 1; row >= 0; --row)
        if (invalid.at(row).BindPort == port)
            invalid.remove(row);
    updateInvalidCount();
    local_storage::unbindAPITodayList(config::accountName(), port);
}

void HomePageController::dropRefusedBinding(const QString &port)
{
    forgetBinding(port);
    const auto unbind = [&port](TodayListModel &entry) {
        if (entry.BindPort != port)
            return false;
        entry.isBind = false;
        entry.BindPort = QString();
        if (entry.port)
            entry.port = 0;
        return true;
    };
    GadgetListModel<TodayListModel> &shown = *todayIpList();
    for (int row = 0; row < shown.count(); ++row)
        if (TodayListModel entry = shown.at(row); unbind(entry))
            shown.set(row, std::move(entry));
    if (std::optional<QList<TodayListModel>> stored = local_storage::getTodayList()) {
        bool changed = false;
        for (TodayListModel &entry : *stored)
            changed = unbind(entry) || changed;
        if (changed)
            local_storage::updateTodayList(*stored);
    }
}

void HomePageController::freeAllPort() { freeAllPortTask(config::accountName()); }

QCoro::Task<bool> HomePageController::freeAllPortTask(QString account)
{
    FeedbackOverlay &overlay = FeedbackOverlay::instance();
    overlay.showLoading();
    const QString path = QStringLiteral("/api/freed_proxy_port");
    QPointer<HomePageController> self(this);
    const CoreReply call = co_await callCore(path, FormParams(), coreApiBase());
    overlay.hideLoading();
    if (!self || !call.reply)
        co_return false;
    const std::optional<CoreAnswer> answer = coreAnswer(path, *call.reply, false);
    if (!answer || answer->code != 0) {
        overlay.showError(text("Failed to release all ports"));
        co_return false;
    }
    local_storage::freePortForwardList();
    portForwardList()->reset(local_storage::updateSetPort());
    invalidIpList()->clear();
    updateInvalidCount();
    local_storage::unbindAPITodayList(account, std::nullopt);
    co_return true;
}

QCoro::Task<bool> HomePageController::freePortFromListTask(QString port)
{
    QPointer<HomePageController> self(this);
    const bool freed = co_await freePortTask(port);
    if (self)
        ispBottomViewModel()->refreshTodayList(this, false);
    co_return freed;
}

QCoro::Task<bool> HomePageController::freeAllPortFromListTask()
{
    QPointer<HomePageController> self(this);
    const bool freed = co_await freeAllPortTask(config::accountName());
    if (self)
        ispBottomViewModel()->refreshTodayList(this, false);
    co_return freed;
}

// --- Copy and port test ------------------------------------------------------

void HomePageController::copyAll()
{
    QString addresses;
    for (const PortForwardModel &entry : local_storage::getPortForwardList())
        if (entry.isBound())
            addresses += localAddress() + u':' + entry.port + u'\n';
    ViewHelpers::copyWithToast(addresses);
}

QCoro::Task<> HomePageController::cheakIPisWork(QString port, Request::Fail fail, Request::Success success)
{
    const FormParams form{{QStringLiteral("check_url"), Macro::portCheckUrl()}, {QStringLiteral("port"), port}};
    const Request::Fail onFail = orToast(fail);
    co_await Request::post(QStringLiteral("/api/check_port_status"), form, coreApiBase(), success, onFail, false);
}

void HomePageController::Homecheakipiswork(const QString &port)
{
    if (refuseWhileConnecting()) {
        setShowTip(false);
        return;
    }
    setPortChecking(true);
    setIsCheckSuccess(false);
    setPortCheckFailure(QString());
    // Only the newest test's answer is shown.
    const quint64 check = ++m_portCheckGeneration;
    QPointer<HomePageController> self(this);
    const auto current = [self, check] { return self && check == self->m_portCheckGeneration; };
    cheakIPisWork(
        port,
        [self, current](int, const QString &msg) {
            if (!current())
                return;
            self->setPortCheckFailure(text("Failed: ") + msg);
            self->setPortChecking(false);
        },
        [self, current](const Json &) {
            if (!current())
                return;
            self->setIsCheckSuccess(true);
            self->setPortChecking(false);
        });
}
