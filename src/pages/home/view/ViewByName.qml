import QtQuick
import QevS5Proxy

// Builds the client's view named `viewName`, one of the names the window
// opens views by (DialogStack.viewNames).  A name it does not know, or one no
// file defines, is an error on the console and builds nothing.  A view that
// asks to be closed (`closeRequested`, as the stand-ins do) hands that on.
Loader {
    id: loader
    property string viewName: ""
    signal closeRequested()

    readonly property url viewSource: DialogStack.isKnownView(viewName) ? DialogStack.viewUrl(viewName) : ""

    source: viewSource

    Component.onCompleted: {
        if (viewSource.toString() === "")
            console.error("no view named " + viewName)
    }

    Connections {
        target: loader.item
        ignoreUnknownSignals: true
        function onCloseRequested() { loader.closeRequested() }
    }
}
