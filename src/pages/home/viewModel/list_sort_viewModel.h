#pragma once

#include "common/list_model.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <variant>

// The sort state of one line list, shared by the three lists' sort view
// models.  Columns are numbered from 1; at most one column is sorted at a
// time, ascending or descending, and one column may be under the pointer.
// The header cells read isAscending() to choose the next direction and set
// the hover flag; the controller calls clearSort() after every reload.
class ListSortViewModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("created by HomePageController")
    // The sorted column, 0 when none is.
    Q_PROPERTY(int sortedColumn READ sortedColumn NOTIFY sortChanged)
    Q_PROPERTY(bool sortedAscending READ sortedAscending NOTIFY sortChanged)
    // The column whose header cell is under the pointer, 0 when none is.
    Q_PROPERTY(int hoveredColumn READ hoveredColumn NOTIFY hoverChanged)

public:
    // One entry's value in a sort column: nothing (missing), a number or a
    // text.  The values of one column are all numbers or all texts.
    using SortValue = std::variant<std::monostate, qint64, QString>;

    int sortedColumn() const { return m_sortedColumn; }
    bool sortedAscending() const { return m_sortedAscending; }
    int hoveredColumn() const { return m_hoveredColumn; }

    Q_INVOKABLE bool isAscending(int column) const { return m_sortedColumn == column && m_sortedAscending; }
    Q_INVOKABLE bool isDescending(int column) const { return m_sortedColumn == column && !m_sortedAscending; }
    Q_INVOKABLE bool isHovered(int column) const { return m_hoveredColumn == column; }
    // The pointer entered (true) or left (false) a column's header cell.
    Q_INVOKABLE void setHovered(int column, bool hovered);
    // Marks every column unsorted; the list keeps its order, the hover flag
    // stays.
    Q_INVOKABLE void clearSort();

    // Whether a sorts before b.  Missing values equal each other and come
    // after every present value in both directions; present values compare
    // by number or by UTF-16 code units.
    static bool sortsBefore(const SortValue &a, const SortValue &b, bool ascending);
    // The number a decimal text starts with up to its first ".", or -1 when
    // that part is not a whole number: the sort key of an IP address.
    static qint64 firstOctet(const QString &ip);
    // A decimal text as a number, -1 when it is not one.
    static qint64 numberOr(const QString &text);
    static SortValue optionalText(const std::optional<QString> &text);
    // The displayed ping as a number; a line without one counts as 32, the
    // value its row shows.
    static SortValue pingValue(const std::optional<QString> &ping);

signals:
    void sortChanged();
    void hoverChanged();

protected:
    ListSortViewModel(int columnCount, QObject *parent);

    // Sorts `list` in place (stable) by `column` and notifies its views
    // once.  A list of fewer than two entries, an unknown column or a list
    // of another element type changes nothing, the sort state included.
    template <typename Entry>
    void sortList(ListModelBase *list, int column, bool ascending, SortValue (*valueOf)(const Entry &, int))
    {
        auto *model = dynamic_cast<GadgetListModel<Entry> *>(list);
        if (!model || model->count() < 2 || column < 1 || column > m_columnCount)
            return;
        model->sort([&](const Entry &a, const Entry &b) {
            return sortsBefore(valueOf(a, column), valueOf(b, column), ascending);
        });
        markSorted(column, ascending);
    }

private:
    void markSorted(int column, bool ascending);

    const int m_columnCount;
    int m_sortedColumn = 0;
    bool m_sortedAscending = false;
    int m_hoveredColumn = 0;
};
