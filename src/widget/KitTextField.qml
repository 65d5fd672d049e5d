import QtQuick
import QtQuick.Templates as T
import QevS5Proxy

// A one-line text field on a field box.  `inputRule` (a function from the
// text after an edit to the text to show, e.g. InputRules.digitsOnly) runs
// on every edit a person makes; `edited(text)` then hands on the text the
// field shows, for the view to write into its holder.  Texts the program
// writes (`text: holder`) are shown as they are.  `placeholderText` shows
// while the field is empty; `label` (or else the placeholder) names it on
// the accessibility bus.
T.TextField {
    id: field

    property var inputRule: null
    property string label: ""

    signal edited(string text)

    implicitWidth: 200
    implicitHeight: 36
    leftPadding: Theme.spacingMedium
    rightPadding: Theme.spacingMedium
    verticalAlignment: TextInput.AlignVCenter
    selectByMouse: true
    color: Theme.text
    selectionColor: Theme.primary
    selectedTextColor: Theme.textOnPrimary
    placeholderTextColor: Theme.dimText
    font.pixelSize: Theme.fontSmall

    Accessible.role: Accessible.EditableText
    Accessible.name: label !== "" ? label : placeholderText

    onTextEdited: {
        if (inputRule) {
            const ruled = inputRule(text)
            if (ruled !== text)
                text = ruled
        }
        edited(text)
    }

    background: Rectangle {
        radius: Theme.radius
        color: Theme.field
        border.color: field.activeFocus ? Theme.primary : Theme.border

        KitLabel {
            anchors.fill: parent
            anchors.leftMargin: field.leftPadding
            anchors.rightMargin: field.rightPadding
            visible: field.text === "" && field.preeditText === ""
            color: field.placeholderTextColor
            font.pixelSize: field.font.pixelSize
            text: field.placeholderText
        }

        KitFocusRing {
            control: field
            controlRadius: Theme.radius
            shown: field.activeFocus && (field.focusReason === Qt.TabFocusReason
                                         || field.focusReason === Qt.BacktabFocusReason
                                         || field.focusReason === Qt.ShortcutFocusReason)
        }
    }
}
