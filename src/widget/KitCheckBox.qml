import QtQuick
import QevS5Proxy

// A check box: a tick picture and its translated `text`.  Click, Space and
// Return toggle it; `toggled()` (and `activated()`) follow, with `checked`
// already the new state.  The pictures default to the list pages' tick and
// may be given per view (checkedIconName, uncheckedIconName).
KitButtonBase {
    id: control

    property string checkedIconName: Theme.dark ? "images/darktodylist_select.png" : "images/todylist_select.png"
    property string uncheckedIconName: Theme.dark ? "images/darktodylist_unselect.png" : "images/todylist_unselect.png"
    property real iconSize: 14

    checkable: true
    ringRadius: Theme.radiusSmall
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: Math.max(iconSize, implicitContentHeight) + topPadding + bottomPadding

    Accessible.role: Accessible.CheckBox
    Accessible.checkable: true
    Accessible.checked: checked

    contentItem: Row {
        spacing: 6
        AppImage {
            objectName: control.objectName + "_icon"
            anchors.verticalCenter: parent.verticalCenter
            width: control.iconSize
            height: control.iconSize
            name: control.checked ? control.checkedIconName : control.uncheckedIconName
        }
        KitLabel {
            anchors.verticalCenter: parent.verticalCenter
            visible: text !== ""
            color: Theme.text
            font.pixelSize: control.font.pixelSize
            text: control.text
        }
    }
}
