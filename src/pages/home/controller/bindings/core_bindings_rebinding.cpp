// The re-binding of the saved ports after the core's start, with its
// repeats while the core does not answer, and the kept ports.
#include "pages/home/controller/bindings/core_bindings.h"

#include "lang/translation_mgr.h"
#include "pages/home/controller/shared/shared_lists.h"
#include "pages/home/viewModel/home_setting_viewModel.h"
#include "utils/feedback_overlay.h"
#include "store/local_storage.h"

#include <QDateTime>
#include <QPointer>

#include <QCoroTimer>

#include <algorithm>
#include <chrono>
#include <utility>

namespace {
QString text(const char *key) { return TranslationMgr::instance().text(key); }

bool expiredStatic(const PortForwardModel &entry, qint64 now)
{
    return entry.type == 4 && entry.staticIPModel && entry.staticIPModel->expire_time > 0
           && entry.staticIPModel->expire_time < now;
}
} // namespace

QList<quint16> CoreBindings::keptPorts(const QList<PortForwardModel> &table, int first, int count)
{
    QList<quint16> ports;
    for (const PortForwardModel &entry : table) {
        bool ok = false;
        const int port = entry.port.toInt(&ok);
        if (ok && entry.isBound() && port >= HomeSettingViewModel::kFirstAllowedPort && port <= 65535
            && (port < first || port >= first + count) && !ports.contains(quint16(port)))
            ports.append(quint16(port));
    }
    return ports;
}

bool CoreBindings::stillSaved(const PortForwardModel &saved) const
{
    const std::optional<PortForwardModel> now = m_lists.tableEntry(saved.port);
    return now && now->isBound() && now->bindIP == saved.bindIP && now->type == saved.type;
}

void CoreBindings::scheduleRebinding()
{
    endSession();
    m_rebindTimer.start(kRebindDelayMs);
}

void CoreBindings::endSession()
{
    m_rebindTimer.stop();
    m_retry.stop();
    m_waiting.clear();
    m_waitingShown = false;
}

QCoro::Task<> CoreBindings::rebindSaved()
{
    // A pass over the whole table takes over from the repeats of an
    // earlier one.
    m_retry.stop();
    m_waiting.clear();
    m_session = m_reach.session();
    QList<PortForwardModel> saved = m_lists.portForwardList()->items();
    saved.removeIf([](const PortForwardModel &entry) { return !entry.isBound(); });
    co_await rebind(std::move(saved), m_session);
}

QCoro::Task<CoreBindings::Outcome> CoreBindings::rebindOne(PortForwardModel entry)
{
    if (entry.type != 4)
        co_return co_await bindLine(entry.port, SetPortType::other, entry.favoriteListModel, entry.lineModel,
                                    entry.todayListModel, false);
    // A static entry without its IP cannot be bound again.
    co_return (co_await bindStatic(entry.port, entry.staticIPModel, false)).value_or(Outcome::Refused);
}

QCoro::Task<> CoreBindings::rebind(QList<PortForwardModel> entries, quint64 session)
{
    QPointer<CoreBindings> self(this);
    // Work of a session that has ended (a logout, another account) stops.
    const auto current = [self, session] {
        return self && self->m_reach.signedIn() && self->m_reach.session() == session;
    };
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // Each port's answer is written as it comes: the stored lists are never
    // held back while the core is asked.
    QStringList refused;
    QList<PortForwardModel> unanswered;
    for (const PortForwardModel &entry : entries) {
        if (!current())
            co_return;
        // A port the user freed or bound to another line meanwhile keeps
        // what the user chose.
        if (!stillSaved(entry))
            continue;
        if (expiredStatic(entry, now)) {
            co_await giveUp(entry, false, session);
            continue;
        }
        const Outcome outcome = co_await rebindOne(entry);
        if (!current())
            co_return;
        // The same once its answer is in.  A binding the core made for a
        // port the user has freed since is released again.
        if (!stillSaved(entry)) {
            const QString port = entry.port;
            const std::function<bool()> shownFree = [self, current, port] {
                const std::optional<PortForwardModel> shown = current() ? self->m_lists.tableEntry(port) : std::nullopt;
                return shown && !shown->isBound();
            };
            if (outcome == Outcome::Done && shownFree())
                co_await releaseUntilConfirmed(port, shownFree);
            continue;
        }
        if (outcome == Outcome::NoAnswer) {
            unanswered.append(entry);
        } else if (outcome == Outcome::Refused) {
            const bool freed = co_await giveUp(entry, true, session);
            if (freed)
                refused.append(entry.port);
        }
    }
    if (!current())
        co_return;
    // What the core did not answer for stays saved and is asked again.
    m_waiting = unanswered;
    if (m_waiting.isEmpty()) {
        m_retry.stop();
        m_waitingShown = false;
    } else {
        if (!std::exchange(m_waitingShown, true))
            FeedbackOverlay::instance().showInfo(
                text("Saved ports are waiting for the local proxy core; they are bound again once it answers"));
        m_retry.failed();
    }
    // The refusals are said last: they stay in sight over the waiting.
    if (!refused.isEmpty())
        FeedbackOverlay::instance().showError(
            text("These saved ports could not be bound again and are free now: %1").arg(refused.join(u", ")));
}

QCoro::Task<bool> CoreBindings::giveUp(PortForwardModel saved, bool refused, quint64 session)
{
    QPointer<CoreBindings> self(this);
    // Released before the table shows it free: a binding the user makes on
    // it then comes after the release.  A release the core does not confirm
    // is asked again; the port stays shown bound meanwhile, since the core
    // may still serve it.
    const std::function<bool()> wanted = [self, session, saved] {
        return self && self->m_reach.signedIn() && self->m_reach.session() == session && self->stillSaved(saved);
    };
    const bool released = co_await releaseUntilConfirmed(saved.port, wanted);
    if (!released || !self || !stillSaved(saved))
        co_return false;
    if (refused)
        dropRefused(saved.port);
    else
        m_lists.portForwardList()->reset(local_storage::freePortForward(saved.port));
    co_return true;
}

QCoro::Task<bool> CoreBindings::releaseUntilConfirmed(QString port, const std::function<bool()> &wanted)
{
    QPointer<CoreBindings> self(this);
    for (int failures = 1; wanted(); ++failures) {
        if (co_await releaseQuietly(port))
            co_return true;
        if (!self)
            co_return false;
        co_await QCoro::sleepFor(std::chrono::milliseconds(RetryPacer::pauseMs(failures)));
    }
    co_return false;
}
