import QtQuick
import QevS5Proxy

// A title of a list's header row that sorts nothing.
Item {
    id: cell
    property string text: ""
    property real inset: 0
    property int alignment: Text.AlignLeft

    Accessible.role: Accessible.ColumnHeader
    Accessible.name: text

    KitHeaderTitle {
        anchors.fill: parent
        anchors.leftMargin: cell.inset
        horizontalAlignment: cell.alignment
        color: Theme.secondaryText
        text: cell.text
    }
}
