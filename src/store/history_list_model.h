#pragma once

#include "common/list_model.h"
#include "pages/home/model/today_list_model.h"
#include "store/list_database.h"

#include <QList>
#include <QPointer>

#include <deque>
#include <optional>

// The API history as a view sees it: a list model over the rows of the list
// database, newest first, read a page at a time when a view asks for more
// (canFetchMore / fetchMore), never whole.  `total` is the number of
// entries stored, from the database; `count` the rows read so far.  A
// report's entries go in front as they come, without reading anything.
class HistoryListModel : public ListModelBase
{
    Q_OBJECT
    Q_PROPERTY(int total READ total NOTIFY totalChanged)

public:
    // Rows read per page.
    static constexpr int kPageRows = 100;

    explicit HistoryListModel(QObject *parent = nullptr);

    int count() const override { return int(m_rows.size()); }
    const TodayListModel &at(int row) const { return m_rows.at(row); }
    QVariant get(int row) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override { return rolesOf(TodayListModel::staticMetaObject); }

    int total() const { return int(m_total); }
    // Whether a page is being read.
    bool fetching() const { return m_fetching; }

    bool canFetchMore(const QModelIndex &parent = {}) const override;
    void fetchMore(const QModelIndex &parent = {}) override;

    // A report's entries, newest first, with their places in the database.
    void prepend(const QList<TodayListModel> &rows, const QList<qint64> &seqs);

signals:
    void totalChanged();
    // A page was read and its rows put at the end.
    void pageRead();

private:
    void follow();
    void restart();
    void setTotal(qint64 total);
    void takePage(quint64 generation, const QList<ListDatabase::Row> &rows, bool readable);

    std::deque<TodayListModel> m_rows;
    std::deque<qint64> m_seqs;
    qint64 m_total = 0;
    bool m_fetching = false;
    // Pages asked for before a restart are not taken.
    quint64 m_generation = 0;
    QPointer<ListDatabase> m_database;
};
