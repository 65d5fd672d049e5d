import QtQuick
import QevS5Proxy

// A pointer area that keeps one hover flag of the controller, named by
// `flag`: true while the pointer is over it, false when it leaves.  A popup
// that closes under the pointer clears its flags itself (HomePage).
MouseArea {
    id: area
    property string flag: ""

    hoverEnabled: true
    cursorShape: Qt.PointingHandCursor

    Binding {
        target: HomePageController
        property: area.flag
        value: area.containsMouse
        restoreMode: Binding.RestoreNone
    }
}
