/*
 * Requests the proxy list or the today list again and reports the outcome in a toast, on demand or
 * from a repeating timer. The reload methods pass their callbacks to the controller's loads, and a
 * timer tick calls the same methods, chosen by the tab shown at that moment.
 */
#include "pages/home/viewModel/ispProxy_bottom_viewModel.h"

#include "lang/translation_mgr.h"
#include "pages/home/controller/home_controller.h"
#include "utils/feedback_overlay.h"
#include "utils/logger_utils.h"

#include <QTimer>

namespace {
void refreshFailed(int, const QString &)
{
    FeedbackOverlay::instance().showError(TranslationMgr::instance().text("refresh failed"));
}

void refreshSucceeded() { FeedbackOverlay::instance().showSuccess(TranslationMgr::instance().text("refresh successful")); }
} // namespace

void IspProxyBottomViewModel::refreshLineList(HomePageController *controller)
{
    controller->loads().MaingetLineListRequest(
        controller->proxyListFilter(), true, [](const QList<LineModel> &) { refreshSucceeded(); }, refreshFailed);
}

void IspProxyBottomViewModel::refreshTodayList(HomePageController *controller, bool isLoading)
{
    controller->loads().MgetTodayListRequest(
        controller->balances().todayListMode(), isLoading,
        [isLoading](const QList<TodayListModel> &) {
            if (isLoading)
                refreshSucceeded();
        },
        refreshFailed);
}

void IspProxyBottomViewModel::startTimer(HomePageController *controller)
{
    Logger::write(QStringLiteral("------------- startTimer -------------"));
    const std::optional<int> minutes = controller->autoRefreshModel().refreshTime;
    // A stored period outside what a timer can hold starts none.
    if (!minutes || *minutes < 1 || *minutes > kMaxRefreshMinutes)
        return;
    auto *timer = new QTimer(controller);
    // No member keeps the timer; the name lets a findChild() on the controller reach it.
    timer->setObjectName(QLatin1String(kTimerName));
    // The range check above keeps this product within int: at the default minuteMs, 35791 * 60000
    // is 2147460000, just under 2147483647.
    timer->setInterval(*minutes * minuteMs);
    // With the controller as context object, the connection ends when it is destroyed. The tab is
    // read at each tick, so on a tab other than 1 or 2 the tick passes without a request.
    connect(timer, &QTimer::timeout, controller, [this, controller] {
        if (controller->ispTab() == 1)
            refreshLineList(controller);
        else if (controller->ispTab() == 2)
            refreshTodayList(controller, true);
    });
    timer->start();
}
