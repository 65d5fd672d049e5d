import QtQuick
import QevS5Proxy

// The registration dialog: e-mail, password and the picture captcha, "Sign
// up", the privacy policy and the way back to the login dialog.  Each
// opening shows empty fields and a new captcha.  The form is the
// controller's LoginViewModel; "Sign up" is disabled while a registration is
// under way.  Return moves from field to field, and in the code's field does
// what "Sign up" does.
AccountDialogPanel {
    id: dialog
    objectName: "registerPage"
    title: qsTr("Join QEVProxy Today")

    readonly property LoginViewModel form: HomePageController.loginViewModel

    Component.onCompleted: form.resetForm()

    Column {
        anchors.top: parent.top
        anchors.topMargin: 30
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: Theme.spacingLarge
        anchors.rightMargin: Theme.spacingLarge

        AppImage {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 50
            height: 50
            name: "images/newlogingLogo.png"
        }

        Item { width: 1; height: Theme.spacingHuge }

        KitLabel {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            font.pixelSize: Theme.fontValue
            font.bold: true
            announced: true
            text: qsTr("Join QEVProxy Today")
        }

        Item { width: 1; height: Theme.spacingMedium }

        AccountField {
            objectName: "registerEmail"
            width: parent.width
            nextField: passwordField
            placeholderText: qsTr("Email")
            text: dialog.form.registerEmailController
            inputRule: text => InputRules.refuseCjk(text)
            onEdited: text => dialog.form.registerEmailController = text
            onFocusFlagChanged: focused => HomePageController.registerEmailFocused = focused
        }

        Item { width: 1; height: Theme.spacingMedium }

        AccountField {
            id: passwordField
            objectName: "registerPassword"
            width: parent.width
            nextField: codeField
            password: true
            hidden: HomePageController.registerPasswordHidden
            placeholderText: qsTr("Minimum 6 characters")
            text: dialog.form.registerPasswordController
            inputRule: text => InputRules.refuseCjk(text)
            onEdited: text => dialog.form.registerPasswordController = text
            onFocusFlagChanged: focused => HomePageController.registerPasswordFocused = focused
            onToggleHidden: HomePageController.registerPasswordHidden = !HomePageController.registerPasswordHidden
        }

        Item { width: 1; height: Theme.spacingMedium }

        // The code, its picture and the control that fetches another.
        Row {
            width: parent.width
            spacing: Theme.spacingSmall

            AccountField {
                id: codeField
                objectName: "registerCode"
                width: 134
                submitButton: signUp
                placeholderText: qsTr("Verification Code")
                text: dialog.form.captchaController
                inputRule: text => InputRules.refuseCjk(text)
                onEdited: text => dialog.form.captchaController = text
                onFocusFlagChanged: focused => HomePageController.registerCodeFocused = focused
            }

            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: 101
                height: 35
                radius: Theme.radiusSmall
                color: Theme.field
                border.color: Theme.border

                Image {
                    objectName: "registerCaptcha"
                    anchors.fill: parent
                    fillMode: Image.PreserveAspectCrop
                    clip: true
                    cache: false
                    smooth: true
                    source: dialog.form.captchaSource
                    Accessible.role: Accessible.Graphic
                    Accessible.name: qsTr("Verification Code")
                }
            }

            KitIconButton {
                objectName: "registerNewCaptcha"
                anchors.verticalCenter: parent.verticalCenter
                padding: 3
                iconWidth: 15
                iconHeight: 15
                iconName: Theme.dark ? "images/darkpicrealod.png" : "images/picrealod.png"
                text: qsTr("Refresh")
                onClicked: dialog.form.getPicCode()
            }
        }

        Item { width: 1; height: 22 }

        KitButton {
            id: signUp
            objectName: "registerSubmit"
            width: parent.width
            height: 40
            look: KitButton.Primary
            enabled: !dialog.form.registerPending
            opacity: enabled ? 1 : 0.6
            text: qsTr("Sign up")
            onClicked: dialog.form.registerFromDialog()
        }

        Item { width: 1; height: 10 }

        // The privacy note, two blanks, and the link to the policy; the
        // words wrap over at most two lines.
        Flow {
            id: privacy
            anchors.horizontalCenter: parent.horizontalCenter
            width: 233
            spacing: 0

            readonly property string note: qsTr("Your personal data shall be processed in accordance with our ?")

            Accessible.role: Accessible.StaticText
            Accessible.name: note

            Repeater {
                model: privacy.note.split(" ")
                KitLabel {
                    color: Theme.dimText
                    font.pixelSize: Theme.fontCaption
                    elide: Text.ElideNone
                    text: modelData + " "
                }
            }
            Item { width: 4; height: 1 }
            AccountLink {
                objectName: "registerPrivacy"
                font.pixelSize: Theme.fontCaption
                text: qsTr("Privacy Policy")
                onClicked: HomePageController.jumpBrowser(HomePageController.privacyPolicyLink())
            }
        }

        Item { width: 1; height: Theme.spacingLarge }

        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            height: 24
            KitLabel {
                anchors.verticalCenter: parent.verticalCenter
                color: Theme.secondaryText
                announced: true
                text: qsTr("Already have an account? ")
            }
            AccountLink {
                objectName: "registerToLogin"
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("Log In")
                onClicked: HomePageController.registerToLogin()
            }
        }
    }
}
