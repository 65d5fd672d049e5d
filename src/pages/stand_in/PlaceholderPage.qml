import QtQuick
import QevS5Proxy

// Stands in for a page of the rotating page's frame whose view the client
// does not have yet: an empty page with the page's name.
Item {
    id: page
    property string name: ""

    objectName: "namedPage_" + name
    implicitHeight: 40

    KitLabel {
        anchors.centerIn: parent
        announced: true
        color: Theme.dimText
        font.pixelSize: Theme.fontLarge
        text: page.name
    }
}
