import QtQuick
import QtQuick.Templates as T
import QevS5Proxy

// A navigation item: an icon and a label on a row that chooses a page.  The
// view gives it the look of its state (icon, label colour, size and weight,
// row colour) and says whether it is the selected one; on the accessibility
// bus it is a page tab, checked while selected.  A label too long for the
// row shrinks its font to fit when `shrinkToFit`, else it is cut with its
// tool tip.
T.TabButton {
    id: control

    property string iconName: ""
    property color labelColor: Theme.text
    property int labelSize: Theme.fontLarge
    property int labelWeight: Font.Normal
    property color rowColor: "transparent"
    property bool selected: false
    property bool shrinkToFit: false
    property alias hoverHolder: support.hoverHolder

    // The selection is the view's: a click does not check the item itself.
    checkable: false
    autoExclusive: false
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    implicitHeight: Theme.rowHeight
    padding: 0
    leftPadding: 14
    rightPadding: 10
    Keys.forwardTo: support
    Accessible.name: text

    Accessible.checkable: true
    Accessible.checked: selected

    contentItem: Item {
        AppImage {
            id: icon
            objectName: control.objectName + "_icon"
            anchors.verticalCenter: parent.verticalCenter
            width: 18
            height: 18
            name: control.iconName
        }
        KitLabel {
            objectName: control.objectName + "_label"
            anchors.left: icon.right
            anchors.leftMargin: 10
            anchors.right: parent.right
            height: parent.height
            fontSizeMode: control.shrinkToFit ? Text.HorizontalFit : Text.FixedSize
            minimumPixelSize: Theme.fontMinimum
            color: control.labelColor
            font.pixelSize: control.labelSize
            font.weight: control.labelWeight
            text: control.text
        }
    }

    background: Rectangle {
        radius: Theme.radius
        color: control.rowColor
    }

    KitControlSupport {
        id: support
    }
}
