import QtQuick
import QevS5Proxy

// One panel layer of the home page: the panel view named `viewName`, built
// while `shown` holds and gone while it does not.
ViewByName {
    property bool shown: false

    objectName: "layer_" + viewName
    active: shown
}
