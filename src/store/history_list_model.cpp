#include "store/history_list_model.h"

#include "common/json_fields.h"
#include "store/local_storage.h"

#include <QMetaProperty>

#include <limits>

HistoryListModel::HistoryListModel(QObject *parent) : ListModelBase(parent) { follow(); }

// The database of this run: its count once it was read, and its
// replacements.  A database opened anew (tests) is followed from the next
// use on.
void HistoryListModel::follow()
{
    ListDatabase &db = ListDatabase::instance();
    if (m_database == &db)
        return;
    if (m_database)
        disconnect(m_database, nullptr, this, nullptr);
    m_database = &db;
    connect(&db, &ListDatabase::historyReplaced, this, [this] { restart(); });
    local_storage::whenReady(this, [this] { setTotal(local_storage::apiHistoryCount()); });
}

QVariant HistoryListModel::get(int row) const
{
    if (row < 0 || row >= count())
        return {};
    return QVariant::fromValue(m_rows.at(row));
}

QVariant HistoryListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= count())
        return {};
    const QMetaProperty prop = TodayListModel::staticMetaObject.property(role - Qt::UserRole);
    return prop.isValid() ? prop.readOnGadget(&m_rows.at(index.row())) : QVariant();
}

bool HistoryListModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && !m_fetching && qint64(m_rows.size()) < m_total;
}

void HistoryListModel::fetchMore(const QModelIndex &parent)
{
    follow();
    if (!canFetchMore(parent) || !local_storage::isReady())
        return;
    m_fetching = true;
    const std::optional<qint64> below = m_seqs.empty() ? std::nullopt : std::optional(m_seqs.back());
    const quint64 generation = m_generation;
    m_database->readPage(QString(), below, kPageRows, this,
                         [this, generation](QList<ListDatabase::Row> rows, bool readable) {
                             takePage(generation, rows, readable);
                         });
}

void HistoryListModel::takePage(quint64 generation, const QList<ListDatabase::Row> &rows, bool readable)
{
    if (generation != m_generation)
        return;
    m_fetching = false;
    // A page that could not be read is asked for again at the view's next
    // call for more.
    if (!readable)
        return;
    std::deque<TodayListModel> models;
    std::deque<qint64> seqs;
    QList<qint64> unreadable;
    const qint64 lowest = m_seqs.empty() ? std::numeric_limits<qint64>::max() : m_seqs.back();
    for (const auto &[seq, text] : rows) {
        // A page read before rows were written in front may hold them.
        if (seq >= lowest)
            continue;
        const std::optional<json_fields::Json> json = json_fields::parse(text);
        std::optional<TodayListModel> model = json ? TodayListModel::fromJson(*json) : std::nullopt;
        if (!model) {
            unreadable.append(seq);
            continue;
        }
        models.push_back(std::move(*model));
        seqs.push_back(seq);
    }
    if (!unreadable.isEmpty() && m_database) {
        m_database->rowsUnreadable(QString::fromLatin1(ListDatabase::kHistoryTable), QString(), unreadable);
        setTotal(m_total - unreadable.size());
    }
    // The store holds fewer than it said (rows that could not be read, or
    // none to be had): what is read is all there is.
    if (rows.size() < kPageRows)
        setTotal(qint64(m_rows.size() + models.size()));
    if (!models.empty()) {
        const int first = count();
        beginInsertRows({}, first, first + int(models.size()) - 1);
        m_rows.insert(m_rows.end(), std::make_move_iterator(models.begin()), std::make_move_iterator(models.end()));
        m_seqs.insert(m_seqs.end(), seqs.begin(), seqs.end());
        endInsertRows();
        emit countChanged();
    }
    emit pageRead();
}

void HistoryListModel::prepend(const QList<TodayListModel> &rows, const QList<qint64> &seqs)
{
    follow();
    if (rows.isEmpty() || rows.size() != seqs.size())
        return;
    beginInsertRows({}, 0, int(rows.size()) - 1);
    m_rows.insert(m_rows.begin(), rows.cbegin(), rows.cend());
    m_seqs.insert(m_seqs.begin(), seqs.cbegin(), seqs.cend());
    endInsertRows();
    emit countChanged();
    // The rows the bound took from the store leave the view too.
    if (count() > local_storage::kApiHistoryLimit) {
        const int keep = local_storage::kApiHistoryLimit;
        beginRemoveRows({}, keep, count() - 1);
        m_rows.resize(keep);
        m_seqs.resize(keep);
        endRemoveRows();
        emit countChanged();
    }
    setTotal(std::max<qint64>(local_storage::apiHistoryCount(), count()));
}

void HistoryListModel::restart()
{
    ++m_generation;
    m_fetching = false;
    const int before = count();
    beginResetModel();
    m_rows.clear();
    m_seqs.clear();
    endResetModel();
    if (before != 0)
        emit countChanged();
    setTotal(local_storage::isReady() ? local_storage::apiHistoryCount() : 0);
}

void HistoryListModel::setTotal(qint64 total)
{
    total = std::max<qint64>(total, 0);
    if (total == m_total)
        return;
    m_total = total;
    emit totalChanged();
}
