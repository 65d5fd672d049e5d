#pragma once

#include "pages/home/model/filter_model.h"

#include <QList>
#include <QString>

#include <optional>

// The soft location filter of the today list and the favourites: country,
// state, city and postal code, in that order, each narrowing the list only
// when at least one remaining entry has exactly that value, so a criterion
// that fits nothing never empties the list.  A criterion that is absent or
// empty is skipped: an empty box never narrows the list.  Entries keep
// their order.  The ISP and IP-range fields of the filter are not used.
namespace soft_filter {

template <typename Entry>
void narrow(QList<Entry> &list, const std::optional<QString> &criterion, QString Entry::*field)
{
    if (!criterion || criterion->isEmpty())
        return;
    QList<Entry> kept;
    for (const Entry &entry : list)
        if (entry.*field == *criterion)
            kept.append(entry);
    if (!kept.isEmpty())
        list = std::move(kept);
}

template <typename Entry>
QList<Entry> apply(QList<Entry> list, const FilterModel &filter)
{
    narrow(list, filter.country, &Entry::country);
    narrow(list, filter.state, &Entry::state);
    narrow(list, filter.city, &Entry::city);
    narrow(list, filter.zip, &Entry::postal);
    return list;
}

} // namespace soft_filter
