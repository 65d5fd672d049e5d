#pragma once

#include <QHash>
#include <QSortFilterProxyModel>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

// The rows a today list shows: the entries of its source list (a list of
// TodayListModel) in the source's order, only the online ones while
// `onlineOnly` holds.  The source stays the one list that is sorted and
// replaced; this view of it follows every change.
class TodayListViewFilter : public QSortFilterProxyModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool onlineOnly READ onlineOnly WRITE setOnlineOnly NOTIFY onlineOnlyChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    explicit TodayListViewFilter(QObject *parent = nullptr);

    bool onlineOnly() const { return m_onlineOnly; }
    void setOnlineOnly(bool onlineOnly);
    int count() const { return rowCount(); }
    // The entry of visible row `row` (a TodayListModel), or nothing.
    Q_INVOKABLE QVariant get(int row) const;

    // Besides the source's roles, "entry": the row's whole TodayListModel,
    // which follows every change of the row.
    static constexpr int kEntryRole = Qt::UserRole + 1000;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void onlineOnlyChanged();
    void countChanged();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    bool m_onlineOnly = false;
};
