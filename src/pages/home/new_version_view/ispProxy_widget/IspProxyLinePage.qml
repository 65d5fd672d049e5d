import QtQuick
import QevS5Proxy

// The frame the proxy list, today list and favourites pages share: inside a
// margin of 11 at the sides and 13 at the top, the filter block, a strip 13
// high, the list's sortable header row and the list itself filling the rest,
// with the page's location dropdowns over all of it, each under its box.
//
// A list page is this frame with its list:
//
//     IspProxyLinePage {
//         listType: 1
//         list: Component { ... the page's rows ... }
//     }
//
// `header` defaults to the list type's header row; `dropdownPick` to the
// pick of the line-list pages (LocationDropdownLayers.pick).  Without a
// list the frame shows the page's `name` where the rows go.
Item {
    id: page

    // 1 proxy list, 2 today list, 3 favourites.
    property int listType: 1
    property string name: ""
    property Component header: listType === 1 ? proxyHeader : listType === 2 ? todayHeader : favoriteHeader
    property Component list: null
    property alias dropdownPick: layers.pick

    readonly property alias filterBlock: filter
    readonly property alias dropdownLayers: layers
    readonly property Item listItem: listPosition.item

    objectName: "linePage_" + listType

    Component { id: proxyHeader; SortProxyListWidget {} }
    Component { id: todayHeader; SortTodayListWidget {} }
    Component { id: favoriteHeader; SortFavoriteListWidget {} }
    Component {
        id: namedList
        Item {
            KitLabel {
                anchors.centerIn: parent
                announced: true
                color: Theme.dimText
                font.pixelSize: Theme.fontLarge
                text: page.name
            }
        }
    }

    Item {
        id: column
        anchors.fill: parent
        anchors.leftMargin: 11
        anchors.rightMargin: 11
        anchors.topMargin: 13

        IspProxyFilterWidget {
            id: filter
            width: parent.width
            onListFocusRequested: kind => layers.focusList(kind)
        }

        Loader {
            id: headerPosition
            objectName: "headerPosition"
            anchors.top: filter.bottom
            anchors.topMargin: 13
            anchors.left: parent.left
            anchors.right: parent.right
            height: 28
            sourceComponent: page.header
        }

        Loader {
            id: listPosition
            objectName: "listPosition"
            anchors.top: headerPosition.bottom
            anchors.bottom: parent.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            sourceComponent: page.list !== null ? page.list : namedList
        }

        LocationDropdownLayers {
            id: layers
            anchors.fill: parent
            boxes: filter
            listType: page.listType
        }
    }
}
