import QtQuick
import QtQuick.Controls
import QevS5Proxy

// The application frame: the home page, the modal dialogs over it and the
// feedback overlay above everything.  Escape closes the topmost dialog or
// popup.  The window bears the product's name, untranslated, as window
// lists, the task bar and screen readers show it.
ApplicationWindow {
    id: root
    objectName: "mainWindow"
    title: "QEV S5 Proxy"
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
