// Refunds of extracted IPs with their result dialogs.
#include "pages/home/controller/home_controller.h"

#include "pages/home/manager_utils/refund_rule.h"
#include "utils/dialog_stack.h"

#include <QDateTime>
#include <QPointer>

#include <memory>

void HomePageController::returnIp(const QVariant &model, bool checkOnline)
{
    if (model.metaType() != QMetaType::fromType<TodayListModel>())
        return;
    returnIpTask(model.value<TodayListModel>(), checkOnline);
}

QCoro::Task<bool> HomePageController::returnIpTask(TodayListModel entry, bool checkOnline)
{
    if (!refund_rule::mayRequest(entry, QDateTime::currentSecsSinceEpoch(), configModel().return_ip_time,
                                 checkOnline)) {
        showReturnFailedDialog();
        co_return false;
    }
    // The request layer shows the refusal's toast; the dialog follows here.
    auto granted = std::make_shared<std::optional<json_fields::Json>>();
    QPointer<HomePageController> self(this);
    // Named, not a temporary of the co_await: GCC 12 destroys a capturing
    // lambda written inside a co_await expression twice.
    auto keep = [granted](const json_fields::Json &payload) { *granted = payload; };
    co_await request->returnIpRequest(entry.ip, entry.sn, [](int, const QString &) {}, keep);
    if (!self)
        co_return false;
    if (!*granted) {
        showReturnFailedDialog();
        co_return false;
    }
    // A grant whose payload gives no balance still stands: the dialog shows
    // no change, and the balance reload shows the new balance.
    showReturnSuccessDialog(refund_rule::balanceChangeText(**granted).value_or(QString()));
    m_balances.getIpsNumber();
    ispBottomViewModel()->refreshTodayList(this, false);
    co_return true;
}

void HomePageController::showReturnFailedDialog()
{
    DialogStack::instance().openFixed(QString::fromLatin1(dialogs::kReturnFailed), dialogs::kReturnWidth,
                                      dialogs::kReturnHeight);
}

void HomePageController::showReturnSuccessDialog(const QString &text)
{
    setReturnBalanceText(text);
    DialogStack::instance().openFixed(QString::fromLatin1(dialogs::kReturnSuccess), dialogs::kReturnWidth,
                                      dialogs::kReturnHeight);
}
