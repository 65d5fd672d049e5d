import QtQuick
import QevS5Proxy

// The login dialog: e-mail and password, "Log In", the login through the
// service's web site in the browser ("Google Login"), and the way to the
// registration dialog.  The fields' texts, focus flags and the password's
// visibility are the controller's; "Log In" is disabled while a login is
// under way.  Return in the e-mail field moves to the password field, and
// Return there does what "Log In" does.
AccountDialogPanel {
    id: dialog
    objectName: "loginPage"
    title: qsTr("Sign in to your account")

    readonly property real columnWidth: 268

    Column {
        anchors.top: parent.top
        anchors.topMargin: 30
        anchors.horizontalCenter: parent.horizontalCenter
        width: dialog.columnWidth

        AppImage {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 50
            height: 50
            name: "images/newlogingLogo.png"
        }

        Item { width: 1; height: Theme.spacingLarge }

        KitLabel {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            font.pixelSize: Theme.fontValue
            font.bold: true
            announced: true
            text: qsTr("Sign in to your account")
        }

        Item { width: 1; height: 20 }

        AccountField {
            objectName: "loginEmail"
            width: parent.width
            nextField: passwordField
            placeholderText: qsTr("Enter e-mail")
            text: HomePageController.emailController
            inputRule: text => InputRules.refuseCjk(text)
            onEdited: text => HomePageController.emailController = text
            onFocusFlagChanged: focused => HomePageController.loginEmailFocused = focused
        }

        Item { width: 1; height: Theme.spacingMedium }

        AccountField {
            id: passwordField
            objectName: "loginPassword"
            width: parent.width
            submitButton: logIn
            password: true
            hidden: HomePageController.loginPasswordHidden
            placeholderText: qsTr("Enter password")
            text: HomePageController.passwordController
            inputRule: text => InputRules.refuseCjk(text)
            onEdited: text => HomePageController.passwordController = text
            onFocusFlagChanged: focused => HomePageController.loginPasswordFocused = focused
            onToggleHidden: HomePageController.loginPasswordHidden = !HomePageController.loginPasswordHidden
        }

        Item { width: 1; height: 20 }

        KitButton {
            id: logIn
            objectName: "loginSubmit"
            width: parent.width
            height: 36
            look: KitButton.Primary
            enabled: !HomePageController.loginPending
            opacity: enabled ? 1 : 0.6
            text: qsTr("Log In")
            onClicked: HomePageController.loginFromDialog()
        }

        Item { width: 1; height: Theme.spacingMedium }

        // "or" between two thin lines.
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: Theme.spacingSmall
            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: 100
                height: 1
                color: Theme.border
            }
            KitLabel {
                color: Theme.dimText
                text: "or"
            }
            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: 100
                height: 1
                color: Theme.border
            }
        }

        Item { width: 1; height: Theme.spacingMedium }

        KitButton {
            id: browserLogin
            objectName: "loginBrowser"
            width: parent.width
            height: 36
            text: qsTr("Google Login")
            onClicked: HomePageController.startBrowserLogin()

            contentItem: Item {
                Row {
                    anchors.centerIn: parent
                    spacing: Theme.spacingSmall
                    AppImage {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 16
                        height: 16
                        name: "images/google.png"
                    }
                    KitLabel {
                        anchors.verticalCenter: parent.verticalCenter
                        font: browserLogin.font
                        color: browserLogin.hovered ? Theme.primary : Theme.text
                        text: browserLogin.text
                    }
                }
            }
            background: Rectangle {
                radius: Theme.radius
                color: Theme.field
                border.color: browserLogin.hovered ? Theme.primary : Theme.border
            }
        }

        Item { width: 1; height: 20 }

        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: Theme.spacingTiny
            KitLabel {
                anchors.verticalCenter: parent.verticalCenter
                color: Theme.secondaryText
                announced: true
                text: qsTr("Don't have an account?")
            }
            AccountLink {
                objectName: "loginToRegister"
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("Register")
                onClicked: HomePageController.loginToRegister()
            }
        }
    }
}
