// The client's single, static and batch bindings in the local proxy core.
#include "pages/home/controller/bindings/core_bindings.h"
#include "pages/home/controller/bindings/core_calls.h"

#include "common/config.h"
#include "common/macro.h"
#include "lang/translation_mgr.h"
#include "pages/home/controller/shared/shared_lists.h"
#include "http/request_repository.h"
#include "utils/crypto_utils.h"
#include "utils/feedback_overlay.h"
#include "store/local_storage.h"
#include "utils/public_methods.h"

#include <QDateTime>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>

#include <memory>

namespace {

using Json = nlohmann::ordered_json;

// Fixed values of every batch record, as the core's callers send them.
constexpr qint64 kBatchExpiredTime = 1667690228;
constexpr qint64 kBatchFlowLimit = 1024000;
constexpr int kBatchUserType = 1;

using core_calls::CoreAnswer;
using core_calls::CoreReply;
using core_calls::callCore;
using core_calls::coreAnswer;
using core_calls::notAnswering;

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

// A binding in the core, with the indicator when `isLoading`, which also
// shows a refusal and a core that does not answer (the re-binding at start
// says itself what became of its ports).
QCoro::Task<CoreBindings::Outcome> bindInCore(QString path, FormParams form, QString base, bool scrambledReply,
                                              bool isLoading)
{
    using Outcome = CoreBindings::Outcome;
    FeedbackOverlay &overlay = FeedbackOverlay::instance();
    if (isLoading)
        overlay.showLoading();
    const CoreReply call = co_await callCore(path, std::move(form), std::move(base));
    if (isLoading)
        overlay.hideLoading();
    if (!call.reply) {
        if (isLoading)
            overlay.showError(notAnswering());
        co_return Outcome::NoAnswer;
    }
    // Only the core's own answer to the binding can say no.  A reply of its
    // door (the admission's 503 of a crowded control API, a refused caller)
    // or of anything between, and a reply that cannot be read, are no
    // answer: the binding may well be made when it is asked again.
    if (call.reply->status != 200) {
        HttpRequest::logFailure(path, call.reply->status, QStringLiteral("not an answer of the core's"));
        if (isLoading)
            overlay.showError(notAnswering());
        co_return Outcome::NoAnswer;
    }
    const std::optional<CoreAnswer> answer = coreAnswer(path, *call.reply, scrambledReply);
    if (!answer || answer->code != 0) {
        if (isLoading)
            overlay.showInfo(answer ? Request::failureText(answer->msg) : text("Unknown exception"));
        co_return answer ? Outcome::Refused : Outcome::NoAnswer;
    }
    co_return Outcome::Done;
}

QString nowText() { return QString::number(QDateTime::currentSecsSinceEpoch()); }

// The port of a batch record; -1 when it has none.
qint64 recordPort(const Json &record)
{
    const auto port = record.is_object() ? record.find("port") : record.end();
    return port != record.end() && port->is_number_integer() ? port->get<qint64>() : -1;
}

} // namespace

CoreBindings::CoreBindings(SharedLists &lists, Reach reach) : m_lists(lists), m_reach(std::move(reach))
{
    m_rebindTimer.setSingleShot(true);
    // The saved bindings are read with the stored lists: a start whose lists
    // are not read yet binds them once they are.
    connect(&m_rebindTimer, &QTimer::timeout, this, [this] {
        local_storage::whenReady(this, [this, session = m_reach.session()] {
            if (m_reach.session() == session)
                rebindSaved();
        });
    });
}

// --- Single and static bindings ------------------------------------------------

QCoro::Task<CoreBindings::Outcome> CoreBindings::bindLine(QString port, SetPortType type,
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
        {QStringLiteral("check_type"), m_reach.ipBilling() ? QStringLiteral("0") : QStringLiteral("1")},
    };

    QPointer<CoreBindings> self(this);
    const Outcome outcome =
        co_await bindInCore(QStringLiteral("/api/set_port_session"), form, m_reach.coreApiBase(), true, isLoading);
    if (outcome != Outcome::Done || !self)
        co_return outcome;
    FeedbackOverlay &overlay = FeedbackOverlay::instance();

    switch (type) {
    case SetPortType::fromProxyList: {
        if (isLoading) {
            overlay.showSuccess(text("Extract Ip Success"));
            emit lineListStale();
        }
        emit lineBound(boundEntry(v, port, nowText(), m_reach.ipBilling()));
        emit balancesStale();
        m_lists.portForwardList()->reset(local_storage::updatePortForwardList(1, port, v.ip, v.city, v.country,
                                                                        {.lineModel = line}));
        break;
    }
    case SetPortType::fromTodayList:
    case SetPortType::fromFavoriteList: {
        if (isLoading)
            overlay.showSuccess(text("Extract Ip Success"));
        emit todayListStale();
        const bool fromToday = type == SetPortType::fromTodayList;
        local_storage::BoundModels models;
        if (fromToday)
            models.todayListModel = today;
        else
            models.favoriteListModel = favorite;
        m_lists.portForwardList()->reset(
            local_storage::updatePortForwardList(fromToday ? 2 : 3, port, v.ip, v.city, v.country, models));
        break;
    }
    case SetPortType::other:
        break;
    }
    if (isLoading) {
        emit balanceSpent();
    }
    co_return Outcome::Done;
}

QCoro::Task<std::optional<CoreBindings::Outcome>> CoreBindings::bindStatic(QString port,
                                                                           std::optional<StaticIPModel> staticIp,
                                                                           bool isLoading)
{
    if (!staticIp || !staticIp->ip)
        co_return std::nullopt;
    const FormParams form{{QStringLiteral("ip"), *staticIp->ip}, {QStringLiteral("port"), port}};
    QPointer<CoreBindings> self(this);
    const Outcome outcome = co_await bindInCore(QStringLiteral("/api/set_static_port_session"), form,
                                                m_reach.coreApiBase(), false, isLoading);
    if (outcome != Outcome::Done || !self)
        co_return outcome;
    if (isLoading)
        FeedbackOverlay::instance().showSuccess(text("Extract Ip Success"));
    const QString region = staticIp->region.value_or(QString());
    const QString country = region.section(u'-', 0, 0);
    const QString ip = *staticIp->ip;
    local_storage::BoundModels models;
    models.staticIPModel = std::move(staticIp);
    m_lists.portForwardList()->reset(local_storage::updatePortForwardList(4, port, ip, std::nullopt, country, models));
    emit staticListStale();
    co_return Outcome::Done;
}

// --- Batch binding -------------------------------------------------------------

QCoro::Task<> CoreBindings::bindBatch(int startPort, QList<LineModel> lines)
{
    const QString userSession = RequestRepository::scrambledAccountName();
    const QString sessionId = CryptoUtils::md5String(public_methods::getUUID());
    Json records = Json::array();
    for (int i = 0; i < lines.size(); ++i) {
        const LineModel &line = lines.at(i);
        Json record;
        record["area"] = (line.country + u'-' + line.city + u'-' + line.state).toStdString();
        record["check_type"] = m_reach.ipBilling() ? 0 : 1;
        record["client_ip"] = line.ip.toStdString();
        record["expired_time"] = kBatchExpiredTime;
        record["flow_limit"] = kBatchFlowLimit;
        record["port"] = startPort + i;
        record["region"] = line.server_region ? Json(line.server_region->toStdString()) : Json(nullptr);
        record["server"] = line.server.toStdString();
        record["session_id"] = sessionId.toStdString();
        record["sn"] = line.sn.toStdString();
        record["user_session"] = userSession.toStdString();
        record["user_type"] = kBatchUserType;
        records.push_back(std::move(record));
    }

    const QString path = QStringLiteral("/api/batch_set_port_session");
    const FormParams form{{QStringLiteral("data"), QString::fromStdString(records.dump())}};
    FeedbackOverlay &overlay = FeedbackOverlay::instance();
    overlay.showLoading();
    QPointer<CoreBindings> self(this);
    const CoreReply call = co_await callCore(path, form, m_reach.coreApiBase());
    overlay.hideLoading();
    if (!self)
        co_return;
    if (!call.reply) {
        overlay.showError(notAnswering());
        co_return;
    }
    const std::optional<CoreAnswer> answer = coreAnswer(path, *call.reply, false);
    if (!answer) {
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
            emit lineBound(boundEntry(valuesOf(line), port, bindTime, m_reach.ipBilling()));
            // Recorded with its line, so that a restart binds it again.
            m_lists.portForwardList()->reset(local_storage::updatePortForwardList(1, port, line.ip, line.city,
                                                                            line.country, {.lineModel = line}));
            ++recorded;
        }
    });
    if (recorded > 0) {
        m_lists.rebuildInvalidList();
        emit balancesStale();
    }
    if (recorded == total)
        overlay.showSuccess(text("bacthbind"));
    else
        overlay.showError(text("%1 of %2 ports could not be bound").arg(total - recorded).arg(total));
}
