/*
 * Sorts the proxy list by giving the base class a function that turns a line and a column number
 * into one comparable value; a column outside 1 to 7 gives an empty value.
 */
#include "pages/home/viewModel/proxyList_sort_viewModel.h"

ProxyListSortViewModel::ProxyListSortViewModel(QObject *parent) : ListSortViewModel(7, parent) {}

void ProxyListSortViewModel::proxyListSort(ListModelBase *list, int column, bool ascending)
{
    sortList<LineModel>(list, column, ascending, &valueOf);
}

ListSortViewModel::SortValue ProxyListSortViewModel::valueOf(const LineModel &line, int column)
{
    switch (column) {
    case 1: return firstOctet(line.ip);
    case 2: return pingValue(line.ping);
    case 3: return line.country;
    case 4: return line.state;
    case 5: return line.city;
    case 6: return optionalText(line.postal);
    case 7: return optionalText(line.isp);
    default: return {};
    }
}
