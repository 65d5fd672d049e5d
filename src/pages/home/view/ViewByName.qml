import QtQuick
import QevS5Proxy

// Builds the client's view named `viewName`, or `fallback` while the client
// has no view of that name.
Loader {
    property string viewName: ""
    property Component fallback: null

    readonly property url viewSource: DialogStack.viewUrl(viewName)
    readonly property bool hasView: viewSource.toString() !== ""

    source: hasView ? viewSource : ""
    sourceComponent: hasView ? null : fallback
}
