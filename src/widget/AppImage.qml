import QtQuick
import QevS5Proxy

// One of the client's own pictures, named as the views name it
// ("images/home_expand.png"): the folder and the extension are dropped and
// the drawing of that name under assets/images/ is shown.  The drawings are
// SVG, so they are rasterised at the item's size and stay sharp.  Views pick
// the dark-theme name themselves.
Image {
    id: picture

    property string name: ""

    readonly property string baseName: {
        const file = name.slice(name.lastIndexOf("/") + 1)
        const dot = file.lastIndexOf(".")
        return dot > 0 ? file.slice(0, dot) : file
    }

    source: baseName.length > 0 ? "qrc:/qt/qml/QevS5Proxy/assets/images/" + baseName + ".svg" : ""
    sourceSize: Qt.size(Math.ceil(width), Math.ceil(height))
    fillMode: Image.PreserveAspectFit
    smooth: true
}
