/*
 * Builds each header table from English keys and widths on its first read, then gives out a
 * reference to that same table for the rest of the run. The titles are looked up at that first
 * read and not again, so the translations have to be in place before it.
 */
#include "utils/constant_utils.h"

#include "lang/translation_mgr.h"

#include <initializer_list>

namespace constant_utils {

namespace {
ColumnTable translated(std::initializer_list<std::pair<const char *, int>> columns)
{
    ColumnTable table;
    // The keys are read as Latin-1, so a new one should stay plain ASCII; column order is the
    // order of the list.
    for (const auto &[key, width] : columns)
        table.append({TranslationMgr::instance().text(QString::fromLatin1(key)), width});
    return table;
}
} // namespace

const ColumnTable &proxyListSort()
{
    static const ColumnTable table = translated({{"ProxyIP", 126}, {"Ping", 64}, {"Country", 84}, {"State", 124},
                                                 {"City", 162}, {"ZIP", 108}, {"ISP", 0}});
    return table;
}

const ColumnTable &favoriteListSort()
{
    static const ColumnTable table =
        translated({{"ProxyIP", 126}, {"Ping", 60}, {"Country", 84}, {"State", 80}, {"City", 100}, {"ZIP", 80},
                    {"ISP", 0}, {"Extract Time", 130}, {"BindPort", 80}, {"Online", 70}, {"Remark", 200}});
    return table;
}

} // namespace constant_utils
