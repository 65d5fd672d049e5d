import QtQuick
import QtQuick.Templates as T
import QevS5Proxy

// A check box: a tick picture and its translated `text`.  A click, Space and
// Return toggle it; `toggled()` and `clicked()` follow, with `checked`
// already the new state.  The pictures default to the list pages' tick and
// may be given per view (checkedIconName, uncheckedIconName).
T.CheckBox {
    id: control

    property string checkedIconName: Theme.dark ? "images/darktodylist_select.png" : "images/todylist_select.png"
    property string uncheckedIconName: Theme.dark ? "images/darktodylist_unselect.png" : "images/todylist_unselect.png"
    property real iconSize: 14
    property alias hoverHolder: support.hoverHolder

    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    padding: 0
    spacing: 6
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: Math.max(iconSize, implicitContentHeight) + topPadding + bottomPadding
    font.pixelSize: Theme.fontSmall
    Keys.forwardTo: support
    Accessible.name: text

    indicator: null
    contentItem: Row {
        spacing: control.spacing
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

    KitControlSupport {
        id: support
        ringRadius: Theme.radiusSmall
    }
}
