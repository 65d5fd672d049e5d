import QtQuick
import QevS5Proxy

// The personal centre under the top bar's user button: the account's name
// and e-mail with a copy control, the rows "Redeem Cdkey", "Referral",
// "Partner" and "Language", and "Log Out".
MenuBox {
    id: centre
    objectName: "personalCenter"
    width: 200
    height: content.height

    ThemePalette { id: theme }

    readonly property var account: HomePageController.isLogin ? HomePageController.loginModel.info : undefined

    function accountText(field) {
        if (!HomePageController.isLogin)
            return "--"
        return centre.account !== undefined ? centre.account[field] : ""
    }

    // Signs out: the centre and the language menu close first, then the
    // controller's logout runs.  The logout itself (service, stored login,
    // ports, proxy core) belongs to the account session, which the
    // controller does not offer yet: until it does, only the popups close.
    function logOut() {
        HomePageController.showPersonalCenter = false
        HomePageController.showLanguageMenu = false
        HomePageController.logout()
    }

    // One row: an icon in a 20 wide slot and its label, both brighter while
    // the pointer is over it.  Entering a row opens the language menu only
    // for the "Language" row and closes it for every other.
    component CentreRow: Item {
        id: row
        property string flag: ""
        property string label: ""
        property string icon: ""
        property string darkIcon: ""
        property string hoverIcon: ""
        property size iconSize: Qt.size(20, 20)
        property bool opensLanguageMenu: false
        // The "Referral" row's badge, the "Language" row's arrow.
        property string badge: ""
        property bool arrow: false
        readonly property bool hovered: HomePageController[flag]
        signal activated()

        x: 16
        width: parent.width - 32
        height: 20

        ThemePalette { id: theme }

        Item {
            id: iconSlot
            width: 20
            height: 20
            anchors.verticalCenter: parent.verticalCenter
            AppImage {
                objectName: row.objectName + "_icon"
                anchors.centerIn: parent
                width: row.iconSize.width
                height: row.iconSize.height
                name: row.hovered ? row.hoverIcon : theme.dark ? row.darkIcon : row.icon
            }
        }
        Text {
            id: rowLabel
            anchors.left: iconSlot.right
            anchors.leftMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            color: row.hovered ? theme.text : theme.secondaryText
            font.pixelSize: 12
            text: row.label
        }
        Rectangle {
            anchors.left: rowLabel.right
            anchors.leftMargin: 6
            anchors.verticalCenter: parent.verticalCenter
            visible: row.badge !== ""
            width: badgeText.implicitWidth + 8
            height: 16
            radius: 3
            color: theme.dark ? "#3dff3b30" : "#ffecec"
            Text {
                id: badgeText
                anchors.centerIn: parent
                color: "#ff3b30"
                font.pixelSize: 10
                textFormat: Text.PlainText
                text: row.badge
            }
        }
        AppImage {
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            visible: row.arrow
            width: 3
            height: 6
            name: theme.dark ? "images/darkhomevit.png" : "images/homevit.png"
        }
        HoverFlagArea {
            anchors.fill: parent
            flag: row.flag
            onEntered: HomePageController.showLanguageMenu = row.opensLanguageMenu
            onClicked: row.activated()
        }
    }

    Column {
        id: content
        width: centre.width

        Item {
            objectName: "personalHeader"
            width: parent.width
            height: 72

            Row {
                x: 16
                y: 14
                spacing: 8
                AppImage {
                    width: 24
                    height: 24
                    name: "images/head_image.png"
                }
                Text {
                    objectName: "personalName"
                    anchors.verticalCenter: parent.verticalCenter
                    width: centre.width - 32 - 32
                    elide: Text.ElideRight
                    color: theme.text
                    font.pixelSize: 12
                    font.weight: Font.Medium
                    textFormat: Text.PlainText
                    text: centre.accountText("username")
                }
            }

            Text {
                id: emailLabel
                x: 16
                y: 46
                color: theme.dimText
                font.pixelSize: 12
                text: qsTr("Email:")
            }
            Text {
                objectName: "personalEmail"
                anchors.left: emailLabel.right
                anchors.leftMargin: 4
                anchors.right: copyIcon.left
                anchors.rightMargin: 6
                anchors.baseline: emailLabel.baseline
                elide: Text.ElideRight
                color: theme.secondaryText
                font.pixelSize: 12
                textFormat: Text.PlainText
                text: centre.accountText("email")
            }
            AppImage {
                id: copyIcon
                objectName: "personalCopyEmail"
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: emailLabel.verticalCenter
                width: 11
                height: 11
                name: theme.dark ? "images/darkhomeemil.png" : "images/homeemil.png"
                MouseArea {
                    anchors.fill: parent
                    anchors.margins: -5
                    cursorShape: Qt.PointingHandCursor
                    onClicked: HomePageController.copyAccountEmail()
                }
            }
        }

        Rectangle {
            x: 16
            width: parent.width - 32
            height: 1
            color: theme.divider
        }

        Column {
            width: parent.width
            topPadding: 14
            bottomPadding: 14
            spacing: 14

            CentreRow {
                objectName: "personalRedeem"
                flag: "redeemItemHover"
                label: qsTr("Redeem Cdkey")
                icon: "images/CDK.png"
                darkIcon: "images/darkCDK.png"
                hoverIcon: "images/Cdkhover.png"
                onActivated: {
                    HomePageController.showCdkViewAlert()
                    HomePageController.showPersonalCenter = false
                }
            }
            CentreRow {
                objectName: "personalReferral"
                flag: "referralItemHover"
                label: qsTr("Referral")
                icon: "images/homeDis.png"
                darkIcon: "images/darkdishover.png"
                hoverIcon: "images/Dishover.png"
                iconSize: Qt.size(15, 13)
                badge: "10% Commission"
                onActivated: HomePageController.jumpBrowser(HomePageController.referralLink())
            }
            CentreRow {
                objectName: "personalPartner"
                flag: "partnerItemHover"
                label: qsTr("Partner")
                icon: "images/homeLike.png"
                darkIcon: "images/darkhomeLike.png"
                hoverIcon: "images/Likehover.png"
                iconSize: Qt.size(14, 14)
                onActivated: HomePageController.showPartners = true
            }
            CentreRow {
                objectName: "personalLanguage"
                flag: "languageItemHover"
                label: qsTr("Language")
                icon: "images/homeLung.png"
                darkIcon: "images/darkhomeLung.png"
                hoverIcon: "images/langhover.png"
                iconSize: Qt.size(14, 14)
                opensLanguageMenu: true
                arrow: true
            }
        }

        Rectangle {
            x: 16
            width: parent.width - 32
            height: 1
            color: theme.divider
        }

        Item {
            objectName: "personalLogOut"
            width: parent.width
            height: 42
            Text {
                anchors.centerIn: parent
                color: HomePageController.logOutItemHover ? theme.primary : theme.text
                font.pixelSize: 12
                text: qsTr("Log Out")
            }
            HoverFlagArea {
                anchors.fill: parent
                flag: "logOutItemHover"
                onEntered: HomePageController.showLanguageMenu = false
                onClicked: centre.logOut()
            }
        }
    }
}
