// The balances, the billing mode and the service messages.
#include "pages/home/controller/home_controller.h"

#include "common/config.h"
#include "common/program_values.h"
#include "lang/translation_mgr.h"
#include "utils/feedback_overlay.h"
#include "utils/local_storage.h"

#include <QPointer>

namespace {

using Held = int (HomePageController::*)() const;

// Both helpers wrap a value that is already known in a task, so a function that is not itself a
// coroutine can still return early with a result.
QCoro::Task<qint64> ready(qint64 value) { co_return value; }
QCoro::Task<std::optional<qint64>> readyReply(qint64 value) { co_return value; }

// The fetched balance, or the one held before when the fetch failed.
QCoro::Task<qint64> fetchedOrHeld(QCoro::Task<std::optional<qint64>> fetch, QPointer<HomePageController> self,
                                  Held held)
{
    // The parameters are taken by value because they must live in the coroutine across this wait,
    // during which the controller may be deleted. The QPointer then reads as null.
    const std::optional<qint64> fetched = co_await fetch;
    if (fetched)
        co_return *fetched;
    // The getter is called after the wait, so the fallback is the balance held at that moment, not
    // the one held when the fetch began. With the controller gone the result is 0.
    co_return self ? (self.data()->*held)() : 0;
}

} // namespace

// Builds the failure handler shared by both balance requests. Only code -1 raises the balance
// error flag; other codes leave it as it was, and the message text is ignored.
Request::Fail HomePageController::balanceFailure()
{
    QPointer<HomePageController> self(this);
    return quietWhileConnecting([self](int code, const QString &) {
        if (self && code == -1)
            self->setBalanceError(true);
    });
}

// Turns a failed fetch into the held IP balance. A caller that must tell a failure from a real
// number needs fetchIpBalanceReply, whose optional stays empty.
QCoro::Task<qint64> HomePageController::fetchIpBalance(bool isLoading, bool toast, bool showIt)
{
    return fetchedOrHeld(fetchIpBalanceReply(isLoading, toast, showIt), QPointer<HomePageController>(this),
                         &HomePageController::ipBalance);
}

// Not a coroutine: the login check runs at the call, and the request's own task is handed straight
// back.
QCoro::Task<std::optional<qint64>> HomePageController::fetchIpBalanceReply(bool isLoading, bool toast, bool showIt)
{
    // Signed out counts as a reply of 0, not as a failure, so fetchedOrHeld returns 0 here and
    // does not fall back on the held balance.
    if (!config::getIsLogin()) {
        showLoginPage();
        return readyReply(0);
    }
    QPointer<HomePageController> self(this);
    auto done = [self, toast, showIt](qint64 n) {
        if (!self)
            return;
        if (toast)
            FeedbackOverlay::instance().showSuccess(
                TranslationMgr::instance().text("The number of remaining IPs was successfully obtained"));
        self->setIpBalance(int(n));
        // Must be set before showBalance, which copies this flag into the shown balance's known
        // state. The other way round, a first successful fetch would show its number as unknown.
        self->m_ipBalanceKnown = true;
        // Under traffic billing the new count is only stored; the figure on view belongs to the
        // other kind and must stay.
        if (showIt && self->isIpBilling())
            self->showBalance(true, n);
        self->setBalanceError(false);
    };
    return request->getIpsNumberRequest(balanceFailure(), isLoading, done, kTimeoutRepeats);
}

// The success toast needs both flags: with isLoading false and isShowSuccessLoading true, no toast
// appears.
QCoro::Task<qint64> HomePageController::getIpsNumber(bool isLoading, bool isShowSuccessLoading)
{
    return fetchIpBalance(isLoading, isLoading && isShowSuccessLoading, true);
}

// The quiet variant: it updates the held IP balance and its known flag, but its callback leaves
// the shown balance alone.
QCoro::Task<qint64> HomePageController::FistergetIpsNumber() { return fetchIpBalance(false, false, false); }

// The traffic counterpart of fetchIpBalance. It has no toast, and its callback changes the shown
// figure only while IP billing is off.
QCoro::Task<qint64> HomePageController::getFlowNumber()
{
    if (!config::getIsLogin()) {
        showLoginPage();
        return ready(0);
    }
    QPointer<HomePageController> self(this);
    auto done = [self](qint64 n) {
        if (!self)
            return;
        self->setTrafficBalance(int(n));
        // Set ahead of showBalance for the same reason as the IP flag.
        self->m_trafficBalanceKnown = true;
        self->setBalanceError(false);
        if (!self->isIpBilling())
            self->showBalance(false, n);
    };
    return fetchedOrHeld(request->getFlowNumberRequest(balanceFailure(), done, kTimeoutRepeats), self,
                         &HomePageController::trafficBalance);
}

// For callers that do not wait: the returned task is dropped, and the request's callback stores
// and shows the result.
void HomePageController::loadIpsNumber(bool isLoading, bool isShowSuccessLoading)
{
    getIpsNumber(isLoading, isShowSuccessLoading);
}

void HomePageController::loadFlowNumber() { getFlowNumber(); }

// The known flag follows the kind passed in, not the mode in use, so the value and ipBilling must
// belong together. If no fetch of that kind has succeeded yet, the held value is shown but marked
// as not known.
void HomePageController::showBalance(bool ipBilling, qint64 value)
{
    setShownBalance(int(value));
    setShownBalanceKnown(ipBilling ? m_ipBalanceKnown : m_trafficBalanceKnown);
}

void HomePageController::applyBillingMode(bool ipBilling)
{
    // This text counts from 1: "1" is IP billing and "2" is traffic. The default mode's text in
    // ChekBM counts from 0, so the two are not interchangeable.
    setBalanceKindText(ipBilling ? QStringLiteral("1") : QStringLiteral("2"));
    // The mode left is cleared first, so the two flags are never both set.
    if (ipBilling) {
        setIsTrafficBilling(false);
        setIsIpBilling(true);
    } else {
        setIsIpBilling(false);
        setIsTrafficBilling(true);
    }
    program_values::linkIpBilling = ipBilling;
    setBalanceUnit(ipBilling ? QStringLiteral("IPS") : QStringLiteral("G"));
    // Both API URLs take the billing kind as an input, so they are rebuilt whenever the mode
    // changes.
    searchViewModel()->updateAutoApiURL(autoProxyFilter(), ipBilling);
    searchViewModel()->updateApiURL(apiFilter(), ipBilling);
}

// Applies the stored default mode, then fetches and shows its balance. Mode 0 is IP billing; every
// other number is treated as traffic.
QCoro::Task<> HomePageController::ChekBM()
{
    const int mode = local_storage::LocaGetDefualDM();
    setDefaultBillingMode(mode);
    const bool ipBilling = mode == 0;
    // Every holder of the mode changes before the balance is fetched, so no
    // view sees half of one mode and half of the other.
    applyBillingMode(ipBilling);
    setDefaultBillingModeText(ipBilling ? QStringLiteral("0") : QStringLiteral("1"));
    QPointer<HomePageController> self(this);
    qint64 shown = 0;
    if (ipBilling)
        shown = co_await getIpsNumber();
    else
        shown = co_await getFlowNumber();
    // A mode picked in the balance-kind menu meanwhile shows its own balance.
    if (self && self->isIpBilling() == ipBilling)
        self->showBalance(ipBilling, shown);
}

// Replaces the whole message list, read flags included, and sets the notice banner from the first
// message. GetHomeMeeage keeps read flags and does not touch the banner.
void HomePageController::XGetHomeMeeage()
{
    QPointer<HomePageController> self(this);
    request->getMessageRequest(
        toastOnly,
        [self](const QList<HomeMessageModel> &messages) {
            if (!self)
                return;
            self->messageList()->reset(messages);
            // An empty reply hides the banner and must return here, since first() needs a list
            // with at least one entry.
            if (messages.isEmpty()) {
                self->setShowNoticeBanner(false);
                return;
            }
            self->setNoticeTitle(messages.first().title.value_or(QString()));
            self->setNoticeSubtitle(messages.first().subtitle.value_or(QString()));
            // Shown only after both texts are set, so the banner does not appear with the previous
            // notice's words.
            self->setShowNoticeBanner(true);
        },
        kTimeoutRepeats);
}

void HomePageController::GetHomeMeeage()
{
    QPointer<HomePageController> self(this);
    request->getMessageRequest(
        toastOnly,
        [self](QList<HomeMessageModel> messages) {
            if (!self)
                return;
            // A message read before keeps its read flag.
            GadgetListModel<HomeMessageModel> *current = self->messageList();
            for (HomeMessageModel &message : messages) {
                // Two missing ids would compare equal, so without this skip a message lacking an
                // id could take the read flag of an unrelated one.
                if (!message.id)
                    continue;
                const int row = current->indexOf([&](const HomeMessageModel &m) { return m.id == message.id; });
                if (row >= 0)
                    message.isRead = current->at(row).isRead;
            }
            // The reset comes last because the loop above still reads the flags from the old rows.
            current->reset(messages);
        },
        kTimeoutRepeats);
}
