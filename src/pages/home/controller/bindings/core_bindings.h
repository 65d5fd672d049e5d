#pragma once

#include "http/http_request.h"
#include "http/request.h"
#include "pages/home/model/favorite_list_model.h"
#include "pages/home/model/filter_model.h"
#include "pages/home/model/line_model.h"
#include "pages/home/model/port_forward_model.h"
#include "pages/home/model/static_ip_model.h"
#include "pages/home/model/today_list_model.h"
#include "utils/retry_pacer.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <QCoroTask>

#include <functional>
#include <optional>

class SharedLists;

// The client's bindings in the local proxy core: single, static and batch
// bindings, releases, the port test, and the re-binding of the saved ports
// after the core's start.  Every request carries this run's token
// (S5ProxyPlugin::clientToken).  What the client frees or forgets is
// released in the core too, so that no port the window shows free stays
// open there.  Owned by the controller; it keeps the shared port table and
// today lists, asks the rest of the client through `Reach` and tells it by
// its signals what became stale.
class CoreBindings : public QObject
{
    Q_OBJECT

public:
    // What the bindings ask of the rest of the client.
    struct Reach
    {
        // The base address of the core's control API.
        std::function<QString()> coreApiBase;
        // Whether IP billing is in use (else traffic billing).
        std::function<bool()> ipBilling;
        // Whether a user is signed in, and the account session's number.
        std::function<bool()> signedIn;
        std::function<quint64()> session;
    };

    CoreBindings(SharedLists &lists, Reach reach);

    // Delay of the re-binding after the core started.
    static constexpr int kRebindDelayMs = 2000;

    // What a call of the control API came to: done, refused by the core
    // (an answer with a refusal), or no answer (the core cannot be reached,
    // dropped the connection, answered nothing in time or nothing readable).
    enum class Outcome { Done, Refused, NoAnswer };

    // Binds one line (the first of line, today-list line, favourite) to
    // `port`.  With the indicator (`isLoading`) a refusal and a core that
    // does not answer are shown; without, nothing is.
    QCoro::Task<Outcome> bindLine(QString port, SetPortType type, std::optional<FavoriteListModel> favorite,
                                  std::optional<LineModel> line, std::optional<TodayListModel> today,
                                  bool isLoading);
    // Binds a static IP to `port`; none when the model or its IP is missing.
    QCoro::Task<std::optional<Outcome>> bindStatic(QString port, std::optional<StaticIPModel> staticIp,
                                                   bool isLoading);
    // Binds `lines` to the ports from `startPort`, one each.
    QCoro::Task<> bindBatch(int startPort, QList<LineModel> lines);
    // The user's release of one port, or of all; true once the core
    // confirmed it and the tables follow.
    QCoro::Task<bool> release(QString port);
    QCoro::Task<bool> releaseAll(QString account);
    // The port test through the core.
    QCoro::Task<> checkPort(QString port, Request::Fail fail, Request::Success success);

    // --- The re-binding of the saved ports (core_bindings_rebinding.cpp).

    // Binds the saved ports again two seconds from now (after the core's
    // start), in the session signed in now.
    void scheduleRebinding();
    // Binds the bound entries of the port table again, one after another.
    // A refusal frees that binding (named in one toast); a port the core did
    // not answer for stays saved and is asked again after a growing pause
    // (RetryPacer) until the core answers, and the window says once that it
    // waits.  Each answer counts only while the table still holds that
    // entry as it was asked for, and only in the session the re-binding
    // began in.
    QCoro::Task<> rebindSaved();
    // Ends the re-binding and its repeats (a logout).
    void endSession();
    // Saved ports wait for the core to answer.
    bool waitingForCore() const { return !m_waiting.isEmpty(); }
    // Whether the port table still holds `saved` as the re-binding found it.
    bool stillSaved(const PortForwardModel &saved) const;

    // The bound ports of `table` outside the range of `count` ports from
    // `first`: bindings made before the range moved, which the core serves
    // again when the saved ports are bound again (ports below the settings'
    // first allowed port are never the client's).
    static QList<quint16> keptPorts(const QList<PortForwardModel> &table, int first, int count);

signals:
    // A binding made from the proxy list with the indicator: the lines are
    // fetched again.
    void lineListStale();
    // A binding from the today list or the favourites: the today list is
    // fetched again.
    void todayListStale();
    // A static binding: the static IPs are fetched again.
    void staticListStale();
    // A line bound from the proxy list enters the today list.
    void lineBound(const TodayListModel &entry);
    // Both balances are fetched again a little later.
    void balancesStale();
    // A binding with the indicator used one IP and one unit of traffic.
    void balanceSpent();

private:
    // The binding the client gives up of its own (a refused re-binding, a
    // saved entry it forgets) in `session`: released in the core first, then,
    // when the table still holds `saved`, freed in the table (and for a
    // refusal in the today lists); true then.  The table shows it free only
    // once the core has confirmed the release.
    QCoro::Task<bool> giveUp(PortForwardModel saved, bool refused, quint64 session);
    // Releases `port` in the core without a word; true when it confirmed.
    QCoro::Task<bool> releaseQuietly(QString port);
    // Releases `port` in the core without a word, asked again after a
    // growing pause (RetryPacer::pauseMs) until the core confirms, for as
    // long as `wanted` holds (the caller keeps it until the task ends); true
    // once it confirmed.
    QCoro::Task<bool> releaseUntilConfirmed(QString port, const std::function<bool()> &wanted);
    // A port the core no longer serves: free in the port table, out of the
    // invalid list, and unbound in the account's API today list.
    void forget(const QString &port);
    // The same for a refused binding, unbound in the today lists too.
    void dropRefused(const QString &port);
    // One pass over `entries` of the re-binding, in `session`.
    QCoro::Task<> rebind(QList<PortForwardModel> entries, quint64 session);
    // One saved entry asked of the core again.
    QCoro::Task<Outcome> rebindOne(PortForwardModel entry);
    SharedLists &m_lists;
    Reach m_reach;
    QTimer m_rebindTimer;
    // The saved entries the core has not answered for, and the session they
    // belong to.
    QList<PortForwardModel> m_waiting;
    quint64 m_session = 0;
    bool m_waitingShown = false;
    RetryPacer m_retry{[this] { rebind(m_waiting, m_session); }};
};
