import QtQuick
import QevS5Proxy

// A small selection menu of the home page: one entry per text of `entries`,
// each `entryHeight` high, top to bottom.
MenuBox {
    id: menu
    property var entries: []
    property int entryHeight: Theme.menuEntryHeight
    signal picked(int index, string text)

    height: entries.length * entryHeight

    Column {
        anchors.fill: parent
        Repeater {
            model: menu.entries
            KitMenuRow {
                required property int index
                required property string modelData
                objectName: menu.objectName + "_" + index
                x: 2
                width: menu.width - 4
                height: menu.entryHeight
                text: modelData
                onActivated: menu.picked(index, modelData)
            }
        }
    }
}
