import QtQuick
import QevS5Proxy

// A one-line field of an account dialog, 36 high, that mirrors its focus
// into a focus holder (`focusChanged(bool)`) and hands each edit a person
// makes to `edited(text)`.  With `password` the text shows as dots while
// `hidden`, and an eye control at its right end toggles that
// (`toggleHidden()`).  Return moves on to `nextField` or presses
// `submitButton` (KitTextField).
KitTextField {
    id: field

    property bool password: false
    property bool hidden: true

    signal focusFlagChanged(bool focused)
    signal toggleHidden()

    implicitHeight: 36
    rightPadding: password ? Theme.spacingMedium + 12 + Theme.spacingMedium : Theme.spacingMedium
    echoMode: password && hidden ? TextInput.Password : TextInput.Normal
    passwordCharacter: "•"

    onActiveFocusChanged: focusFlagChanged(activeFocus)

    KitIconButton {
        objectName: field.objectName + "_eye"
        visible: field.password
        enabled: field.password
        anchors.right: parent.right
        anchors.rightMargin: Theme.spacingMedium - padding
        anchors.verticalCenter: parent.verticalCenter
        padding: 3
        iconWidth: 12
        iconHeight: 14
        iconName: (Theme.dark ? "images/dark" : "images/") + (field.hidden ? "hide_password.png" : "show_password.png")
        text: field.hidden ? qsTr("Show password") : qsTr("Hide password")
        onClicked: field.toggleHidden()
    }
}
