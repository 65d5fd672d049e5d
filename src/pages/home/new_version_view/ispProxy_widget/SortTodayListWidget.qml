import QtQuick
import QevS5Proxy

// The header row of the today list: nine titles sort todayIpList through its
// sort view model; "Port", "Status" and "Return IP" sort nothing, and the
// help icon beside "Return IP" tells how to get a refund.
FlexRow {
    id: header
    objectName: "sortTodayListWidget"
    height: 28
    columns: ListColumns.todayList

    readonly property ListSortViewModel sortModel: HomePageController.todayListSortViewModel
    readonly property var sort: (column, ascending) =>
        HomePageController.todayListSortViewModel.todayListSort(HomePageController.todayIpList, column, ascending)

    component Cell: SortHeaderCell {
        sortModel: header.sortModel
        sort: header.sort
        inset: 4
        objectName: "todayHeader_" + column
    }

    Item {}
    Cell { column: 1; text: qsTr("ProxyIP") }
    Item {}
    Cell { column: 2; text: qsTr("Ping") }
    Cell { column: 3; text: qsTr("Country") }
    Cell { column: 4; text: qsTr("City") }
    Cell { column: 5; text: qsTr("ZIP") }
    Cell { column: 6; text: qsTr("ISP") }
    Cell { column: 7; text: qsTr("Extract Time") }
    PlainHeaderCell { inset: 4; text: qsTr("Port") }
    Cell { column: 8; alignment: Text.AlignHCenter; text: qsTr("Usable") }
    Cell { column: 9; alignment: Text.AlignHCenter; text: qsTr("Online") }
    PlainHeaderCell { inset: 10; alignment: Text.AlignHCenter; text: qsTr("Status") }
    // "Return IP", centred after its inset of 30, and its help icon.
    Item {
        id: returnCell
        Accessible.role: Accessible.ColumnHeader
        Accessible.name: returnTitle.text
        Row {
            anchors.centerIn: parent
            anchors.horizontalCenterOffset: 15
            spacing: 2
            KitHeaderTitle {
                id: returnTitle
                anchors.verticalCenter: parent.verticalCenter
                room: Math.max(0, returnCell.width - 30 - help.width - 2)
                width: Math.min(implicitWidth, room)
                height: returnCell.height
                color: Theme.secondaryText
                text: qsTr("Return IP")
            }
            KitIconButton {
                id: help
                objectName: "todayHeader_refundHelp"
                anchors.verticalCenter: parent.verticalCenter
                padding: 3
                iconWidth: 10
                iconHeight: 10
                iconName: Theme.dark ? "images/darktodylist_wenhao.png" : "images/todylist_wenhao.png"
                text: qsTr("The extracted IP can't be used? Click to apply for refund of IPs balance.")
                onClicked: FeedbackOverlay.showInfo(text)
            }
        }
    }
}
