#pragma once

#include "common/holder.h"
#include "http/request.h"
#include "pages/home/controller/shared/room_holder.h"
#include "pages/home/controller/shared/room_requests.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <QCoroTask>

#include <functional>
#include <optional>

// The holders of the class below, each X(kind, room, Type, name, ...): the
// class keeps them (QEV_ROOM_OWN), the hub shows them (QEV_ROOM_FACE).
#define QEV_BALANCES_HOLDERS(X, room)                                                                 \
    X(HOLDER, room, QString, defaultBillingModeText, setDefaultBillingModeText, QStringLiteral("0"))  \
    X(HOLDER, room, int, defaultBillingMode, setDefaultBillingMode, 0)                                \
    X(READONLY_HOLDER, room, bool, balanceError, setBalanceError, false)                              \
    X(READONLY_HOLDER, room, int, ipBalance, setIpBalance, 0)                                         \
    X(READONLY_HOLDER, room, int, trafficBalance, setTrafficBalance, 0)                               \
    X(READONLY_HOLDER, room, int, shownBalance, setShownBalance, 0)                                   \
    /* Whether a reply gave shownBalance ("****" until one has). */                                   \
    X(READONLY_HOLDER, room, bool, shownBalanceKnown, setShownBalanceKnown, false)                    \
    /* "1" IP balance, "2" traffic balance; starts with IP billing. */                                \
    X(READONLY_HOLDER, room, QString, balanceKindText, setBalanceKindText, QStringLiteral("1"))       \
    X(READONLY_HOLDER, room, QString, balanceUnit, setBalanceUnit, QStringLiteral("IPS"))             \
    X(READONLY_HOLDER, room, bool, isIpBilling, setIsIpBilling, true)                                 \
    X(READONLY_HOLDER, room, bool, isTrafficBilling, setIsTrafficBilling, false)

// The account's balances and the billing mode in use: the IP and traffic
// balances, the one the top bar shows, and the default billing mode the
// settings store.  Without a stored login each fetch asks for a sign-in
// (signInWanted) and gives 0; a failed fetch gives the balance held before,
// and code -1 marks balanceError.
class Balances : public QObject
{
    Q_OBJECT
    QEV_BALANCES_HOLDERS(QEV_ROOM_OWN, )

public:
    // What it asks of the rest of the client.
    using Reach = rooms::ServiceReach;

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
