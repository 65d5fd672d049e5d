import QtQuick
import QtQuick.Layouts
import QevS5Proxy

// The title line of a settings row: its label, and beside it on the same
// line the dimmer note, when it has one.
RowLayout {
    id: title
    property string label: ""
    property string note: ""

    spacing: Theme.spacingTiny

    KitLabel {
        objectName: title.objectName + "_label"
        // The label keeps its width; the note gives way first.
        Layout.preferredWidth: implicitWidth
        Layout.minimumWidth: Math.min(implicitWidth, title.width)
        announced: true
        color: Theme.text
        font.pixelSize: Theme.fontBody
        text: title.label
    }
    KitLabel {
        objectName: title.objectName + "_note"
        Layout.fillWidth: true
        Layout.minimumWidth: 0
        visible: title.note !== ""
        announced: true
        color: Theme.dimText
        font.pixelSize: Theme.fontSmall
        text: title.note
    }
}
