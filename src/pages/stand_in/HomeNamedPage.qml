import QtQuick
import QevS5Proxy

// Stands in for a page of the page area whose view the client does not have
// yet: the page frame with the top bar at its top and the page's name.
Rectangle {
    id: page
    property string name: ""

    objectName: "namedPage_" + name
    radius: Theme.radius
    color: Theme.pageBackground

    QevPorxyMianTopView {
        id: topBar
        anchors.top: parent.top
        anchors.topMargin: 10
        anchors.left: parent.left
        anchors.right: parent.right
    }

    KitLabel {
        anchors.centerIn: parent
        anchors.verticalCenterOffset: (topBar.height + 10) / 2
        announced: true
        color: Theme.dimText
        font.pixelSize: Theme.fontLarge
        text: page.name
    }
}
