#pragma once

#include "common/holder.h"
#include "common/list_model.h"
#include "http/request.h"
#include "pages/home/controller/shared/room_holder.h"
#include "pages/home/model/config_model.h"
#include "pages/home/model/favorite_list_model.h"
#include "pages/home/model/filter_model.h"
#include "pages/home/model/line_model.h"
#include "pages/home/model/static_ip_model.h"
#include "pages/home/model/today_list_model.h"

#include <QObject>
#include <QTimer>

#include <QCoroTask>

#include <functional>
#include <optional>

class RequestRepository;
class SharedLists;

// The holders of the class below, each X(kind, room, Type, name, ...): the
// class keeps them (QEV_ROOM_OWN), the hub shows them (QEV_ROOM_FACE).
#define QEV_LIST_LOADS_HOLDERS(X, room)                                                    \
    X(CONSTANT, room, GadgetListModel<LineModel>, proxyLineList)                           \
    X(CONSTANT, room, GadgetListModel<FavoriteListModel>, favoriteIpList)                  \
    X(CONSTANT, room, GadgetListModel<StaticIPModel>, staticIPList)                        \
    X(READONLY_HOLDER, room, bool, lineListComplete, setLineListComplete, false)           \
    /* How many of staticIPList expire within the coming week. */                          \
    X(READONLY_HOLDER, room, int, staticExpiringSoonCount, setStaticExpiringSoonCount, 0)

// The list loaders: the service's lines, the today list with its merge and
// the invalid list, the favourites with their remarks, and the static IPs
// with their local ports, and the periodic refreshes of the lines and the
// today list.  Every loader does nothing while nobody is signed in; when two
// loads of one list overlap, only the reply to the newest request is shown.
class ListLoads : public QObject
{
    Q_OBJECT
    QEV_LIST_LOADS_HOLDERS(QEV_ROOM_OWN, )

public:
    // What the loaders ask of the rest of the client.
    struct Reach
    {
        // The request layer.
        std::function<RequestRepository *()> requests;
        // Whether a user is signed in.
        std::function<bool()> signedIn;
        // Whether IP billing is in use (else traffic billing).
        std::function<bool()> ipBilling;
        // The proxy list's filter.
        std::function<FilterModel()> lineFilter;
    };

    ListLoads(SharedLists &lists, Reach reach);

    // The service's lines for `filter` into proxyLineList, with fresh pings;
    // lineListComplete once a reply has fewer than 100 lines.
    void MaingetLineListRequest(const FilterModel &filter, bool isLoading = false,
                                std::function<void(const QList<LineModel> &)> successBlock = {},
                                Request::Fail fail = {});
    // A reply's lines shown as the proxy list: each given a fresh ping (in
    // `lines` too), lineListComplete below 100 lines, the list's sort cleared.
    void showLineList(QList<LineModel> &lines);
    // `count` fresh lines of `filter` for a batch binding, handed to
    // `success` and shown nowhere.
    void BatchGetLinelistRequest(const FilterModel &filter, int count,
                                 std::function<void(const QList<LineModel> &)> success);
    // The account's today list of `type` (0 IP billing, 3 traffic billing),
    // merged with the API lines of the billing in use, marked with the local
    // ports they are bound to, sorted, stored, and the invalid list rebuilt.
    void MgetTodayListRequest(int type, bool isLoading = false,
                              std::function<void(const QList<TodayListModel> &)> success = {},
                              Request::Fail fail = {});
    // The stored today list, with the stored API today list in front.
    void AddLoclTodayList();
    // A bound line entered into the today list (stored and shown first, and
    // reported to the service under traffic billing).
    void addBoundTodayEntry(const TodayListModel &entry);
    void MiangetCollectListRequest(bool isLoading = false,
                                   std::function<void(const QList<FavoriteListModel> &)> successBlock = {});
    void NewFavoerite(const QString &ip, const QString &sn);
    void NewCancelFavorite(const QString &ip, const QString &sn);
    // Removes every favourite that is not online, all at once; when every
    // removal has answered and at least one succeeded, one success toast and
    // one reload of the favourites.
    QCoro::Task<> unfavoriteAllOfflineTask();
    // Saves a favourite's remark; the shown favourite takes the new remark.
    void saveFavoriteRemark(const QString &ip, const QString &remark, const QString &sn);
    // The static IPs, each with the local port it is bound to.
    void loadStaticProxyList(bool isLoading = false);
    // Sets staticExpiringSoonCount from staticIPList and the clock.
    void countExpiringStaticIPs();

    // Starts the periodic refreshes of the configuration `config` (the
    // lines with the location data, and the today list); never twice.
    void startRefreshes(const ConfigModel &config);
    // The period of a periodic refresh given in seconds: none below one
    // second, at most a day.
    static std::optional<int> refreshIntervalMs(qint64 seconds);
    const QTimer &countryRefreshTimer() const { return m_countryRefreshTimer; }
    const QTimer &todayRefreshTimer() const { return m_todayRefreshTimer; }

signals:
    // The periodic refresh of the countries: the location data is fetched
    // again (the lines are fetched here).
    void locationRefreshDue();
    // A list was replaced: its sort is cleared.
    void lineSortStale();
    void todaySortStale();
    void favoriteSortStale();

private:
    // The signed-in account's today list, in todayIpList, extended by the
    // stored API today list without repeating an IP.
    void mergeApiTodayList(const QList<TodayListModel> &api);
    // A favourite's change answered: `toast` (a translation key) is shown and
    // the favourites are loaded again.
    Request::Success favoritesChanged(const char *toast);

    SharedLists &m_lists;
    Reach m_reach;
    QTimer m_countryRefreshTimer;
    QTimer m_todayRefreshTimer;
    bool m_refreshesStarted = false;
    // Request generation per list: a reply is shown only when no newer
    // request of that list was sent after it.
    quint64 m_lineListGeneration = 0;
    quint64 m_todayListGeneration = 0;
    quint64 m_favoriteListGeneration = 0;
    quint64 m_staticListGeneration = 0;
};
