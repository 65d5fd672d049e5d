#include "pages/home/controller/core/core_runner.h"

#include "common/macro.h"
#include "lang/translation_mgr.h"
#include "utils/feedback_overlay.h"

#include <QCoroFuture>
#include <QHostAddress>
#include <QPointer>

#include <utility>

CoreRunner::CoreRunner(Reach reach) : m_reach(std::move(reach))
{
    m_closeTimer.setSingleShot(true);
    connect(&m_closeTimer, &QTimer::timeout, this, [this] { close(); });
}

QString CoreRunner::apiBase() const
{
    return QStringLiteral("http://") + host() + u':' + QString::number(Macro::coreApiPort());
}

QString CoreRunner::host() const
{
    // The core listens on the address it was started with and on loopback
    // (only there when it was started without an address).
    const QString local = m_reach.localAddress();
    const QString chosen = local.isEmpty() ? QStringLiteral("127.0.0.1") : local;
    if (!m_started || m_address.isEmpty() || chosen == m_address || QHostAddress(chosen).isLoopback())
        return chosen;
    return m_address;
}

QCoro::Task<bool> CoreRunner::update()
{
    if (!m_started || !m_reach.signedIn())
        co_return false;
    co_return co_await S5ProxyPlugin::instance().updateProxy(m_reach.args());
}

QCoro::Task<> CoreRunner::updateWhenRunning()
{
    if (m_startingSession)
        m_updateWanted = true;
    co_await update();
}

QCoro::Task<> CoreRunner::start()
{
    if (!m_reach.signedIn()) {
        emit signInWanted();
        co_return;
    }
    // One start per session: a start under way for it, or done, is not
    // repeated.
    const quint64 session = m_reach.session();
    if (m_started) {
        co_await update();
        co_return;
    }
    if (m_startingSession == session) {
        m_updateWanted = true;
        co_return;
    }
    m_updateWanted = false;
    m_startingSession = session;
    QPointer<CoreRunner> self(this);
    // Whether the account this start is for is still the one signed in;
    // when it is not, the start is over.
    const auto current = [self, session] {
        if (!self)
            return false;
        if (self->m_reach.session() == session)
            return true;
        if (self->m_startingSession == session)
            self->m_startingSession.reset();
        return false;
    };

    co_await m_reach.fetchIpBalance();
    if (!current())
        co_return;
    co_await m_reach.fetchTrafficBalance();
    if (!current())
        co_return;

    const S5ProxyPlugin::StartArgs args = m_reach.args();

    // This start replaces the core a logout left to be stopped (starts and
    // stops reach the core in the order they are asked for).
    m_closeTimer.stop();
    const bool started = co_await S5ProxyPlugin::instance().startProxy(args);
    if (!current()) {
        // Signed out or another account signed in while the core started:
        // it serves nobody.  A start under way for the account signed in
        // now replaces it; otherwise it stops at once.
        if (self && !self->m_started && !self->m_startingSession)
            self->close();
        co_return;
    }
    m_startingSession.reset();
    if (!started) {
        FeedbackOverlay::instance().showError(TranslationMgr::instance().text("Unknown exception"));
        co_return;
    }
    m_started = true;
    m_address = args.innerIp;
    emit running();
    // A login that came while the core started, or a range or language
    // set meanwhile.
    if (self && std::exchange(m_updateWanted, false))
        co_await update();
}

QCoro::Task<> CoreRunner::close()
{
    m_started = false;
    co_await S5ProxyPlugin::instance().closeProxy();
}

void CoreRunner::closeSoon()
{
    m_started = false;
    m_closeTimer.start(kCloseDelayMs);
}
