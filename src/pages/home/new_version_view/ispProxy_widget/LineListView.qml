import QtQuick
import QtQuick.Controls
import QevS5Proxy

// The list of a line-list page: the rows of `lines` (none while nobody is
// signed in, whatever the controller holds), flush one under the other,
// recycled as they scroll.  The page gives the row as `delegate`, a
// KitTableRow whose `pressed` and `menuRequested` call openMenu with its
// index.
//
// On the keyboard the list is one stop of the Tab order: Up and Down choose
// the row, the Menu key (or Shift+F10) opens its port menu.  With
// `pullToRefresh`, pulling the list down past its top by `pullDistance`
// and letting go asks for `refreshRequested`.
ListView {
    id: list

    // A GadgetListModel of the controller.
    property var lines: null
    // The port menu's kind: 1 a line of the line lists, 2 a static IP.
    property int menuKind: 1
    property bool pullToRefresh: false
    property real pullDistance: 60
    property string accessibleName: ""
    readonly property bool pulledFar: verticalOvershoot <= -pullDistance
    // The width of a row: clear of the scroll bar while it shows.
    readonly property real rowWidth: width - (scrollBar.visible ? scrollBar.width : 0)

    signal refreshRequested()

    // Opens the port menu for row `row` with the press (or the keyboard's
    // request) at (x, y) in window coordinates.
    function openMenu(row, buttons, fromMouse, x, y) {
        if (row < 0 || !lines || row >= lines.count)
            return
        currentIndex = row
        HomePageController.showIpMenuFor(buttons, fromMouse, x, y, menuKind, lines.get(row))
    }

    clip: true
    model: HomePageController.isLogin ? lines : null
    reuseItems: true
    // A list without rows leaves a tap to the ground under it, which closes
    // the small popups.
    interactive: count > 0
    boundsBehavior: pullToRefresh ? Flickable.DragOverBounds : Flickable.StopAtBounds
    keyNavigationEnabled: true
    activeFocusOnTab: count > 0
    highlightMoveDuration: 0

    onDragEnded: {
        if (pullToRefresh && pulledFar)
            refreshRequested()
    }

    // The keyboard starts on the first row.
    onActiveFocusChanged: {
        if (activeFocus && currentIndex < 0 && count > 0)
            currentIndex = 0
    }

    Keys.onPressed: (event) => {
        const menuKey = event.key === Qt.Key_Menu
            || (event.key === Qt.Key_F10 && (event.modifiers & Qt.ShiftModifier))
        if (menuKey && currentIndex < 0 && count > 0)
            currentIndex = 0
        if (menuKey && currentItem) {
            currentItem.requestMenu()
            event.accepted = true
        }
    }

    Accessible.role: Accessible.List
    Accessible.name: accessibleName

    ScrollBar.vertical: ScrollBar {
        id: scrollBar
        objectName: list.objectName + "ScrollBar"
        policy: list.contentHeight > list.height ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
    }
}
