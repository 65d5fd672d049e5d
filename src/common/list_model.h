#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QMetaProperty>
#include <QVariant>

#include <algorithm>
#include <deque>
#include <functional>
#include <iterator>
#include <numeric>
#include <type_traits>

// The non-template half of GadgetListModel: everything QML sees (roles,
// count, get) without knowing the item type.
class ListModelBase : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    // A number that changes with every change of the list: a reset (also
    // to as many rows), rows put in or taken out, a row edited, a sort.  A
    // QML binding that reads rows through get() reads it too, so that it
    // follows every change.
    Q_PROPERTY(int revision READ revision NOTIFY revisionChanged)

public:
    explicit ListModelBase(QObject *parent = nullptr) : QAbstractListModel(parent)
    {
        const auto changed = [this] {
            ++m_revision;
            emit revisionChanged();
        };
        connect(this, &QAbstractItemModel::modelReset, this, changed);
        connect(this, &QAbstractItemModel::rowsInserted, this, changed);
        connect(this, &QAbstractItemModel::rowsRemoved, this, changed);
        connect(this, &QAbstractItemModel::rowsMoved, this, changed);
        connect(this, &QAbstractItemModel::dataChanged, this, changed);
        connect(this, &QAbstractItemModel::layoutChanged, this, changed);
    }

    virtual int count() const = 0;
    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : count();
    }

    // The row as a gadget value; QML reads its properties by name.
    Q_INVOKABLE virtual QVariant get(int row) const = 0;

    int revision() const { return m_revision; }

signals:
    void countChanged();
    void revisionChanged();

protected:
    // Roles are the gadget's properties, numbered from Qt::UserRole.
    static QHash<int, QByteArray> rolesOf(const QMetaObject &meta)
    {
        QHash<int, QByteArray> roles;
        for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i)
            roles.insert(Qt::UserRole + i, meta.property(i).name());
        return roles;
    }

private:
    int m_revision = 0;
};

// One list model for every list of Q_GADGET items: the roles are the
// gadget's properties, and C++ edits the list in place so that views keep
// their scroll position and delegates.
//
// The rows live in a QList, or in a std::deque (DequeListModel) for a long
// list that takes new rows in front: a deque puts them there without moving
// the rows it holds.
template <typename T, typename Container = QList<T>>
class GadgetListModel : public ListModelBase
{
    static constexpr bool kIsList = std::is_same_v<Container, QList<T>>;

public:
    using ListModelBase::ListModelBase;

    const Container &items() const { return m_items; }
    const T &at(int row) const { return m_items.at(row); }
    int count() const override { return int(m_items.size()); }
    bool isEmpty() const { return m_items.empty(); }

    QVariant get(int row) const override
    {
        if (row < 0 || row >= count())
            return {};
        return QVariant::fromValue(m_items.at(row));
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= count())
            return {};
        const QMetaProperty prop = T::staticMetaObject.property(role - Qt::UserRole);
        if (!prop.isValid())
            return {};
        return prop.readOnGadget(&m_items.at(index.row()));
    }

    QHash<int, QByteArray> roleNames() const override { return rolesOf(T::staticMetaObject); }

    void reset(QList<T> items)
    {
        const int before = count();
        beginResetModel();
        if constexpr (kIsList)
            m_items = std::move(items);
        else
            m_items.assign(std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
        endResetModel();
        if (before != count())
            emit countChanged();
    }

    void clear() { reset({}); }

    void insert(int row, T item)
    {
        row = std::clamp(row, 0, count());
        beginInsertRows({}, row, row);
        m_items.insert(m_items.begin() + row, std::move(item));
        endInsertRows();
        emit countChanged();
    }

    void prepend(T item) { insert(0, std::move(item)); }
    // Puts `items` before row `row`, in their order, as one insertion.
    void insertAll(int row, const QList<T> &items)
    {
        if (items.isEmpty())
            return;
        row = std::clamp(row, 0, count());
        beginInsertRows({}, row, row + int(items.size()) - 1);
        if constexpr (kIsList) {
            m_items.insert(row, items.size(), T());
            std::copy(items.cbegin(), items.cend(), m_items.begin() + row);
        } else {
            m_items.insert(m_items.begin() + row, items.cbegin(), items.cend());
        }
        endInsertRows();
        emit countChanged();
    }
    // Drops the rows from `row` to the end.
    void truncate(int row)
    {
        if (row < 0 || row >= count())
            return;
        beginRemoveRows({}, row, count() - 1);
        m_items.resize(row);
        endRemoveRows();
        emit countChanged();
    }
    void append(T item) { insert(count(), std::move(item)); }

    void remove(int row)
    {
        if (row < 0 || row >= count())
            return;
        beginRemoveRows({}, row, row);
        m_items.erase(m_items.begin() + row);
        endRemoveRows();
        emit countChanged();
    }

    // Replaces one row and tells the views that only that row changed.
    void set(int row, T item)
    {
        if (row < 0 || row >= count())
            return;
        m_items[row] = std::move(item);
        const QModelIndex at = index(row);
        emit dataChanged(at, at);
    }

    // Stable in-place sort; views keep their delegates and selection.
    void sort(const std::function<bool(const T &, const T &)> &less)
    {
        if (count() < 2)
            return;
        emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        std::vector<int> order(m_items.size());
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(),
                         [&](int a, int b) { return less(m_items.at(a), m_items.at(b)); });
        Container sorted;
        if constexpr (kIsList)
            sorted.reserve(m_items.size());
        for (int from : order)
            sorted.push_back(m_items.at(from));
        QModelIndexList before = persistentIndexList();
        QModelIndexList after;
        after.reserve(before.size());
        std::vector<int> newRowOf(order.size());
        for (int to = 0; to < int(order.size()); ++to)
            newRowOf[order[to]] = to;
        for (const QModelIndex &old : before)
            after.append(index(newRowOf[old.row()]));
        m_items = std::move(sorted);
        changePersistentIndexList(before, after);
        emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    }

    int indexOf(const std::function<bool(const T &)> &match) const
    {
        for (int i = 0; i < count(); ++i)
            if (match(m_items.at(i)))
                return i;
        return -1;
    }

private:
    Container m_items;
};

template <typename T>
using DequeListModel = GadgetListModel<T, std::deque<T>>;
