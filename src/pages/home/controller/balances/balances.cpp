/*
 * Fetches the account's IP and traffic balances and keeps the top bar's number in step with the
 * billing mode. A successful reply updates the holders in its done callback, while the returned
 * task carries the number to the caller. Replies may arrive after the object is gone, so the
 * callbacks and waiting coroutines test a QPointer first. Each known flag is set before
 * showBalance(), which copies it to the view.
 */
#include "pages/home/controller/balances/balances.h"

#include "common/config.h"
#include "common/program_values.h"
#include "http/request_repository.h"
#include "lang/translation_mgr.h"
#include "pages/home/controller/shared/room_requests.h"
#include "utils/feedback_overlay.h"
#include "store/local_storage.h"

#include <QPointer>

namespace {

using Held = int (Balances::*)() const;

// Tasks with their value already in hand, for the signed-out paths of functions that are not
// coroutines themselves.
QCoro::Task<qint64> ready(qint64 value) { co_return value; }
QCoro::Task<std::optional<qint64>> readyReply(qint64 value) { co_return value; }

// The fetched balance, or the one held before when the fetch failed.
QCoro::Task<qint64> fetchedOrHeld(QCoro::Task<std::optional<qint64>> fetch, QPointer<Balances> self, Held held)
{
    const std::optional<qint64> fetched = co_await fetch;
    if (fetched)
        co_return *fetched;
    // The held balance is read after the wait, so it is the one current at the failure, not at the
    // call. With the object gone the result is 0.
    co_return self ? (self.data()->*held)() : 0;
}

} // namespace

Balances::Balances(Reach reach) : m_reach(std::move(reach))
{
    // One shot per start, so refreshAfterReports() can arm it again once it has fired.
    m_refreshTimer.setSingleShot(true);
    m_refreshTimer.setInterval(kRefreshAfterReportsMs);
    connect(&m_refreshTimer, &QTimer::timeout, this, [this] {
        getIpsNumber();
        getFlowNumber();
    });
}

Request::Fail Balances::balanceFailure()
{
    QPointer<Balances> self(this);
    // Other codes leave balanceError as it is; the next successful reply of either balance clears
    // it.
    return m_reach.quietWhileConnecting([self](int code, const QString &) {
        if (self && code == -1)
            self->setBalanceError(true);
    });
}

QCoro::Task<qint64> Balances::fetchIpBalance(bool isLoading, bool toast, bool showIt)
{
    return fetchedOrHeld(fetchIpBalanceReply(isLoading, toast, showIt), QPointer<Balances>(this),
                         &Balances::ipBalance);
}

QCoro::Task<std::optional<qint64>> Balances::fetchIpBalanceReply(bool isLoading, bool toast, bool showIt)
{
    // Signed out, the 0 counts as a fetched value, so the caller gets 0 and not the held balance;
    // the holders stay untouched.
    if (!config::getIsLogin()) {
        emit signInWanted();
        return readyReply(0);
    }
    QPointer<Balances> self(this);
    auto done = [self, toast, showIt](qint64 n) {
        if (!self)
            return;
        if (toast)
            FeedbackOverlay::instance().showSuccess(
                TranslationMgr::instance().text("The number of remaining IPs was successfully obtained"));
        self->setIpBalance(int(n));
        self->m_ipBalanceKnown = true;
        // Under traffic billing the IP count must not replace the traffic number on show, even
        // when showIt is set.
        if (showIt && self->isIpBilling())
            self->showBalance(true, n);
        self->setBalanceError(false);
    };
    return m_reach.requests()->getIpsNumberRequest(balanceFailure(), isLoading, done, rooms::kTimeoutRepeats);
}

QCoro::Task<qint64> Balances::getIpsNumber(bool isLoading, bool isShowSuccessLoading)
{
    // The toast needs both flags: the defaults, false and true, give none.
    return fetchIpBalance(isLoading, isLoading && isShowSuccessLoading, true);
}

QCoro::Task<qint64> Balances::FistergetIpsNumber() { return fetchIpBalance(false, false, false); }

QCoro::Task<qint64> Balances::getFlowNumber()
{
    if (!config::getIsLogin()) {
        emit signInWanted();
        return ready(0);
    }
    QPointer<Balances> self(this);
    auto done = [self](qint64 n) {
        if (!self)
            return;
        self->setTrafficBalance(int(n));
        self->m_trafficBalanceKnown = true;
        self->setBalanceError(false);
        if (!self->isIpBilling())
            self->showBalance(false, n);
    };
    return fetchedOrHeld(m_reach.requests()->getFlowNumberRequest(balanceFailure(), done, rooms::kTimeoutRepeats),
                         self, &Balances::trafficBalance);
}

void Balances::showBalance(bool ipBilling, qint64 value)
{
    // The known flag comes from the balance's own record, so a mode chosen before its first reply
    // is shown as unknown, not as a real 0.
    setShownBalance(int(value));
    setShownBalanceKnown(ipBilling ? m_ipBalanceKnown : m_trafficBalanceKnown);
}

void Balances::applyBillingMode(bool ipBilling)
{
    setBalanceKindText(ipBilling ? QStringLiteral("1") : QStringLiteral("2"));
    // The mode left is cleared first, so the two flags are never both set.
    if (ipBilling) {
        setIsTrafficBilling(false);
        setIsIpBilling(true);
    } else {
        setIsIpBilling(false);
        setIsTrafficBilling(true);
    }
    // Set ahead of the signal, so that its receivers find the new mode here and in the holders.
    program_values::linkIpBilling = ipBilling;
    setBalanceUnit(ipBilling ? QStringLiteral("IPS") : QStringLiteral("G"));
    emit billingModeApplied(ipBilling);
}

void Balances::chooseKind(bool ipBilling)
{
    // Shows the balance already held and fetches nothing.
    applyBillingMode(ipBilling);
    showBalance(ipBilling, ipBilling ? ipBalance() : trafficBalance());
}

void Balances::chooseDefault(int mode)
{
    // Anything but 0 becomes 1, in the text as in the number: a mode of 3 is kept as "1" and 1.
    setDefaultBillingModeText(mode == 0 ? QStringLiteral("0") : QStringLiteral("1"));
    setDefaultBillingMode(mode == 0 ? 0 : 1);
}

QCoro::Task<> Balances::ChekBM()
{
    const int mode = local_storage::LocaGetDefualDM();
    setDefaultBillingMode(mode);
    const bool ipBilling = mode == 0;
    // Every holder of the mode changes before the balance is fetched, so no
    // view sees half of one mode and half of the other.
    applyBillingMode(ipBilling);
    setDefaultBillingModeText(ipBilling ? QStringLiteral("0") : QStringLiteral("1"));
    // Taken before the first wait, because the object may be destroyed while the coroutine is
    // suspended.
    QPointer<Balances> self(this);
    qint64 shown = 0;
    if (ipBilling)
        shown = co_await getIpsNumber();
    else
        shown = co_await getFlowNumber();
    // A mode picked in the balance-kind menu meanwhile shows its own balance.
    if (self && self->isIpBilling() == ipBilling)
        self->showBalance(ipBilling, shown);
}

void Balances::refreshSoon()
{
    QPointer<Balances> self(this);
    // Every call arms its own timer, so two bindings cause two refreshes. Both balances are
    // fetched, but only the one of the mode in use reaches the top bar.
    QTimer::singleShot(kRefreshAfterBindMs, this, [self] {
        if (!self)
            return;
        self->getIpsNumber();
        self->getFlowNumber();
    });
}

void Balances::refreshAfterReports()
{
    // A running timer is left alone. Reports at 0, 1 and 2 seconds lead to one refresh at 3
    // seconds; restarting it would let a steady stream of reports put the refresh off
    // indefinitely.
    if (!m_refreshTimer.isActive())
        m_refreshTimer.start();
}

void Balances::spendOne()
{
    // The subtraction comes before the fetches, so a reply overwrites the estimate. An IP balance
    // of 5 reads 4 until then, and stays 4 if the fetch fails.
    setIpBalance(ipBalance() - 1);
    setTrafficBalance(trafficBalance() - 1);
    FistergetIpsNumber();
    getFlowNumber();
}

void Balances::forget()
{
    setIpBalance(0);
    setTrafficBalance(0);
    // With the flags cleared, the zeros above count as unknown until the next reply. shownBalance
    // keeps its old number, and only its known flag says that it no longer holds.
    m_ipBalanceKnown = m_trafficBalanceKnown = false;
    setShownBalanceKnown(false);
}
