#pragma once

#include "common/holder.h"
#include "http/request.h"
#include "pages/home/controller/shared/room_holder.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <QCoroTask>

#include <functional>
#include <optional>

class RequestRepository;

// The account's balances and the billing mode in use: the IP and traffic
// balances, the one the top bar shows, and the default billing mode the
// settings store.  Without a stored login each fetch asks for a sign-in
// (signInWanted) and gives 0; a failed fetch gives the balance held before,
// and code -1 marks balanceError.
class Balances : public QObject
{
    Q_OBJECT
    QEV_HOLDER(QString, defaultBillingModeText, setDefaultBillingModeText, QStringLiteral("0"))
    QEV_HOLDER(int, defaultBillingMode, setDefaultBillingMode, 0)
    QEV_READONLY_HOLDER(bool, balanceError, setBalanceError, false)
    QEV_READONLY_HOLDER(int, ipBalance, setIpBalance, 0)
    QEV_READONLY_HOLDER(int, trafficBalance, setTrafficBalance, 0)
    QEV_READONLY_HOLDER(int, shownBalance, setShownBalance, 0)
    // Whether a reply gave shownBalance; the top bar shows "****" until one
    // has.
    QEV_READONLY_HOLDER(bool, shownBalanceKnown, setShownBalanceKnown, false)
    // "1" IP balance, "2" traffic balance; starts with IP billing.
    QEV_READONLY_HOLDER(QString, balanceKindText, setBalanceKindText, QStringLiteral("1"))
    QEV_READONLY_HOLDER(QString, balanceUnit, setBalanceUnit, QStringLiteral("IPS"))
    QEV_READONLY_HOLDER(bool, isIpBilling, setIsIpBilling, true)
    QEV_READONLY_HOLDER(bool, isTrafficBilling, setIsTrafficBilling, false)

public:
    // What the balances ask of the rest of the client.
    struct Reach
    {
        // The request layer.
        std::function<RequestRepository *()> requests;
        // `fail` made quiet for a failure that met no answer while the
        // stored login waits for the service.
        std::function<Request::Fail(Request::Fail)> quietWhileConnecting;
    };

    explicit Balances(Reach reach);

    // The IP balance; a success toast only with both flags.
    QCoro::Task<qint64> getIpsNumber(bool isLoading = false, bool isShowSuccessLoading = true);
    // The same, leaving shownBalance alone.
    QCoro::Task<qint64> FistergetIpsNumber();
    QCoro::Task<qint64> getFlowNumber();
    // The IP balance, none when the fetch failed; 0 (after asking for a
    // sign-in) when nobody is signed in.
    QCoro::Task<std::optional<qint64>> fetchIpBalanceReply(bool isLoading, bool toast, bool showIt);
    // Shows `value` as the balance of that billing mode in the top bar.
    void showBalance(bool ipBilling, qint64 value);
    // Puts every holder of the billing mode in one step (balanceKindText,
    // isIpBilling, isTrafficBilling, balanceUnit, linkIpBilling), then says
    // so (billingModeApplied).
    void applyBillingMode(bool ipBilling);
    // The balance-kind menu's choice: that mode and its balance.
    void chooseKind(bool ipBilling);
    // The default-billing menu's choice, 0 IP billing, else traffic.
    void chooseDefault(int mode);
    // Applies the stored default billing mode (DefualDM) and shows its
    // balance.
    QCoro::Task<> ChekBM();
    // The today-list request mode of the billing in use: 0 IP, 3 traffic.
    int todayListMode() const { return isIpBilling() ? 0 : 3; }

    // Both balances, a second from now (after a binding).
    void refreshSoon();
    // Both balances once, a few seconds after the first of a burst of API
    // history reports.
    void refreshAfterReports();
    // A binding with the indicator used one IP and one unit of traffic:
    // both shown at once, then fetched.
    void spendOne();
    // A logout: nothing of the account's balances is known.
    void forget();

    // Delay of the refresh after API history reports, and after a binding.
    static constexpr int kRefreshAfterReportsMs = 3000;
    static constexpr int kRefreshAfterBindMs = 1000;

signals:
    // A fetch found nobody signed in.
    void signInWanted();
    // The billing mode changed: the links follow its auth value.
    void billingModeApplied(bool ipBilling);

private:
    // A failure callback that marks balanceError on code -1.
    Request::Fail balanceFailure();
    QCoro::Task<qint64> fetchIpBalance(bool isLoading, bool toast, bool showIt);

    Reach m_reach;
    QTimer m_refreshTimer;
    // Whether a reply has given each balance since the last login.
    bool m_ipBalanceKnown = false;
    bool m_trafficBalanceKnown = false;
};

// The hub's face of the balances.
#define QEV_BALANCES_FACE(room)                                                               \
    QEV_ROOM_HOLDER(QString, defaultBillingModeText, setDefaultBillingModeText, room)         \
    QEV_ROOM_HOLDER(int, defaultBillingMode, setDefaultBillingMode, room)                     \
    QEV_ROOM_READONLY_HOLDER(bool, balanceError, setBalanceError, room)                       \
    QEV_ROOM_READONLY_HOLDER(int, ipBalance, setIpBalance, room)                              \
    QEV_ROOM_READONLY_HOLDER(int, trafficBalance, setTrafficBalance, room)                    \
    QEV_ROOM_READONLY_HOLDER(int, shownBalance, setShownBalance, room)                        \
    QEV_ROOM_READONLY_HOLDER(bool, shownBalanceKnown, setShownBalanceKnown, room)             \
    QEV_ROOM_READONLY_HOLDER(QString, balanceKindText, setBalanceKindText, room)              \
    QEV_ROOM_READONLY_HOLDER(QString, balanceUnit, setBalanceUnit, room)                      \
    QEV_ROOM_READONLY_HOLDER(bool, isIpBilling, setIsIpBilling, room)                         \
    QEV_ROOM_READONLY_HOLDER(bool, isTrafficBilling, setIsTrafficBilling, room)
