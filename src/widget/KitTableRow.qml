import QtQuick
import QevS5Proxy

// One row of a table of lines: a box inset 2 on every side with corners of
// radius 6, shaded by the parity of `index` (or faintly red for a line that
// is not online), lighter under the pointer, with the focus ring while it is
// the current row of a table that has the keyboard focus.  A view lays its
// cells into it.
//
// Every pointer press on the row is handed on as `pressed(buttons,
// fromMouse, x, y)` with the press in window coordinates, for the view to
// pass to the port menu (which acts on the secondary button alone); a
// primary click does nothing else.  `menuRequested(x, y)` asks for the same
// menu from the keyboard (the Menu key or Shift+F10 on the current row, or
// the accessibility bus's "Press" action), at the row's left edge.  On the
// accessibility bus the row is a list item named `accessibleName`, and its
// description reads every column it shows, in column order, from
// `columnTexts`.
Item {
    id: row

    property int index: 0
    property bool offline: false
    property bool current: false
    property bool keyboardFocus: false
    property string accessibleName: ""
    // What the columns show, in column order: each a pair of the column's
    // title (empty for a column without one) and its text.  The description
    // reads them as "title: text", one after the other, and leaves out a
    // column that shows no text.
    property var columnTexts: []
    readonly property string accessibleDescription: columnTexts
        .filter(column => column[1] !== undefined && column[1] !== null && String(column[1]) !== "")
        .map(column => column[0] !== "" ? column[0] + ": " + column[1] : String(column[1]))
        .join(", ")
    default property alias cells: box.data

    signal pressed(int buttons, bool fromMouse, real x, real y)
    signal menuRequested(real x, real y)

    // The cut text under the pointer, if any.
    property Item cutText: null

    // The innermost visible text under (x, y) of `item` whose text is cut.
    function cutTextAt(item, x, y) {
        const kids = item.children
        for (let i = kids.length - 1; i >= 0; --i) {
            const kid = kids[i]
            if (!kid.visible)
                continue
            const at = item.mapToItem(kid, x, y)
            if (at.x < 0 || at.y < 0 || at.x >= kid.width || at.y >= kid.height)
                continue
            if (kid.truncated === true)
                return kid
            const inner = cutTextAt(kid, at.x, at.y)
            if (inner)
                return inner
        }
        return null
    }

    function requestMenu() {
        const at = row.mapToItem(null, Theme.spacingLarge, row.height / 2)
        menuRequested(at.x, at.y)
    }

    implicitHeight: 44

    Accessible.role: Accessible.ListItem
    Accessible.name: accessibleName
    Accessible.description: accessibleDescription
    Accessible.selected: current
    Accessible.onPressAction: row.requestMenu()

    Rectangle {
        id: box
        objectName: row.objectName + "_box"
        anchors.fill: parent
        anchors.margins: 2
        radius: Theme.radius
        color: row.offline ? Theme.rowOffline : row.index % 2 === 0 ? Theme.rowEven : Theme.rowOdd

        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: Theme.rowHover
            visible: pointer.containsMouse
        }

        KitFocusRing {
            control: box
            controlRadius: Theme.radius
            shown: row.current && row.keyboardFocus
        }
    }

    MouseArea {
        id: pointer
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        hoverEnabled: true
        onPositionChanged: (mouse) => row.cutText = row.cutTextAt(row, mouse.x, mouse.y)
        onContainsMouseChanged: row.cutText = containsMouse ? row.cutTextAt(row, mouseX, mouseY) : null
        onPressed: (mouse) => {
            const at = row.mapToItem(null, mouse.x, mouse.y)
            row.pressed(mouse.buttons, mouse.source === Qt.MouseEventNotSynthesized, at.x, at.y)
        }
    }

    // Built only while it shows, so that long tables stay light.
    Loader {
        active: row.cutText !== null
        sourceComponent: KitToolTip {
            parent: row.cutText
            visible: true
            text: row.cutText ? row.cutText.text : ""
        }
    }
}
