// The releases in the core: the user's, of one port or all, and the quiet
// ones of the bindings the client gives up; the port test.
#include "pages/home/controller/bindings/core_bindings.h"
#include "pages/home/controller/bindings/core_calls.h"

#include "common/config.h"
#include "common/macro.h"
#include "lang/translation_mgr.h"
#include "pages/home/controller/shared/shared_lists.h"
#include "utils/feedback_overlay.h"
#include "store/local_storage.h"

#include <QPointer>

using core_calls::CoreAnswer;
using core_calls::CoreReply;
using core_calls::callCore;
using core_calls::coreAnswer;
using core_calls::notAnswering;

namespace {
// Sends port releases and a port test to the core through callCore, and carries confirmed releases
// into the stored and the shown lists. The release paths change those lists only after coreAnswer
// gives code 0, so an unconfirmed port stays recorded as bound. A user's release goes on to
// forget, while a refused re-binding reaches dropRefused through giveUp, once releaseQuietly has
// succeeded. Coroutines here that use members after their wait hold a QPointer, because the object
// may be destroyed meanwhile.
QString text(const char *key) { return TranslationMgr::instance().text(key); }
} // namespace

// --- Releases ----------------------------------------------------------------

QCoro::Task<bool> CoreBindings::release(QString port)
{
    if (port.isEmpty())
        co_return false;
    FeedbackOverlay &overlay = FeedbackOverlay::instance();
    overlay.showLoading();
    const FormParams form{{QStringLiteral("port"), port}};
    const QString path = QStringLiteral("/api/del_port_session");
    QPointer<CoreBindings> self(this);
    const CoreReply call = co_await callCore(path, form, m_reach.coreApiBase());
    // Hidden before the check of self, so that the indicator also ends when the object is gone;
    // the overlay is a singleton and outlives it.
    overlay.hideLoading();
    if (!self)
        co_return false;
    if (!call.reply) {
        overlay.showError(notAnswering());
        co_return false;
    }
    // Only a release the core confirms is recorded; otherwise the port may
    // still carry connections.
    const std::optional<CoreAnswer> answer = coreAnswer(path, *call.reply, false);
    if (!answer || answer->code != 0) {
        overlay.showError(text("Failed: ") + (answer ? Request::failureText(answer->msg) : text("Unknown exception")));
        co_return false;
    }
    forget(port);
    co_return true;
}

// False covers no reply, an unreadable one and a refusal alike; releaseUntilConfirmed asks again
// after each. No member is used after the wait, so no QPointer is needed here.
QCoro::Task<bool> CoreBindings::releaseQuietly(QString port)
{
    const QString path = QStringLiteral("/api/del_port_session");
    const FormParams form{{QStringLiteral("port"), port}};
    const CoreReply call = co_await callCore(path, form, m_reach.coreApiBase());
    if (!call.reply)
        co_return false;
    const std::optional<CoreAnswer> answer = coreAnswer(path, *call.reply, false);
    co_return answer && answer->code == 0;
}

void CoreBindings::forget(const QString &port)
{
    local_storage::updatePortForwardList(0, port, std::nullopt, std::nullopt, std::nullopt);
    // The stored entry is changed first, because the shown table is refilled from the store's
    // result.
    m_lists.portForwardList()->reset(local_storage::updateSetPort());
    GadgetListModel<TodayListModel> &invalid = *m_lists.invalidIpList();
    // Runs from the last row up, since a removal shifts the rows below it: with matches in rows 2
    // and 3, removing 3 and then 2 skips neither.
    for (int row = invalid.count() - 1; row >= 0; --row)
        if (invalid.at(row).BindPort == port)
            invalid.remove(row);
    m_lists.updateInvalidCount();
    local_storage::unbindAPITodayList(config::accountName(), port);
}

void CoreBindings::dropRefused(const QString &port)
{
    forget(port);
    // Returns true only for an entry it changed, which tells both loops below whether there is
    // anything to write back.
    const auto unbind = [&port](TodayListModel &entry) {
        if (entry.BindPort != port)
            return false;
        entry.isBind = false;
        entry.BindPort = QString();
        if (entry.port)
            entry.port = 0;
        return true;
    };
    GadgetListModel<TodayListModel> &shown = *m_lists.todayIpList();
    for (int row = 0; row < shown.count(); ++row)
        if (TodayListModel entry = shown.at(row); unbind(entry))
            shown.set(row, std::move(entry));
    if (std::optional<QList<TodayListModel>> stored = local_storage::getTodayList()) {
        bool changed = false;
        // The call stands left of ||, so it runs for every entry; the other way round, a second
        // entry with this port would stay bound after the first match.
        for (TodayListModel &entry : *stored)
            changed = unbind(entry) || changed;
        if (changed)
            local_storage::updateTodayList(*stored);
    }
}

QCoro::Task<bool> CoreBindings::releaseAll(QString account)
{
    FeedbackOverlay &overlay = FeedbackOverlay::instance();
    overlay.showLoading();
    const QString path = QStringLiteral("/api/freed_proxy_port");
    QPointer<CoreBindings> self(this);
    const CoreReply call = co_await callCore(path, FormParams(), m_reach.coreApiBase());
    overlay.hideLoading();
    if (!self || !call.reply)
        co_return false;
    const std::optional<CoreAnswer> answer = coreAnswer(path, *call.reply, false);
    if (!answer || answer->code != 0) {
        overlay.showError(text("Failed to release all ports"));
        co_return false;
    }
    local_storage::freePortForwardList();
    m_lists.portForwardList()->reset(local_storage::updateSetPort());
    m_lists.invalidIpList()->clear();
    m_lists.updateInvalidCount();
    // The account is the caller's, held by value across the wait, so a change of the signed-in
    // account meanwhile does not alter whose list is unbound.
    local_storage::unbindAPITodayList(account, std::nullopt);
    co_return true;
}

// --- Port test ---------------------------------------------------------------

QCoro::Task<> CoreBindings::checkPort(QString port, Request::Fail fail, Request::Success success)
{
    const QString path = QStringLiteral("/api/check_port_status");
    const FormParams form{{QStringLiteral("check_url"), Macro::portCheckUrl()}, {QStringLiteral("port"), port}};
    // Read once, so that the request and its waiting time are based on the same address.
    const QString base = m_reach.coreApiBase();
    const CoreReply call = co_await callCore(path, form, base, core_calls::checkWaitMs(base));
    // With a reply, handleData gets both callbacks; without one, only fail is used, with the
    // transport's code.
    if (call.reply)
        Request::handleData(*call.reply, path, success, fail);
    else
        Request::reportFailure(fail, call.transportCode, notAnswering());
}
