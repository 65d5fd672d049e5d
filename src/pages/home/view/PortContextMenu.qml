import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import QevS5Proxy

// The port context menu of a list row and the port menu it opens, both
// popups over the whole window.  The context menu follows
// HomePageController.ipMenuOpen both ways and opens at the pointer, kept
// inside the window; a press outside it dismisses it.  The port menu opens
// beside the entry, over the context menu; a press outside the port menu
// closes only the port menu.  Both are menus on the accessibility bus, their
// rows menu items: Up and Down move between the rows, Right (or Return)
// opens the port menu from the row that leads to it, Left and Escape close
// the port menu again, and Escape closes the context menu.
Item {
    id: menus

    readonly property Item area: Overlay.overlay
    readonly property real areaWidth: area ? area.width : 0
    readonly property real areaHeight: area ? area.height : 0

    // The position of a box of `size` wanted at `at`, moved back inside
    // `room` where it would stick out.
    function inside(at, size, room) {
        return Math.max(0, Math.min(at, room - size))
    }

    function follow() {
        if (HomePageController.ipMenuOpen)
            contextMenu.open()
        else
            contextMenu.close()
    }

    Connections {
        target: HomePageController
        function onIpMenuOpenChanged() { menus.follow() }
    }
    Component.onCompleted: follow()

    T.Menu {
        id: contextMenu
        objectName: "portContextMenu"
        parent: menus.area
        modal: true
        dim: false
        focus: true
        padding: 0
        topPadding: 8
        bottomPadding: 8
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

        readonly property var entry: HomePageController.ipMenuEntry

        width: Math.max(200, entryView.wantedWidth)
        height: (entryView.visible ? entryView.height : 0) + topPadding + bottomPadding
        x: menus.inside(HomePageController.ipMenuX, width, menus.areaWidth)
        y: menus.inside(HomePageController.ipMenuY, height, menus.areaHeight)

        // The menu itself is the menu on the bus; its box is only drawn.
        background: MenuBox { Accessible.ignored: true }

        contentItem: Item {
            PortMenuEntryView {
                id: entryView
                objectName: "portMenuEntry"
                width: parent.width
                visible: HomePageController.ipMenuHasEntry
                firstPort: contextMenu.entry.firstPort
                lastPort: contextMenu.entry.lastPort
                showRange: contextMenu.entry.showRange
                onShowPorts: (where, fromKeyboard) => {
                    portMenu.beside = where
                    portMenu.fromKeyboard = fromKeyboard
                    portMenu.open()
                }
                onForwardRange: HomePageController.forwardRange()
            }
        }

        // The first row takes the keyboard, so that Up, Down, Return and
        // Escape work at once.
        onOpened: KitFocus.focusFirst(contentItem, false)
        onClosed: {
            portMenu.close()
            if (HomePageController.ipMenuOpen)
                HomePageController.closeIpMenu()
        }
    }

    T.Menu {
        id: portMenu
        objectName: "portMenu"
        parent: menus.area
        modal: true
        dim: false
        focus: true
        padding: 0
        topPadding: 8
        bottomPadding: 8
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

        // The entry it opened from, in window coordinates, and whether it
        // was opened from the keyboard.
        property rect beside: Qt.rect(0, 0, 0, 0)
        property bool fromKeyboard: false
        readonly property int itemHeight: 48

        width: 160
        height: Math.min(330, HomePageController.portMenuItems.count * itemHeight + topPadding + bottomPadding)
        x: menus.inside(beside.x + beside.width, width, menus.areaWidth)
        y: menus.inside(beside.y - 8, height, menus.areaHeight)

        background: MenuBox { Accessible.ignored: true }

        contentItem: ListView {
            id: ports
            objectName: "portMenuList"
            // The ports are the menu's own items on the bus.
            Accessible.ignored: true
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: HomePageController.portMenuItems
            // Shown for good while the ports do not all fit, so that the
            // list reads as one that scrolls.
            ScrollBar.vertical: ScrollBar {
                id: portsBar
                policy: ports.contentHeight > ports.height ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
            }
            delegate: KitMenuRow {
                required property string port
                required text
                required property bool used
                objectName: "portMenuItem_" + port
                x: 4
                width: ports.width - 8 - (portsBar.policy === ScrollBar.AlwaysOn ? portsBar.width : 0)
                height: portMenu.itemHeight
                alignment: Text.AlignLeft
                font.pixelSize: Theme.fontSmall
                dimmed: used
                Keys.onLeftPressed: portMenu.close()
                onClicked: {
                    portMenu.close()
                    HomePageController.choosePort(port)
                }
            }
        }

        onOpened: KitFocus.focusFirst(ports, fromKeyboard)
        onClosed: {
            if (fromKeyboard && contextMenu.opened)
                entryView.focusForwardRow()
        }
    }
}
