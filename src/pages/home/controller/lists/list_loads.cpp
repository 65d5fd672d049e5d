/*
 * Loads the signed-in account's proxy lines, today list, favorites and static IPs, completes the
 * replies with local data such as pings and bound ports, and resets the shared list models with
 * them. Each of these four loads takes a new generation number, and a reply whose number is no
 * longer the newest is dropped, so a slow answer cannot overwrite a later one. The today load also
 * waits until the stored lists are read, because it merges them. Changes to favorites go to the
 * service first and reach the list after success. Two timers repeat the line and today loads once
 * startRefreshes has set their periods.
 */
#include "pages/home/controller/lists/list_loads.h"

#include "common/config.h"
#include "http/request_repository.h"
#include "lang/translation_mgr.h"
#include "pages/home/controller/shared/room_requests.h"
#include "pages/home/controller/shared/shared_lists.h"
#include "utils/feedback_overlay.h"
#include "store/local_storage.h"
#include "utils/public_methods.h"

#include <QDateTime>
#include <QHash>
#include <QPointer>
#include <QSet>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace {

// An entry is usable while online and bound less than six hours ago.
constexpr qint64 kUsableSeconds = 6 * 3600;
// A reply shorter than this is the end of the proxy list, whatever count
// was asked for.
constexpr int kFullPage = 100;

template <typename T>
void drawPings(QList<T> &items)
{
    for (T &item : items)
        item.ping = public_methods::drawPing();
}

// A bind time as a number; anything else counts as unknown (-1).
qint64 bindSeconds(const QString &bindTime)
{
    bool ok = false;
    const qint64 seconds = bindTime.toLongLong(&ok);
    return ok ? seconds : -1;
}

bool isUsable(const TodayListModel &entry, qint64 now)
{
    // The limit itself is excluded: a line bound 21599 seconds ago is usable, one bound 21600
    // seconds ago is not. A bind time ahead of the local clock gives a negative age and still
    // passes.
    const qint64 bound = bindSeconds(entry.bind_time);
    return entry.status == QStringLiteral("Online") && bound >= 0 && now - bound < kUsableSeconds;
}

// Keeps the first entry of every IP.
void dropRepeatedIps(QList<TodayListModel> &list)
{
    // The set lives outside the predicate, so each call sees the IPs of the entries before it.
    // List order thus decides which copy survives, and callers put the preferred entries first.
    QSet<QString> seen;
    list.removeIf([&](const TodayListModel &entry) {
        if (seen.contains(entry.ip))
            return true;
        seen.insert(entry.ip);
        return false;
    });
}

} // namespace

// Connects the timers without starting them; startRefreshes does that when the periods are known.
ListLoads::ListLoads(SharedLists &lists, Reach reach) : m_lists(lists), m_reach(std::move(reach))
{
    connect(&m_countryRefreshTimer, &QTimer::timeout, this, [this] {
        emit locationRefreshDue();
        MaingetLineListRequest(m_reach.lineFilter());
    });
    connect(&m_todayRefreshTimer, &QTimer::timeout, this,
            [this] { MgetTodayListRequest(m_reach.ipBilling() ? 0 : 3); });
    // The expiring count follows every change of the static list.
    GadgetListModel<StaticIPModel> *statics = staticIPList();
    connect(statics, &QAbstractItemModel::modelReset, this, &ListLoads::countExpiringStaticIPs);
    connect(statics, &QAbstractItemModel::rowsInserted, this, &ListLoads::countExpiringStaticIPs);
    connect(statics, &QAbstractItemModel::rowsRemoved, this, &ListLoads::countExpiringStaticIPs);
    connect(statics, &QAbstractItemModel::dataChanged, this, &ListLoads::countExpiringStaticIPs);
}

// Replaces the proxy list with a fresh reply. When nobody is signed in, or when a newer request
// has overtaken this one, successBlock is not called.
void ListLoads::MaingetLineListRequest(const FilterModel &filter, bool isLoading,
                                                std::function<void(const QList<LineModel> &)> successBlock,
                                                Request::Fail fail)
{
    if (!m_reach.signedIn())
        return;
    // The list counts as incomplete while the request is under way; showLineList decides again
    // from the size of the reply.
    setLineListComplete(false);
    LineListQuery query = RequestRepository::lineListQuery(filter);
    // The stored extraction count replaces the one that came from the filter.
    query.num = config::getEXNum();
    const quint64 generation = ++m_lineListGeneration;
    QPointer<ListLoads> self(this);
    m_reach.requests()->SgetLineListRequest(
        query, rooms::orToast(std::move(fail)), isLoading,
        [self, generation, successBlock = std::move(successBlock)](QList<LineModel> lines) {
            if (!self || generation != self->m_lineListGeneration)
                return;
            self->showLineList(lines);
            if (successBlock)
                successBlock(lines);
        },
        rooms::kTimeoutRepeats);
}

void ListLoads::showLineList(QList<LineModel> &lines)
{
    // The lines are changed in place, so the caller's successBlock receives the same pings that
    // the list shows.
    drawPings(lines);
    // A reply of 99 lines, or an empty one, marks the list complete; with 100 or more, further
    // lines may exist.
    setLineListComplete(lines.size() < kFullPage);
    proxyLineList()->reset(lines);
    emit lineSortStale();
}

// Fetches lines for a batch binding without touching the shown list or its generation, so it
// neither cancels a list load nor is cancelled by one. The callback is passed on as it is and must
// guard its own lifetime.
void ListLoads::BatchGetLinelistRequest(const FilterModel &filter, int count,
                                        std::function<void(const QList<LineModel> &)> success)
{
    if (!m_reach.signedIn())
        return;
    LineListQuery query = RequestRepository::lineListQuery(filter);
    query.num = count;
    m_reach.requests()->BatchgetLineListRequest(query, rooms::toastOnly, false, std::move(success),
                                                rooms::kTimeoutRepeats);
}

// The type goes to the service and also picks the order of the result: 3 puts bound lines first,
// any other value sorts by bind time.
void ListLoads::MgetTodayListRequest(int type, bool isLoading,
                                              std::function<void(const QList<TodayListModel> &)> success,
                                              Request::Fail fail)
{
    if (!m_reach.signedIn())
        return;
    // The today list is merged with the stored lists: it is asked for once
    // they are read.
    if (!local_storage::isReady()) {
        // The call starts over once the lists are read, so the sign-in is tested again at that
        // moment and the generation is taken only then.
        local_storage::whenReady(this, [this, type, isLoading, success = std::move(success), fail = std::move(fail)] {
            MgetTodayListRequest(type, isLoading, success, fail);
        });
        return;
    }
    const quint64 generation = ++m_todayListGeneration;
    QPointer<ListLoads> self(this);
    m_reach.requests()->SgetTodayListRequest(
        RequestRepository::scrambledAccountName(), rooms::orToast(std::move(fail)), isLoading,
        [self, generation, type, success = std::move(success)](QList<TodayListModel> reply) {
            if (!self || generation != self->m_todayListGeneration)
                return;
            ListLoads &c = *self;
            const qint64 now = QDateTime::currentSecsSinceEpoch();

            // The local port each exit IP is bound to, as the table holds
            // it when the reply arrives.
            QHash<QString, QString> portOfIp;
            // Reading bindIP relies on isBound() being true only when it holds a value. If two
            // ports are bound to the same exit IP, the first in the table is the one shown.
            for (const PortForwardModel &entry : c.m_lists.portForwardList()->items())
                if (entry.isBound() && !portOfIp.contains(*entry.bindIP))
                    portOfIp.insert(*entry.bindIP, entry.port);
            for (TodayListModel &entry : reply) {
                entry.ping = public_methods::drawPing();
                entry.usable = isUsable(entry, now);
                if (const auto port = portOfIp.constFind(entry.ip); port != portOfIp.cend()) {
                    entry.isBind = true;
                    entry.BindPort = *port;
                }
            }
            emit c.todaySortStale();

            // The lines other programs extracted through the core, of the
            // billing in use, first and in stored order; then the service's
            // lines from last to first.
            QList<TodayListModel> list(reply.crbegin(), reply.crend());
            QList<TodayListModel> api = local_storage::getAPITodayList().value_or(QList<TodayListModel>());
            for (auto it = api.rbegin(); it != api.rend(); ++it) {
                it->type = 1;
                // A stored line without a billing mark is left out, as is one of the other
                // billing.
                if (it->isIPBind && *it->isIPBind == c.m_reach.ipBilling())
                    list.prepend(*it);
            }
            // This has to follow the merge: the API lines stand in front, so an IP found in both
            // sources keeps its API entry.
            dropRepeatedIps(list);

            if (type == 3) {
                // Bound entries get 1 and the others 2. The stable sort then moves the bound ones
                // up and keeps the merged order inside both groups.
                for (TodayListModel &entry : list)
                    entry.sotr = entry.isBind.value_or(false) ? 1 : 2;
                std::stable_sort(list.begin(), list.end(), [](const TodayListModel &a, const TodayListModel &b) {
                    return a.sotr.value_or(2) < b.sotr.value_or(2);
                });
            } else {
                // Latest first; bind times compare as numbers.
                std::stable_sort(list.begin(), list.end(), [](const TodayListModel &a, const TodayListModel &b) {
                    return bindSeconds(a.bind_time) > bindSeconds(b.bind_time);
                });
            }
            c.m_lists.todayIpList()->reset(list);
            local_storage::updateTodayList(list);
            c.m_lists.rebuildInvalidList();

            // The callback gets the service's own lines in the service's order, without the API
            // lines and after this trimming. The merged list is a separate copy and is not
            // affected.
            public_methods::removeMoreThan24(reply, now);
            if (success)
                success(reply);
        },
        type, rooms::kTimeoutRepeats);
}

void ListLoads::MiangetCollectListRequest(bool isLoading,
                                                   std::function<void(const QList<FavoriteListModel> &)> successBlock)
{
    if (!m_reach.signedIn())
        return;
    const quint64 generation = ++m_favoriteListGeneration;
    QPointer<ListLoads> self(this);
    m_reach.requests()->getCollectListRequest(
        RequestRepository::scrambledAccountName(), rooms::toastOnly, isLoading,
        [self, generation, successBlock = std::move(successBlock)](QList<FavoriteListModel> favorites) {
            // Several quick favorite changes each start a reload; only the last one's reply is
            // shown.
            if (!self || generation != self->m_favoriteListGeneration)
                return;
            drawPings(favorites);
            self->favoriteIpList()->reset(favorites);
            emit self->favoriteSortStale();
            if (successBlock)
                successBlock(favorites);
        },
        rooms::kTimeoutRepeats);
}

// Makes the success callback that adding and removing a favorite share: a toast, then a reload of
// the list. The toast appears even if this object is gone. The text is kept as a bare pointer, so
// it must outlive the request, as a string literal does.
Request::Success ListLoads::favoritesChanged(const char *toast)
{
    QPointer<ListLoads> self(this);
    return [self, toast](const RequestRepository::Json &) {
        FeedbackOverlay::instance().showSuccess(TranslationMgr::instance().text(toast));
        if (self)
            self->MiangetCollectListRequest();
    };
}

void ListLoads::NewFavoerite(const QString &ip, const QString &sn)
{
    m_reach.requests()->addCollectRequest(ip, sn, favoritesChanged("IP collection succeeded"));
}

void ListLoads::NewCancelFavorite(const QString &ip, const QString &sn)
{
    m_reach.requests()->delCollectRequest(ip, sn, favoritesChanged("Unfavorite succeeded"));
}

// Removes each favorite whose status is anything but "Online". All requests are started in the
// first loop and only then waited for, so they run side by side.
QCoro::Task<> ListLoads::unfavoriteAllOfflineTask()
{
    std::vector<QCoro::Task<>> removals;
    auto removed = std::make_shared<int>(0);
    for (const FavoriteListModel &favorite : favoriteIpList()->items()) {
        if (favorite.status == QStringLiteral("Online"))
            continue;
        removals.push_back(m_reach.requests()->delCollectRequest(favorite.ip, favorite.sn,
                                                      [removed](const RequestRepository::Json &) { ++*removed; }));
    }
    QPointer<ListLoads> self(this);
    // The tasks are owned by the local vector, and no member is used between the waits, so one
    // test of the object after the last wait is enough.
    for (QCoro::Task<> &removal : removals)
        co_await std::move(removal);
    // One toast and one reload cover the whole batch. If two of three removals succeed, both still
    // happen; if none does, the list stays as it is.
    if (!self || *removed == 0)
        co_return;
    FeedbackOverlay::instance().showSuccess(TranslationMgr::instance().text("Unfavorite succeeded"));
    self->MiangetCollectListRequest();
}

void ListLoads::saveFavoriteRemark(const QString &ip, const QString &remark, const QString &sn)
{
    // The editor's other fields describe the line as it was shown; only
    // the remark changes, the line keeps its status and its place.
    QPointer<ListLoads> self(this);
    m_reach.requests()->addCollectRemarkRequest(ip, remark, sn, [self, ip, remark](const RequestRepository::Json &) {
        if (!self)
            return;
        // The list is searched as it stands when the reply arrives, since rows may have moved or
        // gone meanwhile. The loop does not stop at the first match, so each row with this IP gets
        // the remark.
        GadgetListModel<FavoriteListModel> &favorites = *self->favoriteIpList();
        for (int row = 0; row < favorites.count(); ++row) {
            if (favorites.at(row).ip != ip)
                continue;
            FavoriteListModel favorite = favorites.at(row);
            favorite.remark = remark;
            favorites.set(row, favorite);
        }
    });
}

// Loads the static IPs and notes on each the local port it is bound to, taken from the port table
// as it is when the reply arrives.
void ListLoads::loadStaticProxyList(bool isLoading)
{
    if (!m_reach.signedIn())
        return;
    const quint64 generation = ++m_staticListGeneration;
    QPointer<ListLoads> self(this);
    m_reach.requests()->getStaticLineRequest(isLoading, [self, generation](QList<StaticIPModel> ips) {
        if (!self || generation != self->m_staticListGeneration)
            return;
        const QList<PortForwardModel> &table = self->m_lists.portForwardList()->items();
        for (StaticIPModel &ip : ips) {
            const auto bound = std::find_if(table.cbegin(), table.cend(), [&](const PortForwardModel &entry) {
                // The first test matters because two missing IPs would compare as equal and tie an
                // entry to a port by mistake. Only table entries of type 4 are considered.
                return ip.ip && entry.type == 4 && entry.staticIPModel && entry.staticIPModel->ip == ip.ip;
            });
            // An IP without a matching entry gets an empty port, which overwrites whatever the
            // reply carried.
            ip.bindPort = bound != table.cend() ? bound->port : QString();
        }
        // The reset also triggers the recount of expiring IPs connected in the constructor, so the
        // ports must be filled in before it.
        self->staticIPList()->reset(ips);
    });
}

void ListLoads::countExpiringStaticIPs()
{
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const QList<StaticIPModel> &ips = staticIPList()->items();
    setStaticExpiringSoonCount(int(std::count_if(ips.cbegin(), ips.cend(), [now](const StaticIPModel &ip) {
        return public_methods::expiresSoon(ip.expire_time, now);
    })));
}

// Shows the stored today list without asking the service. The API lines must be merged second,
// because resetting the model with the stored list would drop them again.
void ListLoads::AddLoclTodayList()
{
    std::optional<QList<TodayListModel>> today = local_storage::getTodayList();
    std::optional<QList<TodayListModel>> api = local_storage::getAPITodayList();
    // No stored list leaves the model untouched, while a stored but empty one clears it.
    if (today) {
        public_methods::removeMoreThan24(*today);
        m_lists.todayIpList()->reset(*today);
    }
    if (api) {
        local_storage::removeAPIMoreThan24(*api);
        mergeApiTodayList(*api);
    }
}

void ListLoads::mergeApiTodayList(const QList<TodayListModel> &api)
{
    // Each goes to the front, so the API lines stand first, last stored
    // first; an IP already listed is not listed again.
    QList<TodayListModel> list = m_lists.todayIpList()->items();
    QSet<QString> listed;
    for (const TodayListModel &entry : list)
        listed.insert(entry.ip);
    // With s1 listed and a1, a2 stored, the result is a2, a1, s1. An IP that occurs twice among
    // the API lines keeps its first entry, because each one is added to the set as it is placed.
    for (TodayListModel entry : api) {
        if (listed.contains(entry.ip))
            continue;
        listed.insert(entry.ip);
        entry.type = 1;
        list.prepend(entry);
    }
    m_lists.todayIpList()->reset(list);
}

// Records a freshly bound line in the store and at the top of the shown list at once, without
// waiting for the next today load.
void ListLoads::addBoundTodayEntry(const TodayListModel &entry)
{
    local_storage::addTodayList(entry);
    m_lists.todayIpList()->prepend(entry);
    // Under traffic billing the service keeps the account's today list.
    if (!m_reach.ipBilling())
        m_reach.requests()->MianAddTodayListRequest(entry.ip, entry.sn, entry.server, entry.country, entry.state, entry.city,
                                         RequestRepository::loginSessionId());
}

void ListLoads::startRefreshes(const ConfigModel &config)
{
    // Only the first call sets the timers. A configuration that arrives later with other periods
    // changes nothing, and running timers are not restarted.
    if (std::exchange(m_refreshesStarted, true))
        return;
    // A period the service sends as 0, negative or absurd makes no busy
    // timer: below a second none runs, above a day it runs daily.
    const auto start = [](QTimer &timer, const std::optional<qint64> &seconds) {
        // A period missing from the configuration is treated like one that is too short: that
        // timer stays off, independently of the other.
        if (const std::optional<int> interval = seconds ? refreshIntervalMs(*seconds) : std::nullopt)
            timer.start(*interval);
    };
    start(m_countryRefreshTimer, config.flush_country);
    start(m_todayRefreshTimer, config.flush_today);
}

std::optional<int> ListLoads::refreshIntervalMs(qint64 seconds)
{
    constexpr qint64 kDaySeconds = 24 * 3600;
    if (seconds < 1)
        return std::nullopt;
    // The limit is applied before the multiplication, so a huge value can overflow neither the
    // product nor the int: 30 gives 30000 ms, and 200000 is cut to 86400 and gives 86400000 ms.
    return int(std::min(seconds, kDaySeconds) * 1000);
}
