import QtQuick
import QevS5Proxy

// The context menu's one entry: "Forward Port To Proxy", which leads to the
// port menu, and, when `showRange`, the configured port range, which leads
// to the batch binding.  Each choice hands on the entry's rectangle in
// window coordinates, so that the port menu can be placed beside it, and
// whether it was made from the keyboard.
Column {
    id: entry
    property string firstPort: ""
    property string lastPort: ""
    property bool showRange: false
    signal showPorts(rect area, bool fromKeyboard)
    signal forwardRange(rect area)

    readonly property int rowHeight: Theme.menuEntryHeight
    // The width that shows both rows unclipped.
    readonly property real wantedWidth: Math.max(forwardRow.implicitWidth,
                                                 rangeRow.visible ? rangeRow.implicitWidth : 0) + 8

    // Where the entry lies in the window.
    function renderedRect() {
        const origin = entry.mapToItem(null, 0, 0)
        return Qt.rect(origin.x, origin.y, entry.width, entry.height)
    }

    // Back to the first row, after the port menu closed.
    function focusForwardRow() { forwardRow.forceActiveFocus(Qt.TabFocusReason) }

    KitMenuRow {
        id: forwardRow
        objectName: "portMenuForwardRow"
        x: 4
        width: entry.width - 8
        height: entry.rowHeight
        alignment: Text.AlignLeft
        leadsOn: true
        text: qsTr("Forward Port To Proxy")
        Keys.onRightPressed: entry.showPorts(entry.renderedRect(), true)
        onClicked: entry.showPorts(entry.renderedRect(), forwardRow.visualFocus)
    }

    KitMenuRow {
        id: rangeRow
        objectName: "portMenuRangeRow"
        x: 4
        width: entry.width - 8
        height: entry.rowHeight
        visible: entry.showRange
        alignment: Text.AlignLeft
        text: qsTr("Forwarding") + ":" + entry.firstPort + " - " + entry.lastPort
        onClicked: entry.forwardRange(entry.renderedRect())
    }
}
