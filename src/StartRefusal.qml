import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// Why the program does not start, shown on its own before any other
// window: the reason, and one button that ends the program.  Its texts are
// the console's, untranslated, like the window's name.
Window {
    id: window
    objectName: "startRefusal"
    required property string text

    title: "QEV S5 Proxy"
    flags: Qt.Dialog
    width: 520
    height: content.implicitHeight + 2 * content.anchors.margins
    minimumWidth: 360

    ColumnLayout {
        id: content
        anchors.fill: parent
        anchors.margins: 20
        spacing: 16

        Label {
            objectName: "refusalText"
            Layout.fillWidth: true
            text: window.text
            wrapMode: Text.Wrap
        }

        Button {
            objectName: "refusalClose"
            Layout.alignment: Qt.AlignRight
            text: "OK"
            focus: true
            onClicked: window.close()
            // The template's own "Press" action does nothing.
            Accessible.onPressAction: window.close()
        }
    }

    Shortcut {
        sequences: [StandardKey.Cancel, "Return", "Enter"]
        onActivated: window.close()
    }
}
