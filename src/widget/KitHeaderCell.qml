import QtQuick
import QtQuick.Templates as T
import QevS5Proxy

// A sortable column header of a table: its translated `text` and two small
// arrows, the upper one lit while the column is sorted ascending, the lower
// one while it is sorted descending.  Activating it asks for the next order
// (the view's sort view model decides which).  On the accessibility bus it
// is a push button named by its text (the templates of Qt 6.4 offer no
// column-header role), with the sort order as its description.
T.Button {
    id: control

    property bool ascending: false
    property bool descending: false
    property int alignment: Text.AlignLeft
    property alias hoverHolder: support.hoverHolder

    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    padding: 0
    implicitHeight: Theme.controlHeight
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    font.pixelSize: Theme.fontSmall
    Keys.forwardTo: support
    Accessible.name: text

    Accessible.description: ascending ? qsTr("Ascending") : descending ? qsTr("Descending") : ""

    contentItem: Item {
        implicitWidth: label.implicitWidth + 4 + arrows.width
        implicitHeight: label.implicitHeight

        KitHeaderTitle {
            id: label
            objectName: control.objectName + "_title"
            anchors.left: control.alignment === Text.AlignLeft ? parent.left : undefined
            anchors.horizontalCenter: control.alignment === Text.AlignLeft ? undefined : parent.horizontalCenter
            anchors.horizontalCenterOffset: -(arrows.width + 4) / 2
            anchors.verticalCenter: parent.verticalCenter
            room: Math.max(0, parent.width - arrows.width - 4)
            width: Math.min(implicitWidth, room)
            height: parent.height
            horizontalAlignment: control.alignment
            color: control.hovered ? Theme.text : Theme.secondaryText
            text: control.text
        }
        Column {
            id: arrows
            anchors.left: label.right
            anchors.leftMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            AppImage {
                objectName: control.objectName + "_up"
                width: 7
                height: 4
                name: control.ascending ? "images/up_blue.png" : Theme.dark ? "images/darkup_gray.png" : "images/up_gray.png"
            }
            AppImage {
                objectName: control.objectName + "_down"
                width: 7
                height: 4
                name: control.descending ? "images/down_blue.png" : Theme.dark ? "images/darkdown_gray.png" : "images/down_gray.png"
            }
        }
    }

    KitControlSupport {
        id: support
        ringRadius: Theme.radiusSmall
    }
}
