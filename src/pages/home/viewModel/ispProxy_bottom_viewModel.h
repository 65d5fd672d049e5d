#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

class HomePageController;
Q_MOC_INCLUDE("pages/home/controller/home_controller.h")

// The reloads of the filter block's "Refresh" and of several dialogs, with
// their fixed toasts, and the automatic list refresh.  No state of its own.
class IspProxyBottomViewModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("created by HomePageController")

public:
    using QObject::QObject;

    // The proxy list again with proxyListFilter as last searched, with the
    // loading indicator; "refresh successful" or "refresh failed".
    Q_INVOKABLE void refreshLineList(HomePageController *controller);
    // The today list again in the mode of the billing in use (0 IP, 3
    // traffic); the success toast only with the indicator, the failure
    // toast always.
    Q_INVOKABLE void refreshTodayList(HomePageController *controller, bool isLoading = true);
    // Starts the automatic list refresh every autoRefreshModel.refreshTime
    // minutes (none without a refresh time, or with one outside 1 to
    // kMaxRefreshMinutes): each tick reloads the proxy
    // list on list type 1 and the today list on list type 2.  The timer
    // belongs to the controller and runs until the program ends.
    void startTimer(HomePageController *controller);

    static constexpr auto kTimerName = "autoListRefreshTimer";
    // The longest period: a timer's interval holds at most 2^31 - 1 ms.
    static constexpr int kMaxRefreshMinutes = 35791;
    // The length of a period's minute, in milliseconds (a test shortens it).
    int minuteMs = 60 * 1000;
};
