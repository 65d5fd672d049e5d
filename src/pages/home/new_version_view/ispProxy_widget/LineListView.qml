import QtQuick
import QevS5Proxy

// The list of a line-list page: the rows of `lines` (none while nobody is
// signed in, whatever the controller holds), flush one under the other,
// recycled as they scroll.  The page gives the row as `delegate`, a
// KitTableRow whose `pressed` and `menuRequested` call openMenu with its
// index.
//
// On the keyboard the list moves as every table list does (KitTableList);
// the Menu key (or Shift+F10) opens the current row's port menu.  With
// `pullToRefresh`, pulling the list down past its top by `pullDistance`
// and letting go asks for `refreshRequested`.
KitTableList {
    id: list

    // A GadgetListModel of the controller.
    property var lines: null
    // The port menu's kind: 1 a line of the line lists, 2 a static IP.
    property int menuKind: 1
    property bool pullToRefresh: false
    property real pullDistance: 60
    readonly property bool pulledFar: verticalOvershoot <= -pullDistance

    signal refreshRequested()

    // Opens the port menu for row `row` with the press (or the keyboard's
    // request) at (x, y) in window coordinates.
    function openMenu(row, buttons, fromMouse, x, y) {
        if (row < 0 || !lines || row >= lines.count)
            return
        currentIndex = row
        HomePageController.showIpMenuFor(buttons, fromMouse, x, y, menuKind, lines.get(row))
    }

    model: HomePageController.isLogin ? lines : null
    reuseItems: true
    // A list without rows leaves a tap to the ground under it, which closes
    // the small popups.
    interactive: count > 0
    boundsBehavior: pullToRefresh ? Flickable.DragOverBounds : Flickable.StopAtBounds

    onDragEnded: {
        if (pullToRefresh && pulledFar)
            refreshRequested()
    }
}
