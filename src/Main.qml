import QtQuick
import QtQuick.Controls
import QevS5Proxy

// The application frame: the home page, the modal dialogs over it and the
// feedback overlay above everything.  Escape closes the topmost dialog or
// popup.
ApplicationWindow {
    id: root
    objectName: "mainWindow"
    title: ""
    visible: false
    color: "transparent"
    width: 1200
    height: 720

    HomePage {
        id: homePage
        objectName: "homePage"
        anchors.fill: parent
    }

    DialogHost {
        anchors.fill: parent
    }

    FeedbackLayer {
        anchors.fill: parent
    }

    Shortcut {
        sequences: [StandardKey.Cancel]
        onActivated: HomePageController.closeTopLayer()
    }
}
