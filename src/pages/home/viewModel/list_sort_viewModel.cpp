/*
 * Tracks the sorted and the hovered column and supplies the comparison and key conversions for
 * sorting. sortList() orders the entries through sortsBefore() and then calls markSorted(); the
 * state changers emit nothing when the state stays the same.
 */
#include "pages/home/viewModel/list_sort_viewModel.h"

#include "pages/home/manager_utils/input_rules.h"

ListSortViewModel::ListSortViewModel(int columnCount, QObject *parent)
    : QObject(parent), m_columnCount(columnCount)
{
}

void ListSortViewModel::setHovered(int column, bool hovered)
{
    // A leave clears the hover only if that column still holds it: if entering 3 is reported
    // before leaving 2, the result stays 3.
    const int next = hovered ? column : (m_hoveredColumn == column ? 0 : m_hoveredColumn);
    if (next == m_hoveredColumn)
        return;
    m_hoveredColumn = next;
    emit hoverChanged();
}

void ListSortViewModel::clearSort()
{
    if (m_sortedColumn == 0)
        return;
    m_sortedColumn = 0;
    m_sortedAscending = false;
    emit sortChanged();
}

void ListSortViewModel::markSorted(int column, bool ascending)
{
    if (m_sortedColumn == column && m_sortedAscending == ascending)
        return;
    m_sortedColumn = column;
    m_sortedAscending = ascending;
    emit sortChanged();
}

bool ListSortViewModel::sortsBefore(const SortValue &a, const SortValue &b, bool ascending)
{
    const bool aMissing = std::holds_alternative<std::monostate>(a);
    const bool bMissing = std::holds_alternative<std::monostate>(b);
    // The direction is not consulted here, which keeps missing values last both ways.
    if (aMissing || bMissing)
        return !aMissing && bMissing;
    // The operands are swapped rather than the result negated, because equal values must give
    // false in both directions for a valid, stable sort.
    return ascending ? a < b : b < a;
}

qint64 ListSortViewModel::firstOctet(const QString &ip) { return numberOr(ip.section(u'.', 0, 0)); }

qint64 ListSortViewModel::numberOr(const QString &text) { return InputRules::wholeNumber(text).value_or(-1); }

ListSortViewModel::SortValue ListSortViewModel::optionalText(const std::optional<QString> &text)
{
    return text ? SortValue(*text) : SortValue();
}

ListSortViewModel::SortValue ListSortViewModel::pingValue(const std::optional<QString> &ping)
{
    // A ping that is present but not a number gives -1 and sorts below 32, the key of an absent
    // one.
    return ping ? numberOr(*ping) : qint64(32);
}
