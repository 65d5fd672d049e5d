import QtQuick
import QevS5Proxy

// One panel layer of the home page: the panel view named `viewName`, built
// while `shown` holds and gone while it does not.  A modal panel (one that
// veils the window) keeps the keyboard while it shows and gives the focus
// back as it goes (KitModal); Escape closes it as its close icon does
// (HomePageController.closeTopLayer).
ViewByName {
    id: layer
    property bool shown: false
    property bool modal: true

    objectName: "layer_" + viewName
    active: shown

    KitModal {
        anchors.fill: parent
        content: layer.modal ? layer.item : null
    }
}
