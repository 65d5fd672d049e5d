import QtQuick
import QevS5Proxy

// The header row of the favourites: six titles sort favoriteIpList through
// its sort view model, and "Extract Time", "BindPort" and "Online" share
// sort column 6 (the status) and so one direction; "Remark" sorts nothing.
FlexRow {
    id: header
    objectName: "sortFavoriteListWidget"
    height: 28
    columns: ListColumns.favoriteList

    readonly property ListSortViewModel sortModel: HomePageController.favoriteListSortViewModel
    readonly property var sort: (column, ascending) =>
        HomePageController.favoriteListSortViewModel.favoriteListSort(HomePageController.favoriteIpList, column,
                                                                      ascending)

    component Cell: SortHeaderCell {
        sortModel: header.sortModel
        sort: header.sort
    }

    Item {}
    Cell { objectName: "favoriteHeader_ip"; column: 1; inset: 16; text: qsTr("ProxyIP") }
    Cell { objectName: "favoriteHeader_ping"; column: 2; text: qsTr("Ping") }
    Cell { objectName: "favoriteHeader_country"; column: 3; text: qsTr("Country") }
    Cell { objectName: "favoriteHeader_city"; column: 4; text: qsTr("City") }
    Cell { objectName: "favoriteHeader_isp"; column: 5; text: qsTr("ISP") }
    Cell { objectName: "favoriteHeader_extractTime"; column: 6; text: qsTr("Extract Time") }
    Cell { objectName: "favoriteHeader_bindPort"; column: 6; alignment: Text.AlignHCenter; text: qsTr("BindPort") }
    Cell { objectName: "favoriteHeader_online"; column: 6; alignment: Text.AlignHCenter; text: qsTr("Online") }
    PlainHeaderCell { alignment: Text.AlignHCenter; text: qsTr("Remark") }
    Item {}
}
