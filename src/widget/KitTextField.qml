import QtQuick
import QtQuick.Templates as T
import QevS5Proxy

// A one-line text field on a field box.  `inputRule` (a function from the
// text after an edit to the text to show, e.g. InputRules.digitsOnly) runs
// on every edit a person makes; `edited(text)` then hands on the text the
// field shows, for the view to write into its holder.  Texts the program
// writes (`text: holder`) are shown as they are, and a `text: holder`
// binding stays in force after the rule rewrote an edit.  `placeholderText` shows
// while the field is empty; `label` (or else the placeholder) names it on
// the accessibility bus (`accessibleName`), which reads the text as the field
// shows it: dots in password mode (see TextFieldAccessible).  Return (or
// Enter) moves the focus to `nextField`, or else presses `submitButton` (a
// KitButton; nothing while it is disabled), as a form's fields do.
T.TextField {
    id: field

    property var inputRule: null
    property string label: ""
    property Item nextField: null
    property Item submitButton: null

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

    readonly property string accessibleName: label !== "" ? label : placeholderText

    Accessible.role: Accessible.EditableText
    Accessible.name: accessibleName

    onAccepted: {
        if (nextField)
            nextField.forceActiveFocus(Qt.TabFocusReason)
        else if (submitButton)
            submitButton.activate()
    }

    onTextEdited: {
        if (own.rewriting)
            return
        if (inputRule) {
            const ruled = inputRule(text)
            if (ruled !== text)
                own.rewrite(ruled)
        }
        edited(text)
    }

    QtObject {
        id: own

        // While the field rewrites its own text under its rule.
        property bool rewriting: false

        // Shows `ruled` in place of what was typed, the cursor where the
        // typing left it.  The field edits its text as typing does:
        // assigning `text` would end an owner's `text: holder` binding, and
        // the field would no longer follow its holder.
        function rewrite(ruled) {
            const cursor = Math.max(0, Math.min(ruled.length,
                                                field.cursorPosition - (field.text.length - ruled.length)))
            rewriting = true
            field.remove(0, field.length)
            field.insert(0, ruled)
            rewriting = false
            field.cursorPosition = cursor
        }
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
