// The controller's list loaders: the service's lines, the today list with
// its merge and the invalid list, the favourites with their remarks, and the
// static IPs with their local ports.
#include "pages/home/controller/home_controller.h"

#include "common/config.h"
#include "lang/translation_mgr.h"
#include "utils/feedback_overlay.h"
#include "utils/local_storage.h"
#include "utils/public_methods.h"

#include <QDateTime>
#include <QHash>
#include <QPointer>
#include <QSet>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// An entry is usable while online and bound less than six hours ago.
constexpr qint64 kUsableSeconds = 6 * 3600;
// A reply shorter than this is the end of the proxy list, whatever count
// was asked for.
constexpr int kFullPage = 100;

// The ping comes from public_methods::drawPing, called once per item, and replaces whatever value
// the item arrived with.
template <typename T>
void drawPings(QList<T> &items)
{
    for (T &item : items)
        item.ping = public_methods::drawPing();
}

// A bind time as a number; anything else counts as unknown (-1).
qint64 bindSeconds(const QString &bindTime)
{
    // toLongLong returns 0 for text it cannot read, so only this flag tells a bad value from a
    // real 0.
    bool ok = false;
    const qint64 seconds = bindTime.toLongLong(&ok);
    return ok ? seconds : -1;
}

// With a bind time of 1000, the entry is usable at 22599 (21599 seconds later) and no longer at
// 22600, when the full 21600 seconds have passed. An unknown bind time is never usable.
bool isUsable(const TodayListModel &entry, qint64 now)
{
    const qint64 bound = bindSeconds(entry.bind_time);
    return entry.status == QStringLiteral("Online") && bound >= 0 && now - bound < kUsableSeconds;
}

// Keeps the first entry of every IP.
void dropRepeatedIps(QList<TodayListModel> &list)
{
    // Entries are visited from front to back, so the caller decides which duplicate survives by
    // the order it builds the list in.
    QSet<QString> seen;
    list.removeIf([&](const TodayListModel &entry) {
        if (seen.contains(entry.ip))
            return true;
        seen.insert(entry.ip);
        return false;
    });
}

} // namespace

// Fetches proxy lines for the filter and shows them. When signed out it returns at once, and
// neither callback runs.
void HomePageController::MaingetLineListRequest(const FilterModel &filter, bool isLoading,
                                                std::function<void(const QList<LineModel> &)> successBlock,
                                                Request::Fail fail)
{
    if (!isLogin())
        return;
    // The old list's end no longer counts once a new one is asked for; showLineList sets the flag
    // again from the reply.
    setLineListComplete(false);
    LineListQuery query = RequestRepository::lineListQuery(filter);
    // The count comes from the stored setting, so a changed count must be saved before this call.
    query.num = config::getEXNum();
    // Each request takes a new number and a reply is used only if its number is still the latest.
    // If request 5 starts while 4 is pending, the reply to 4 is dropped whenever it arrives, and
    // its successBlock does not run.
    const quint64 generation = ++m_lineListGeneration;
    QPointer<HomePageController> self(this);
    request->SgetLineListRequest(
        query, rooms::orToast(std::move(fail)), isLoading,
        [self, generation, successBlock = std::move(successBlock)](QList<LineModel> lines) {
            if (!self || generation != self->m_lineListGeneration)
                return;
            self->showLineList(lines);
            if (successBlock)
                successBlock(lines);
        },
        kTimeoutRepeats);
}

// Takes the list by reference because drawPings fills it in; the successBlock called afterwards
// therefore receives the same pings the table shows.
void HomePageController::showLineList(QList<LineModel> &lines)
{
    drawPings(lines);
    // 99 lines mark the list as complete, 100 do not.
    setLineListComplete(lines.size() < kFullPage);
    proxyLineList()->reset(lines);
    // The reset brought the lines in the service's order, so an earlier sort choice no longer
    // describes the table.
    proxyListSortViewModel()->clearSort();
}

// Loads today's lines, merges in the stored API lines and refreshes the table, the stored copy and
// the invalid list. The type goes to the service and also picks the order: 3 puts bound lines
// first, other values put the latest first. The success callback gets the service's reply, not the
// merged list.
void HomePageController::MgetTodayListRequest(int type, bool isLoading,
                                              std::function<void(const QList<TodayListModel> &)> success,
                                              Request::Fail fail)
{
    if (!isLogin())
        return;
    const quint64 generation = ++m_todayListGeneration;
    QPointer<HomePageController> self(this);
    request->SgetTodayListRequest(
        RequestRepository::scrambledAccountName(), rooms::orToast(std::move(fail)), isLoading,
        [self, generation, type, success = std::move(success)](QList<TodayListModel> reply) {
            if (!self || generation != self->m_todayListGeneration)
                return;
            HomePageController &c = *self;
            const qint64 now = QDateTime::currentSecsSinceEpoch();

            // The local port each exit IP is bound to, as the table holds
            // it when the reply arrives.
            QHash<QString, QString> portOfIp;
            // isBound is tested before bindIP is dereferenced. When several ports hold the same
            // IP, the first one in the table is kept.
            for (const PortForwardModel &entry : c.portForwardList()->items())
                if (entry.isBound() && !portOfIp.contains(*entry.bindIP))
                    portOfIp.insert(*entry.bindIP, entry.port);
            // These fields are filled in before the reply is copied into the merged list, so both
            // carry them. The stored API lines added later do not pass through this loop.
            for (TodayListModel &entry : reply) {
                entry.ping = public_methods::drawPing();
                entry.usable = isUsable(entry, now);
                if (const auto port = portOfIp.constFind(entry.ip); port != portOfIp.cend()) {
                    entry.isBind = true;
                    entry.BindPort = *port;
                }
            }
            c.todayListSortViewModel()->clearSort();

            // The lines other programs extracted through the core, of the
            // billing in use, first and in stored order; then the service's
            // lines from last to first.
            QList<TodayListModel> list(reply.crbegin(), reply.crend());
            QList<TodayListModel> api = local_storage::getAPITodayList().value_or(QList<TodayListModel>());
            // Walking backwards while prepending keeps the stored order. With stored lines A, B
            // and a reply X, Y, the list starts as Y, X, then B and A go in front, giving A, B, Y,
            // X.
            for (auto it = api.rbegin(); it != api.rend(); ++it) {
                it->type = 1;
                // A stored line that does not say which billing it used is left out under both
                // modes.
                if (it->isIPBind && *it->isIPBind == c.isIpBilling())
                    list.prepend(*it);
            }
            // Runs after the merge and before the sort: the API lines stand in front here, so for
            // an IP found in both sources the API line is the one kept.
            dropRepeatedIps(list);

            if (type == 3) {
                // Bound lines rank 1 and the rest 2. The stable sort then keeps the merged order
                // within each group.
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
            c.todayIpList()->reset(list);
            local_storage::updateTodayList(list);
            // Called once the table and the stored copy both hold the new list.
            c.rebuildInvalidList();

            // Trims only the reply meant for the callback. The table and storage already have
            // their own copy and are not affected.
            public_methods::removeMoreThan24(reply, now);
            if (success)
                success(reply);
        },
        type, kTimeoutRepeats);
}

// Reloads the favourites, with the same latest-request-only rule as the line list. Replies that
// were overtaken change nothing and do not reach successBlock.
void HomePageController::MiangetCollectListRequest(bool isLoading,
                                                   std::function<void(const QList<FavoriteListModel> &)> successBlock)
{
    if (!isLogin())
        return;
    const quint64 generation = ++m_favoriteListGeneration;
    QPointer<HomePageController> self(this);
    request->getCollectListRequest(
        RequestRepository::scrambledAccountName(), rooms::toastOnly, isLoading,
        [self, generation, successBlock = std::move(successBlock)](QList<FavoriteListModel> favorites) {
            if (!self || generation != self->m_favoriteListGeneration)
                return;
            drawPings(favorites);
            self->favoriteIpList()->reset(favorites);
            self->favoriteListSortViewModel()->clearSort();
            if (successBlock)
                successBlock(favorites);
        },
        kTimeoutRepeats);
}

// On success the whole list is fetched again instead of a row being added locally. The toast does
// not depend on the controller, so it appears even if the controller is gone by then.
void HomePageController::NewFavoerite(const QString &ip, const QString &sn)
{
    QPointer<HomePageController> self(this);
    request->addCollectRequest(ip, sn, [self](const RequestRepository::Json &) {
        FeedbackOverlay::instance().showSuccess(TranslationMgr::instance().text("IP collection succeeded"));
        if (self)
            self->MiangetCollectListRequest();
    });
}

void HomePageController::NewCancelFavorite(const QString &ip, const QString &sn)
{
    QPointer<HomePageController> self(this);
    request->delCollectRequest(ip, sn, [self](const RequestRepository::Json &) {
        FeedbackOverlay::instance().showSuccess(TranslationMgr::instance().text("Unfavorite succeeded"));
        if (self)
            self->MiangetCollectListRequest();
    });
}

// Removes every favourite that is not online, waits for all the requests, and then shows one toast
// and reloads once instead of once per removal.
QCoro::Task<> HomePageController::unfavoriteAllOfflineTask()
{
    std::vector<QCoro::Task<>> removals;
    // Shared with the callbacks, so the counter stays valid for as long as any of them exists.
    auto removed = std::make_shared<int>(0);
    for (const FavoriteListModel &favorite : favoriteIpList()->items()) {
        // Any status other than exactly "Online" counts as offline, an empty one included.
        if (favorite.status == QStringLiteral("Online"))
            continue;
        // All requests are created before the first wait, so the loop over the favourites is never
        // suspended while another reply resets that list.
        removals.push_back(request->delCollectRequest(favorite.ip, favorite.sn,
                                                      [removed](const RequestRepository::Json &) { ++*removed; }));
    }
    QPointer<HomePageController> self(this);
    for (QCoro::Task<> &removal : removals)
        co_await std::move(removal);
    // If no removal succeeded, there is nothing to announce or reload; a single success is enough
    // for both.
    if (!self || *removed == 0)
        co_return;
    FeedbackOverlay::instance().showSuccess(TranslationMgr::instance().text("Unfavorite succeeded"));
    self->MiangetCollectListRequest();
}

void HomePageController::editFavoriteRemark(const QVariant &favorite)
{
    // A variant of another type is ignored, so the editor never opens on a default, empty
    // favourite.
    if (favorite.metaType() != QMetaType::fromType<FavoriteListModel>())
        return;
    const FavoriteListModel f = favorite.value<FavoriteListModel>();
    const QString remark = f.remark.value_or(QString());
    setNoteRemark(remark);
    setNoteIp(f.ip);
    setNoteSn(f.sn);
    setNoteServer(f.server);
    setNoteCountry(f.country);
    setNoteState(f.state);
    setNoteCity(f.city);
    setNotePostal(f.postal);
    setNoteBindTime(f.bind_time);
    // What the field shows is what Confirm sends.
    settingViewModel()->setRemarkController(remark);
    // The editor opens last, when all its fields already belong to this favourite.
    setShowNote(true);
}

void HomePageController::MianaddCollectRemarkRequest(const QString &ip, const QString &remark, const QString &sn,
                                                     const QString &, const QString &, const QString &,
                                                     const QString &, const QString &, const QString &)
{
    // The editor's other fields describe the line as it was shown; only
    // the remark changes, the line keeps its status and its place.
    QPointer<HomePageController> self(this);
    // The local list changes only after the service has accepted the remark, so a failed request
    // leaves the old remark on view.
    request->addCollectRemarkRequest(ip, remark, sn, [self, ip, remark](const RequestRepository::Json &) {
        if (!self)
            return;
        GadgetListModel<FavoriteListModel> &favorites = *self->favoriteIpList();
        // The loop does not stop at the first match: every row with this IP gets the remark. The
        // sn value goes to the service but plays no part in the match.
        for (int row = 0; row < favorites.count(); ++row) {
            if (favorites.at(row).ip != ip)
                continue;
            FavoriteListModel favorite = favorites.at(row);
            favorite.remark = remark;
            favorites.set(row, favorite);
        }
    });
}

// Loads the static IPs and fills in the local port each one is bound to.
void HomePageController::loadStaticProxyList(bool isLoading)
{
    if (!isLogin())
        return;
    const quint64 generation = ++m_staticListGeneration;
    QPointer<HomePageController> self(this);
    request->getStaticLineRequest(isLoading, [self, generation](QList<StaticIPModel> ips) {
        if (!self || generation != self->m_staticListGeneration)
            return;
        // Read when the reply arrives, so bindings made during the wait are included.
        const QList<PortForwardModel> &table = self->portForwardList()->items();
        for (StaticIPModel &ip : ips) {
            const auto bound = std::find_if(table.cbegin(), table.cend(), [&](const PortForwardModel &entry) {
                // The test for a present ip comes first because two missing values would compare
                // equal and give the line a port that is not its own.
                return ip.ip && entry.type == 4 && entry.staticIPModel && entry.staticIPModel->ip == ip.ip;
            });
            // An IP without a match gets an empty port, which also clears any value the reply
            // carried.
            ip.bindPort = bound != table.cend() ? bound->port : QString();
        }
        self->staticIPList()->reset(ips);
    });
}

// Counts from the list already loaded and sends no request. loadStaticProxyList does not call it,
// so the count must be refreshed separately after a load.
void HomePageController::countExpiringStaticIPs()
{
    // Taken once, so all entries are judged against the same moment.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const QList<StaticIPModel> &ips = staticIPList()->items();
    setStaticExpiringSoonCount(int(std::count_if(ips.cbegin(), ips.cend(), [now](const StaticIPModel &ip) {
        return public_methods::expiresSoon(ip.expire_time, now);
    })));
}
