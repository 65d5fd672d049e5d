import QtQuick
import QevS5Proxy

// The translucent veil of a full-window panel: it takes every pointer event
// over the window, so nothing below can be used, and a tap on it closes the
// small popups as a tap on empty ground does.  The panel centres its box on
// it.
Rectangle {
    objectName: "panelVeil"
    color: Theme.panelVeil

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        hoverEnabled: true
        onWheel: wheel => wheel.accepted = true
        onClicked: HomePageController.closeAllPopupView()
    }
}
