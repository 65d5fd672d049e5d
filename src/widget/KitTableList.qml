import QtQuick
import QtQuick.Controls
import QevS5Proxy

// The list of a table of lines (KitTableRow delegates), flush one row under
// the other, with the scroll bar while the rows do not fit.  On the keyboard
// the list is one stop of the Tab order and starts on its first row: Up and
// Down move the current row by one, Page Down and Page Up by a page of the
// rows the list shows, Home and End (also with Ctrl) to the first and the
// last row, and the current row stays in view.  The view scrolls as it
// follows, so a lazily loading list around it loads the rest of its rows as
// it does for the arrows.  The Menu key (or Shift+F10) asks the current row
// for its menu.  On the accessibility bus it is a list named
// `accessibleName`.
ListView {
    id: list

    property string accessibleName: ""
    // The width of a row: clear of the scroll bar while it shows.
    readonly property real rowWidth: width - (scrollBar.visible ? scrollBar.width : 0)
    // The rows a page holds: as many whole rows as the list shows, one at
    // least.
    readonly property int pageRows: {
        const rowHeight = currentItem && currentItem.height > 0 ? currentItem.height : 44
        return Math.max(1, Math.floor(height / rowHeight))
    }

    // Makes row `row` (within the rows there are) the current one, in view.
    function moveCurrentTo(row) {
        if (count === 0)
            return
        currentIndex = Math.max(0, Math.min(count - 1, row))
        positionViewAtIndex(currentIndex, ListView.Contain)
    }

    clip: true
    keyNavigationEnabled: true
    activeFocusOnTab: count > 0
    highlightMoveDuration: 0

    // The keyboard starts on the first row.
    onActiveFocusChanged: {
        if (activeFocus && currentIndex < 0 && count > 0)
            currentIndex = 0
    }

    Keys.onPressed: (event) => {
        const modifiers = event.modifiers & ~Qt.KeypadModifier
        const menuKey = event.key === Qt.Key_Menu
            || (event.key === Qt.Key_F10 && modifiers === Qt.ShiftModifier)
        if (menuKey) {
            if (currentIndex < 0 && count > 0)
                currentIndex = 0
            if (currentItem) {
                currentItem.requestMenu()
                event.accepted = true
            }
            return
        }
        const from = Math.max(0, currentIndex)
        const plain = modifiers === Qt.NoModifier
        const plainOrCtrl = plain || modifiers === Qt.ControlModifier
        if (event.key === Qt.Key_PageDown && plain)
            moveCurrentTo(from + pageRows)
        else if (event.key === Qt.Key_PageUp && plain)
            moveCurrentTo(from - pageRows)
        else if (event.key === Qt.Key_Home && plainOrCtrl)
            moveCurrentTo(0)
        else if (event.key === Qt.Key_End && plainOrCtrl)
            moveCurrentTo(count - 1)
        else
            return
        event.accepted = true
    }

    Accessible.role: Accessible.List
    Accessible.name: accessibleName

    ScrollBar.vertical: ScrollBar {
        id: scrollBar
        objectName: list.objectName + "ScrollBar"
        policy: list.contentHeight > list.height ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
    }
}
