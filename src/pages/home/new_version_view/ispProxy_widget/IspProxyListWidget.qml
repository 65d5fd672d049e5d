import QtQuick
import QevS5Proxy

// The page of list type 1, "Proxy List": the filter block, the sortable
// header row and the service's lines for the proxy list's filter, as the
// controller last loaded them, each a ProxyListCell.  Pulling the list down
// past its top reloads it (no indicator: the rows change when the reply is
// in); the list loads nothing more at its end.  A press of the secondary
// button on a row, or the Menu key on the current row, opens the port menu
// that binds the row's line to a local port.  The scroll position lives in
// the controller, so that the page finds it again when it is built anew.
IspProxyLinePage {
    id: page
    objectName: "linePage_1"
    listType: 1
    name: "IspProxyListWidget"

    // Pull-to-refresh: the current filter, no indicator, no callbacks.
    function _refresh() {
        HomePageController.loadLineList(false)
    }

    list: Component {
        LazyLoadScrollView {
            id: lazy
            objectName: "proxyListLazyView"
            child: rows
            offset: 20
            axis: Qt.Vertical
            isLoading: HomePageController.lineListComplete
            nearEndCallback: function() {}

            // A new list of lines is a new configuration of the view.
            Connections {
                target: HomePageController.proxyLineList
                function onModelReset() { lazy.configure() }
            }

            LineListView {
                id: rows
                objectName: "proxyRows"
                anchors.fill: parent
                lines: HomePageController.proxyLineList
                menuKind: 1
                pullToRefresh: true
                accessibleName: qsTr("Proxy List")
                onRefreshRequested: page._refresh()

                // The position the controller keeps, once the rows stand.
                property bool restored: false
                Component.onCompleted: Qt.callLater(() => {
                    const top = Math.min(HomePageController.proxyListScrollController,
                                         Math.max(0, contentHeight - height))
                    if (top > 0)
                        contentY = originY + top
                    restored = true
                })
                onContentYChanged: {
                    if (restored && verticalOvershoot === 0)
                        HomePageController.proxyListScrollController = Math.max(0, contentY - originY)
                }

                delegate: ProxyListCell {
                    id: cell
                    required index
                    required property var model

                    objectName: "proxyRow_" + index
                    width: rows.rowWidth
                    line: model
                    current: ListView.isCurrentItem
                    keyboardFocus: rows.activeFocus
                    onPressed: (buttons, fromMouse, x, y) => rows.openMenu(cell.index, buttons, fromMouse, x, y)
                    onMenuRequested: (x, y) => rows.openMenu(cell.index, Qt.RightButton, true, x, y)
                }
            }
        }
    }
}
