import QtQuick
import QevS5Proxy

// The header row of the favourites: eight titles sort favoriteIpList
// through its sort view model, each by a column of its own ("Extract Time"
// by the bind time as a number, "BindPort" by the postal code its column
// shows, "Online" by the status); "Remark" sorts nothing.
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
    Cell { objectName: "favoriteHeader_extractTime"; column: 7; text: qsTr("Extract Time") }
    Cell { objectName: "favoriteHeader_bindPort"; column: 8; alignment: Text.AlignHCenter; text: qsTr("BindPort") }
    Cell { objectName: "favoriteHeader_online"; column: 6; alignment: Text.AlignHCenter; text: qsTr("Online") }
    PlainHeaderCell { alignment: Text.AlignHCenter; text: qsTr("Remark") }
    Item {}
}
