#include "utils/retry_pacer.h"

#include "common/macro.h"

#include <algorithm>

namespace {
// The longest pause, in first pauses: 2 s give a minute.
constexpr qint64 kLongestPauses = 30;
} // namespace

RetryPacer::RetryPacer(std::function<void()> attempt) : m_attempt(std::move(attempt))
{
    m_timer.setSingleShot(true);
    QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { this->attempt(); });
}

int RetryPacer::pauseMs(int failures)
{
    const qint64 first = Macro::reconnectPauseMs();
    const qint64 longest = first * kLongestPauses;
    // Past 2^30 the doubling has long reached the longest pause.
    const int doublings = std::clamp(failures - 1, 0, 30);
    return int(std::min(first << doublings, longest));
}

void RetryPacer::failed() { m_timer.start(pauseMs(++m_failures)); }

void RetryPacer::now()
{
    if (!m_timer.isActive())
        return;
    if (m_sinceTry.isValid() && m_sinceTry.elapsed() < Macro::reconnectPauseMs())
        return;
    m_timer.stop();
    attempt();
}

void RetryPacer::attempt()
{
    m_sinceTry.start();
    m_attempt();
}

void RetryPacer::stop()
{
    m_timer.stop();
    m_failures = 0;
    m_sinceTry.invalidate();
}
