import QtQuick
import QtQuick.Templates as T
import QevS5Proxy

// A button that shows only a picture.  Its accessible name is its `text`,
// which the view takes from the translation tables (qsTr), since nothing on
// screen names it.  `padding` widens the area that takes the pointer around
// the picture.  A view may give it its own contentItem (pictures stacked).
T.Button {
    id: control

    // Picture names as the views name them ("images/light.png").
    property string iconName: ""
    property string hoverIconName: iconName
    property real iconWidth: 20
    property real iconHeight: 20
    property alias hoverHolder: support.hoverHolder

    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    padding: 0
    implicitWidth: iconWidth + leftPadding + rightPadding
    implicitHeight: iconHeight + topPadding + bottomPadding
    Keys.forwardTo: support
    Accessible.name: text

    contentItem: Item {
        AppImage {
            objectName: control.objectName + "_icon"
            anchors.centerIn: parent
            width: control.iconWidth
            height: control.iconHeight
            name: control.hovered ? control.hoverIconName : control.iconName
        }
    }

    KitControlSupport {
        id: support
        ringRadius: Theme.radiusSmall
    }
}
