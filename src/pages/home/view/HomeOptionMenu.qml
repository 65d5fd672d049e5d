import QtQuick
import QevS5Proxy

// A small selection menu of the home page: one entry per text of `entries`,
// each `entryHeight` high, top to bottom.
MenuBox {
    id: optionMenu
    property var entries: []
    property int entryHeight: Theme.menuEntryHeight
    signal picked(int index, string text)

    height: entries.length * entryHeight

    Column {
        anchors.fill: parent
        Repeater {
            model: optionMenu.entries
            KitMenuRow {
                required property int index
                required property string modelData
                objectName: optionMenu.objectName + "_" + index
                x: 2
                width: optionMenu.width - 4
                height: optionMenu.entryHeight
                text: modelData
                onClicked: optionMenu.picked(index, modelData)
            }
        }
    }
}
