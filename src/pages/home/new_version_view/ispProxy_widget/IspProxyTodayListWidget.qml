import QtQuick
import QevS5Proxy

// The today list page (list type 2): the lines extracted in the last day
// under the filter block and their sortable header, offline lines shown
// only while "Show Offline IP" is on, and no rows while nobody is signed
// in.  Every build asks the service for the today list of the billing mode
// in use.  A press of the secondary button on an online row opens the port
// menu that binds the line to a local port; on any other row it says "Line
// expired".  On the keyboard the list moves as every table list does
// (KitTableList) and the Menu key (or Shift+F10) opens the same menu.
IspProxyLinePage {
    id: page
    listType: 2
    list: todayList

    // The refund result dialogs of this page.
    function showReturnFailedDialog() { HomePageController.showReturnFailedDialog() }
    function showReturnSuccessDialog(text) { HomePageController.showReturnSuccessDialog(text) }

    Component.onCompleted: HomePageController.loadTodayList(false)

    Component {
        id: todayList

        KitTableList {
            id: rows
            objectName: "todayRows"
            boundsBehavior: Flickable.StopAtBounds
            interactive: contentHeight > height
            accessibleName: qsTr("TodayList")
            model: HomePageController.isLogin ? visibleRows : null

            TodayListViewFilter {
                id: visibleRows
                sourceModel: HomePageController.todayIpList
                onlineOnly: !HomePageController.showOfflineIPs
            }

            function openMenu(row, buttons, fromMouse, x, y) {
                const entry = visibleRows.get(row)
                if (entry === undefined)
                    return
                if (entry.status === "Online")
                    HomePageController.showIpMenuFor(buttons, fromMouse, x, y, 1, entry)
                else if (fromMouse && buttons === Qt.RightButton)
                    FeedbackOverlay.showError(qsTr("Line expired"))
            }

            delegate: TodayListRow {
                id: row
                required property int index
                required property var model
                entry: model.entry
                objectName: "todayRow_" + index
                width: rows.rowWidth
                current: ListView.isCurrentItem
                keyboardFocus: rows.activeFocus
                onPressed: (buttons, fromMouse, x, y) => {
                    rows.currentIndex = row.index
                    rows.openMenu(row.index, buttons, fromMouse, x, y)
                }
                onMenuRequested: (x, y) => rows.openMenu(row.index, Qt.RightButton, true, x, y)
            }
        }
    }
}
