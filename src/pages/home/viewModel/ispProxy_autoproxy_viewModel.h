#pragma once

#include "pages/home/model/today_list_model.h"

#include <QDeadlineTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <functional>
#include <optional>

class HomePageController;
Q_MOC_INCLUDE("pages/home/controller/home_controller.h")

// Automatic proxy switching, the state behind the automatic-switching page:
// Start fetches the switching link (HomeSearchViewModel::autoApiUrl) at once
// and then once a period, and after each fetch the account's API today list
// goes into the port table and the today list is reloaded.  It lives as long
// as the controller, so the switching goes on while the page is rebuilt or
// another page is shown; autoProxyTimer runs exactly while the search
// model's autoProxyRunning is set.
//
// The core sends its report of the lines it bound (ApiHistoryListEvent)
// before it answers the fetch, but the two come by different ways, and
// either can reach the client first.  The table follows the report: until
// it is in, the API today list still tells of the lines the ports held
// before, and a line there that is no longer bound may be the one the
// switch has just replaced on a port the core now relays.
class IspProxyAutoProxyViewModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("created by HomePageController")

public:
    explicit IspProxyAutoProxyViewModel(QObject *parent = nullptr);

    // The start/stop button.  Stopped: the begin port, the count and the
    // period must not be empty (one error toast for the first that is, in
    // that order), and the period must lie within 1 to kMaxPeriodMinutes;
    // then switching runs, with a fetch at once under the loading indicator.
    // Running: it stops, and a fetch under way runs to its end.
    Q_INVOKABLE void startStop(HomePageController *controller);
    // One fetch of the switching link.  On status 200, a second later
    // (kSyncDelayMs), BeginPort and the API today list are read and entered
    // into the port table (syncPortTable), then the today list is reloaded.
    // When no report of the core has come since the request went out, that
    // sync frees nothing, and the report, when it comes within
    // kReportWaitMs of the reply, brings the table up to date in full.  A
    // fetch that got another status, or no reply within the fetch time-out,
    // changes nothing; nor does one whose session ended (a logout, another
    // login) before its port-table work.  The fetch that showed the loading
    // indicator (`ownsIndicator`) dismisses it after its first sync; a
    // failed one tells the user.
    QCoro::Task<> fetchData(HomePageController *controller, bool ownsIndicator = false);
    // A tick of autoProxyTimer: starts a fetch.
    void repeatFunction(HomePageController *controller);
    // Step S: switching stops (running flag cleared, timer cancelled).
    Q_INVOKABLE void stop(HomePageController *controller);

    // The three fields of the page, each with the text after its input rule:
    // the field takes it, and when it reads as a number the switching stops;
    // the begin port and the count also go into autoProxyFilter and rebuild
    // the link (a count that passes 65535 with the begin port becomes
    // 65535 minus the begin port).
    Q_INVOKABLE void editBeginPort(HomePageController *controller, const QString &text);
    Q_INVOKABLE void editPortNum(HomePageController *controller, const QString &text);
    Q_INVOKABLE void editSwitchTime(HomePageController *controller, const QString &text);
    // A row chosen in one of the page's dropdowns (HomeSearchViewModel
    // LocationKind, the row's index in the list it shows): the pick, the
    // location into autoProxyFilter, the link rebuilt, switching stopped.
    Q_INVOKABLE void pick(HomePageController *controller, int kind, int index);

    // Enters the lines of the API today list into the port table in one
    // step: the ports of the bound lines that the table lacks are put at
    // its front; then the newest line of each IP decides (the list is
    // newest first, and an IP's older lines change nothing): a bound one
    // binds its port (freeing the IP's other port), one that is not bound
    // frees its IP's binding, unless `freeUnbound` is false.  Skipped when
    // `beginPort` is none or no readable table is stored.  portForwardList
    // shows the result.
    void syncPortTable(HomePageController *controller, std::optional<int> beginPort, QList<TodayListModel> lines,
                       bool freeUnbound = true);

    const QTimer &autoProxyTimer() const { return m_autoProxyTimer; }

    // The length of a period's minute, in milliseconds (a test shortens it).
    int minuteMs = 60 * 1000;

    // The pause between a fetch's reply and its port-table work.
    static constexpr int kSyncDelayMs = 1000;
    // How long after a fetch's reply the core's report of it is waited for.
    static constexpr int kReportWaitMs = 10 * 1000;
    // The longest period: a timer's interval holds at most 2^31 - 1 ms.
    static constexpr int kMaxPeriodMinutes = 35791;

private:
    // A sync that waits for the core's report: it runs when one comes
    // before `until`, while its fetch's session lasts.
    struct AwaitedReport
    {
        QPointer<HomePageController> controller;
        std::function<bool()> current;
        QDeadlineTimer until;
    };

    // Reads BeginPort and the API today list, enters them into the port
    // table and reloads the today list.
    void syncFromTheLists(HomePageController *controller, bool freeUnbound);

    QTimer m_autoProxyTimer;
    QPointer<HomePageController> m_controller;
    // The core's reports since the start.
    quint64 m_reports = 0;
    std::optional<AwaitedReport> m_awaitingReport;
};
