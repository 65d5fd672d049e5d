#pragma once

#include "pages/home/model/filter_model.h"

#include <QVariant>

class HomeSearchViewModel;

// What a pick in the automatic-switching page's dropdowns writes into that
// page's filter (autoProxyFilter).
namespace AutoProxyFilterUtils {

// `filter` after a pick of `kind` (HomeSearchViewModel::LocationKind) whose
// pick operation has already run on `search`; `entry` is the picked entry.
// A country, state or city pick copies the country, state and city texts
// and empties the ISP name, since the pick emptied the ISP box (a country
// pick also takes the ISP code from that empty box); an ISP pick stores the
// ISP's code and name.  Other kinds change nothing.
FilterModel afterPick(FilterModel filter, const HomeSearchViewModel &search, int kind, const QVariant &entry);

} // namespace AutoProxyFilterUtils
