import QtQuick
import QtQuick.Templates as T
import QevS5Proxy

// A text field of several lines on a field box, scrolled when its text runs
// longer than the box.  Like KitTextField: `edited(text)` hands on each edit
// a person makes, `placeholderText` shows while it is empty (over up to three
// lines), and `label` (or else the placeholder) names it on the
// accessibility bus.  Tab and Shift+Tab move the focus on, as in every
// other control, instead of writing a tab.
FocusScope {
    id: area

    property alias text: edit.text
    property alias placeholderText: placeholder.text
    property string label: ""
    property alias font: edit.font
    property real horizontalPadding: Theme.spacingLarge
    property real verticalPadding: 10

    signal edited(string text)

    implicitWidth: 200
    implicitHeight: 108
    activeFocusOnTab: true

    Rectangle {
        id: box
        anchors.fill: parent
        radius: Theme.radius
        color: Theme.field
        border.color: edit.activeFocus ? Theme.primary : Theme.border

        KitFocusRing {
            control: area
            controlRadius: Theme.radius
            shown: edit.activeFocus && (edit.focusReason === Qt.TabFocusReason
                                        || edit.focusReason === Qt.BacktabFocusReason
                                        || edit.focusReason === Qt.ShortcutFocusReason)
        }
    }

    Flickable {
        id: flick
        anchors.fill: parent
        anchors.leftMargin: area.horizontalPadding
        anchors.rightMargin: area.horizontalPadding
        anchors.topMargin: area.verticalPadding
        anchors.bottomMargin: area.verticalPadding
        clip: true
        contentWidth: width
        contentHeight: edit.height
        boundsBehavior: Flickable.StopAtBounds

        T.TextArea {
            id: edit
            width: flick.width
            // The whole box takes a click into the text.
            height: Math.max(implicitHeight, flick.height)
            padding: 0
            focus: true
            wrapMode: TextEdit.Wrap
            textFormat: TextEdit.PlainText
            selectByMouse: true
            color: Theme.text
            selectionColor: Theme.primary
            selectedTextColor: Theme.textOnPrimary
            font.pixelSize: Theme.fontSmall
            // Its name on the accessibility bus (see TextFieldAccessible).
            readonly property string accessibleName: area.label !== "" ? area.label : area.placeholderText
            Accessible.role: Accessible.EditableText
            Accessible.name: accessibleName
            Accessible.multiLine: true

            // Keeps the line being written in sight.
            onCursorRectangleChanged: {
                if (cursorRectangle.y < flick.contentY)
                    flick.contentY = cursorRectangle.y
                else if (cursorRectangle.y + cursorRectangle.height > flick.contentY + flick.height)
                    flick.contentY = cursorRectangle.y + cursorRectangle.height - flick.height
            }
            // A person types only into the field that has the focus.
            onTextChanged: {
                if (activeFocus)
                    area.edited(text)
            }
            Keys.onTabPressed: event => {
                const next = edit.nextItemInFocusChain(true)
                if (next)
                    next.forceActiveFocus(Qt.TabFocusReason)
            }
            Keys.onBacktabPressed: event => {
                const previous = area.nextItemInFocusChain(false)
                if (previous)
                    previous.forceActiveFocus(Qt.BacktabFocusReason)
            }
        }
    }

    KitLabel {
        id: placeholder
        anchors.fill: flick
        visible: edit.text === "" && edit.preeditText === ""
        verticalAlignment: Text.AlignTop
        wrapMode: Text.WordWrap
        maximumLineCount: 3
        color: Theme.dimText
        font.pixelSize: edit.font.pixelSize
    }
}
