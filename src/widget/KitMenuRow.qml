import QtQuick
import QtQuick.Templates as T
import QevS5Proxy

// One entry of a menu: its `text` (centred or at the left), highlighted
// under the pointer, with an arrow at the right end when `leadsOn` (an entry
// that opens another menu).  A `dimmed` entry is drawn fainter and can still
// be chosen.  Up and Down move to the entry above and below.  A view may
// give it its own contentItem (a row of several texts) and keeps the
// highlight.  On the accessibility bus it is a menu item.
T.MenuItem {
    id: control

    property int alignment: Text.AlignHCenter
    property bool leadsOn: false
    property bool dimmed: false
    property alias hoverHolder: support.hoverHolder
    readonly property bool isMenuRow: true

    // The entry above or below in the same menu, when there is one.
    function step(forward) {
        const next = nextItemInFocusChain(forward)
        if (next && next.isMenuRow === true && next.parent === control.parent)
            next.forceActiveFocus(forward ? Qt.TabFocusReason : Qt.BacktabFocusReason)
    }

    highlighted: hovered
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    implicitHeight: Theme.menuEntryHeight
    padding: 0
    leftPadding: alignment === Text.AlignHCenter ? 6 : 16
    rightPadding: alignment === Text.AlignHCenter ? 6 : (leadsOn ? 40 : 16)
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    font.pixelSize: Theme.fontBody
    Keys.forwardTo: support
    Accessible.name: text
    Keys.onDownPressed: step(true)
    Keys.onUpPressed: step(false)

    contentItem: KitLabel {
        objectName: control.objectName + "_text"
        horizontalAlignment: control.alignment
        color: control.highlighted ? Theme.primary : control.dimmed ? Theme.secondaryText : Theme.text
        font.pixelSize: control.font.pixelSize
        text: control.text
    }

    background: Rectangle {
        radius: Theme.radiusSmall
        color: control.highlighted ? Theme.menuHover : "transparent"

        AppImage {
            objectName: control.objectName + "_arrow"
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            visible: control.leadsOn
            width: 5
            height: 10
            name: Theme.dark ? "images/darkhomevit.png" : "images/homevit.png"
        }
    }

    KitControlSupport {
        id: support
        ringRadius: Theme.radiusSmall
    }
}
