import QtQuick
import QevS5Proxy

// The header row of the static IP table: seven plain column titles, each
// indented 16 in its column but the last; they do not sort.
StaticIPsColumns {
    id: header
    objectName: "staticHeader"
    height: 28

    readonly property var titles: [qsTr("My IP"), qsTr("Ping"), qsTr("Country"), qsTr("BindPort"), qsTr("Usable"),
                                   qsTr("Expire Time"), qsTr("Days Remaining")]

    Repeater {
        model: header.titles
        Item {
            id: title
            required property int index
            required property string modelData
            width: header.widthOf(index)
            height: header.height
            KitHeaderTitle {
                objectName: "staticHeader_" + title.index
                anchors.fill: parent
                anchors.leftMargin: title.index < header.titles.length - 1 ? Theme.spacingLarge : 0
                announced: true
                Accessible.role: Accessible.ColumnHeader
                text: title.modelData
            }
        }
    }
}
