import QtQuick
import QevS5Proxy

// The context menu's one entry: "Forward Port To Proxy", which leads to the
// port menu, and, when `showRange`, the configured port range, which leads
// to the batch binding.  Each tap hands on the entry's rectangle in window
// coordinates, so that the port menu can be placed beside it.
Column {
    id: entry
    property string firstPort: ""
    property string lastPort: ""
    property bool showRange: false
    signal showPorts(rect area)
    signal forwardRange(rect area)

    readonly property int rowHeight: 30
    // The width that shows both rows unclipped.
    readonly property real wantedWidth: Math.max(forwardRow.implicitWidth,
                                                 rangeRow.visible ? rangeRow.implicitWidth : 0) + 8

    // Where the entry lies in the window.
    function renderedRect() {
        const origin = entry.mapToItem(null, 0, 0)
        return Qt.rect(origin.x, origin.y, entry.width, entry.height)
    }

    PortMenuRow {
        id: forwardRow
        objectName: "portMenuForwardRow"
        x: 4
        width: entry.width - 8
        height: entry.rowHeight
        arrow: true
        text: qsTr("Forward Port To Proxy")
        onPicked: entry.showPorts(entry.renderedRect())
    }

    PortMenuRow {
        id: rangeRow
        objectName: "portMenuRangeRow"
        x: 4
        width: entry.width - 8
        height: entry.rowHeight
        visible: entry.showRange
        text: qsTr("Forwarding") + ":" + entry.firstPort + " - " + entry.lastPort
        onPicked: entry.forwardRange(entry.renderedRect())
    }
}
