import QtQuick
import QevS5Proxy

// A line of text that may grow (a translation, a balance, an e-mail
// address, a text from the service): plain text on one line, cut with an
// ellipsis where its box ends, and the whole text as a tool tip while the
// pointer rests on a cut one.  Its width comes from the layout it sits in.
// With a wrapMode it runs over as many lines as it needs.
//
// `announced` makes it a static text on the accessibility bus, for texts
// that stand alone; a label inside a kit control is left out, the control
// carries the name.
Text {
    id: label
    property bool announced: false

    textFormat: Text.PlainText
    elide: Text.ElideRight
    maximumLineCount: wrapMode === Text.NoWrap ? 1 : undefined
    verticalAlignment: Text.AlignVCenter
    color: Theme.text
    font.pixelSize: Theme.fontSmall

    Accessible.role: Accessible.StaticText
    Accessible.name: text
    Accessible.ignored: !announced

    HoverHandler {
        id: pointer
        enabled: label.truncated
    }

    // Built only while it shows, so that long lists of labels stay light.
    Loader {
        active: label.truncated && pointer.hovered
        sourceComponent: KitToolTip {
            parent: label
            visible: true
            text: label.text
        }
    }
}
