import QtQuick
import QevS5Proxy

// A button that shows only a picture.  Its accessible name is its `text`,
// which the view takes from the translation tables (qsTr), since nothing on
// screen names it.  `padding` widens the area that takes the pointer around
// the picture.
KitButtonBase {
    id: control

    // Picture names as the views name them ("images/light.png").
    property string iconName: ""
    property string hoverIconName: iconName
    property real iconWidth: 20
    property real iconHeight: 20

    ringRadius: Theme.radiusSmall
    implicitWidth: iconWidth + leftPadding + rightPadding
    implicitHeight: iconHeight + topPadding + bottomPadding

    contentItem: Item {
        AppImage {
            objectName: control.objectName + "_icon"
            anchors.centerIn: parent
            width: control.iconWidth
            height: control.iconHeight
            name: control.hovered ? control.hoverIconName : control.iconName
        }
    }
}
