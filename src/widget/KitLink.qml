import QtQuick
import QtQuick.Templates as T
import QevS5Proxy

// A link: its translated `text`, with an optional icon before it, that opens
// a page or a dialog.  The text is drawn in `color`, in `hoverColor` under
// the pointer (underlined when `underlineOnHover`), and the icon switches to
// `hoverIconName`.  On the accessibility bus it is a push button named by
// its text (the templates of Qt 6.4 offer no link role).
T.Button {
    id: control

    property string iconName: ""
    property string hoverIconName: iconName
    property real iconSize: 18
    property color color: Theme.secondaryText
    property color hoverColor: Theme.text
    property bool underlineOnHover: false
    property alias hoverHolder: support.hoverHolder

    readonly property bool hasIcon: iconName !== ""

    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    padding: 0
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    font.pixelSize: Theme.fontSmall
    Keys.forwardTo: support
    Accessible.name: text

    contentItem: Item {
        implicitWidth: (control.hasIcon ? control.iconSize + 10 : 0) + label.implicitWidth
        implicitHeight: Math.max(control.hasIcon ? control.iconSize : 0, label.implicitHeight)

        AppImage {
            id: icon
            objectName: control.objectName + "_icon"
            anchors.verticalCenter: parent.verticalCenter
            visible: control.hasIcon
            width: control.iconSize
            height: control.iconSize
            name: control.hovered ? control.hoverIconName : control.iconName
        }
        KitLabel {
            id: label
            objectName: control.objectName + "_label"
            anchors.left: control.hasIcon ? icon.right : parent.left
            anchors.leftMargin: control.hasIcon ? 10 : 0
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            color: control.hovered ? control.hoverColor : control.color
            font.pixelSize: control.font.pixelSize
            font.underline: control.underlineOnHover && control.hovered
            text: control.text
        }
    }

    KitControlSupport {
        id: support
        ringRadius: Theme.radiusSmall
    }
}
