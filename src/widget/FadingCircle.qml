import QtQuick
import QevS5Proxy

// A ring of twelve dots whose brightness runs round the circle.
Item {
    id: indicator
    property int size: 45
    property color color: Theme.textOnPrimary
    property bool running: true
    property int phase: 0

    width: size
    height: size

    Timer {
        interval: 80
        repeat: true
        running: indicator.running && indicator.visible
        onTriggered: indicator.phase = (indicator.phase + 1) % 12
    }

    Repeater {
        model: 12
        Rectangle {
            readonly property real angle: index * Math.PI / 6
            width: indicator.size / 8
            height: width
            radius: width / 2
            color: indicator.color
            x: indicator.size / 2 + Math.sin(angle) * (indicator.size / 2 - width) - width / 2
            y: indicator.size / 2 - Math.cos(angle) * (indicator.size / 2 - width) - height / 2
            opacity: 1.0 - ((indicator.phase - index + 12) % 12) / 12.0
        }
    }
}
