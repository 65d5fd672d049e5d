import QtQuick
import QevS5Proxy

// The header row of the proxy line list: every title sorts proxyLineList
// through its sort view model.
FlexRow {
    id: header
    objectName: "sortProxyListWidget"
    height: 28
    columns: ListColumns.proxyList

    readonly property ListSortViewModel sortModel: HomePageController.proxyListSortViewModel
    readonly property var sort: (column, ascending) =>
        HomePageController.proxyListSortViewModel.proxyListSort(HomePageController.proxyLineList, column, ascending)

    component Cell: SortHeaderCell {
        sortModel: header.sortModel
        sort: header.sort
        inset: ListColumns.proxyList[column - 1].inset
        objectName: "proxyHeader_" + column
    }

    Cell { column: 1; text: qsTr("ProxyIP") }
    Cell { column: 2; text: qsTr("Ping") }
    Cell { column: 3; text: qsTr("Country") }
    Cell { column: 4; text: qsTr("State") }
    Cell { column: 5; text: qsTr("City") }
    Cell { column: 6; text: qsTr("ZIP") }
    Cell { column: 7; text: qsTr("ISP") }
}
