/*
 * Turns scroll and overscroll reports into one nearEnd() signal per load. loadMore() sets the
 * status to LOADING, which blocks further signals until setIsLoading(false) releases it; writing
 * true leaves the status alone.
 */
#include "pages/home/viewModel/lazy_load_scrollview_state.h"

#include <QMetaEnum>

QString LazyLoadScrollViewState::statusText() const
{
    return QStringLiteral("LoadingStatus.") +
           QString::fromLatin1(QMetaEnum::fromType<LoadingStatus>().valueToKey(m_status));
}

void LazyLoadScrollViewState::setIsLoading(bool loading)
{
    // This stands before the early return below, which would skip the release when the owner never
    // wrote true.
    if (!loading && m_status != STABLE) {
        m_status = STABLE;
        emit statusChanged();
    }
    if (m_isLoading == loading)
        return;
    m_isLoading = loading;
    emit isLoadingChanged();
}

bool LazyLoadScrollViewState::scrollUpdate(Qt::Orientation reportAxis, qreal maxExtent, qreal position)
{
    if (reportAxis != axis())
        return false;
    // With an offset of 20 and an extent of 1000, positions 980 to 1000 count as the end; 1001
    // does not.
    if (maxExtent >= position && maxExtent - position <= offset())
        loadMore();
    return true;
}

bool LazyLoadScrollViewState::overscroll(Qt::Orientation reportAxis, qreal amount)
{
    if (reportAxis != axis())
        return false;
    if (amount > 0)
        loadMore();
    return true;
}

void LazyLoadScrollViewState::loadMore()
{
    if (m_status != STABLE)
        return;
    // The status changes before the signals go out, so a handler that scrolls again cannot fire
    // nearEnd() twice.
    m_status = LOADING;
    emit statusChanged();
    emit nearEnd();
}
