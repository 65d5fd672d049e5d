#pragma once

#include "common/holder.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The paging state of a lazily loading list: the view forwards its scroll
// reports here, and nearEnd() fires once when the user reaches the end of
// the list.  It fires again only after the owner has written isLoading
// false (its load is over).
class LazyLoadScrollViewState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(LoadingStatus status READ status NOTIFY statusChanged)
    // "LoadingStatus." followed by the status's name.
    Q_PROPERTY(QString statusText READ statusText NOTIFY statusChanged)
    // Within this distance (logical pixels) from the end of the scroll
    // extent the end counts as reached.
    QEV_HOLDER(qreal, offset, setOffset, 20)
    // The scroll axis watched; reports of the other axis are not handled.
    QEV_HOLDER(Qt::Orientation, axis, setAxis, Qt::Vertical)
    // The owner's flag that a load is under way; every write of false makes
    // the state STABLE again, also when it was false already.
    Q_PROPERTY(bool isLoading READ isLoading WRITE setIsLoading NOTIFY isLoadingChanged)

public:
    // LOADING: nearEnd() has fired and the owner's load is not over yet.
    // STABLE: nearEnd() may fire.
    enum LoadingStatus { LOADING, STABLE };
    Q_ENUM(LoadingStatus)

    using QObject::QObject;

    LoadingStatus status() const { return m_status; }
    QString statusText() const;
    bool isLoading() const { return m_isLoading; }
    void setIsLoading(bool loading);

    // A scroll update: the end is reached when the position is at most
    // `offset` short of the maximum extent, and not past it.  True when the
    // report is handled here (its axis is the watched one).
    Q_INVOKABLE bool scrollUpdate(Qt::Orientation reportAxis, qreal maxExtent, qreal position);
    // An overscroll: pulling past the end (a positive amount) reaches it;
    // pulling past the start does not.  True when handled here.
    Q_INVOKABLE bool overscroll(Qt::Orientation reportAxis, qreal amount);

signals:
    void statusChanged();
    void isLoadingChanged();
    // The user reached the end while the state was STABLE.
    void nearEnd();

private:
    void loadMore();

    LoadingStatus m_status = STABLE;
    bool m_isLoading = false;
};
