import QtQuick
import QevS5Proxy

// The box of a small menu: rounded, dark in the dark theme and white in the
// light one, with a soft shadow.  A tap on its empty part is taken by no
// entry and closes the popups, as a tap on empty ground does.  On the
// accessibility bus it is a menu named `title`.
Rectangle {
    id: box
    default property alias content: inner.data
    property string title: ""

    radius: Theme.radius
    color: Theme.menu
    border.color: Theme.border

    Accessible.role: Accessible.PopupMenu
    Accessible.name: title

    Rectangle {
        z: -1
        anchors.fill: parent
        anchors.margins: -1
        anchors.topMargin: 1
        anchors.bottomMargin: -4
        radius: box.radius + 2
        color: Theme.shadow
        opacity: 0.6
    }

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        onClicked: HomePageController.closeAllPopupView()
    }

    Item {
        id: inner
        anchors.fill: parent
    }
}
