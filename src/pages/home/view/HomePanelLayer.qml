import QtQuick
import QevS5Proxy

// One panel layer of the home page: built while `shown` holds, gone while
// it does not.  It shows the panel view named `viewName`, or a stand-in
// that closes through `closeRequested` until that view exists.
ViewByName {
    id: panelLayer
    property bool shown: false
    property bool veiled: true
    signal closeRequested()

    objectName: "layer_" + viewName
    active: shown
    fallback: Component {
        PlaceholderPanel {
            name: panelLayer.viewName
            veiled: panelLayer.veiled
            onCloseRequested: panelLayer.closeRequested()
        }
    }
}
