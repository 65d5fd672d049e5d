#pragma once

#include <QList>
#include <QPair>
#include <QString>

// Column titles of the list headers with their nominal widths, two sizes
// the views share, and the extraction path.  The titles are translated when a table is first read.
namespace constant_utils {

using ColumnTable = QList<QPair<QString, int>>;

const ColumnTable &proxyListSort();
const ColumnTable &favoriteListSort();

inline constexpr double textNormalFont = 12.0;
inline constexpr double filterDropdownHeight = 180.0;

// The path of the proxy core's extraction API: the extraction links and the
// extraction page's examples.
inline constexpr auto extractionPath = "/api/batch_get_ip";

} // namespace constant_utils
