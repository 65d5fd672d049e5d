#pragma once

#include <QList>
#include <QPair>
#include <QString>

// Column titles of the list headers with their nominal widths, and two sizes
// the views share.  The titles are translated when a table is first read.
namespace constant_utils {

using ColumnTable = QList<QPair<QString, int>>;

const ColumnTable &proxyListSort();
const ColumnTable &favoriteListSort();

inline constexpr double textNormalFont = 12.0;
inline constexpr double filterDropdownHeight = 180.0;

} // namespace constant_utils
