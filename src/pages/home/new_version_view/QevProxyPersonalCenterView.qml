import QtQuick
import QevS5Proxy

// The personal centre under the top bar's user button: the account's name
// and e-mail with a copy control, the rows "Redeem Cdkey", "Referral",
// "Partner" and "Language", and "Log Out".
MenuBox {
    id: centre
    objectName: "personalCenter"
    title: qsTr("Personal Center")
    width: 200
    height: content.height

    readonly property var account: HomePageController.isLogin ? HomePageController.loginModel.info : undefined

    function accountText(field) {
        if (!HomePageController.isLogin)
            return "--"
        return centre.account !== undefined ? centre.account[field] : ""
    }

    // Signs out: the centre and the language menu close first, then the
    // controller's logout runs.
    function logOut() {
        HomePageController.showPersonalCenter = false
        HomePageController.showLanguageMenu = false
        HomePageController.logout()
    }

    // One row: an icon in a 20 wide slot and its label, both brighter while
    // its hover holder (`lit`) is set.  The pointer entering a row opens the
    // language menu for the "Language" row and closes it for every other.
    component CentreRow: KitMenuRow {
        id: row
        property bool lit: hovered
        property string lightIcon: ""
        property string darkIcon: ""
        property string hoverIcon: ""
        property size iconSize: Qt.size(20, 20)
        property bool opensLanguageMenu: false
        // The "Referral" row's badge, the "Language" row's arrow.
        property string badge: ""
        property bool showArrow: false

        x: 16
        width: parent.width - 32
        height: 20
        leftPadding: 0
        rightPadding: 0
        font.pixelSize: Theme.fontSmall
        Accessible.description: badge
        onHoveredChanged: {
            if (hovered)
                HomePageController.showLanguageMenu = row.opensLanguageMenu
        }

        contentItem: Item {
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
                    name: row.lit ? row.hoverIcon : Theme.dark ? row.darkIcon : row.lightIcon
                }
            }
            KitLabel {
                id: rowLabel
                anchors.left: iconSlot.right
                anchors.leftMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                // The badge may reach into the panel's margin.
                width: Math.min(implicitWidth, parent.width - 30 - (rowArrow.visible ? 9 : 0))
                color: row.lit ? Theme.text : Theme.secondaryText
                font.pixelSize: row.font.pixelSize
                text: row.text
            }
            Rectangle {
                id: badgeBox
                anchors.left: rowLabel.right
                anchors.leftMargin: 6
                anchors.verticalCenter: parent.verticalCenter
                visible: row.badge !== ""
                width: badgeText.implicitWidth + 8
                height: 16
                radius: 3
                color: Theme.badgeBackground
                KitLabel {
                    id: badgeText
                    anchors.centerIn: parent
                    color: Theme.badgeText
                    font.pixelSize: Theme.fontCaption
                    text: row.badge
                }
            }
            AppImage {
                id: rowArrow
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                visible: row.showArrow
                width: 3
                height: 6
                name: Theme.dark ? "images/darkhomevit.png" : "images/homevit.png"
            }
        }
        background: null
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
                KitLabel {
                    objectName: "personalName"
                    anchors.verticalCenter: parent.verticalCenter
                    width: centre.width - 32 - 32
                    announced: true
                    color: Theme.text
                    font.pixelSize: Theme.fontSmall
                    font.weight: Font.Medium
                    text: centre.accountText("username")
                }
            }

            KitLabel {
                id: emailLabel
                x: 16
                y: 46
                color: Theme.dimText
                font.pixelSize: Theme.fontSmall
                text: qsTr("Email:")
            }
            KitLabel {
                objectName: "personalEmail"
                anchors.left: emailLabel.right
                anchors.leftMargin: 4
                anchors.right: copyButton.left
                anchors.rightMargin: 1
                anchors.baseline: emailLabel.baseline
                announced: true
                color: Theme.secondaryText
                font.pixelSize: Theme.fontSmall
                text: centre.accountText("email")
                Accessible.name: emailLabel.text + " " + text
            }
            KitIconButton {
                id: copyButton
                objectName: "personalCopyEmail"
                anchors.right: parent.right
                anchors.rightMargin: 11
                anchors.verticalCenter: emailLabel.verticalCenter
                padding: 5
                iconWidth: 11
                iconHeight: 11
                iconName: Theme.dark ? "images/darkhomeemil.png" : "images/homeemil.png"
                text: qsTr("Copy")
                onClicked: HomePageController.copyAccountEmail()
            }
        }

        Rectangle {
            x: 16
            width: parent.width - 32
            height: 1
            color: Theme.divider
        }

        Column {
            width: parent.width
            topPadding: 14
            bottomPadding: 14
            spacing: 14

            CentreRow {
                objectName: "personalRedeem"
                lit: HomePageController.redeemItemHover
                hoverHolder: Hover.RedeemItem
                text: qsTr("Redeem Cdkey")
                lightIcon: "images/CDK.png"
                darkIcon: "images/darkCDK.png"
                hoverIcon: "images/Cdkhover.png"
                onClicked: {
                    HomePageController.showCdkViewAlert()
                    HomePageController.showPersonalCenter = false
                }
            }
            CentreRow {
                objectName: "personalReferral"
                lit: HomePageController.referralItemHover
                hoverHolder: Hover.ReferralItem
                text: qsTr("Referral")
                lightIcon: "images/homeDis.png"
                darkIcon: "images/darkdishover.png"
                hoverIcon: "images/Dishover.png"
                iconSize: Qt.size(15, 13)
                badge: "10% Commission"
                onClicked: HomePageController.jumpBrowser(HomePageController.referralLink())
            }
            CentreRow {
                objectName: "personalPartner"
                lit: HomePageController.partnerItemHover
                hoverHolder: Hover.PartnerItem
                text: qsTr("Partner")
                lightIcon: "images/homeLike.png"
                darkIcon: "images/darkhomeLike.png"
                hoverIcon: "images/Likehover.png"
                iconSize: Qt.size(14, 14)
                onClicked: HomePageController.showPartners = true
            }
            CentreRow {
                id: languageRow
                objectName: "personalLanguage"
                lit: HomePageController.languageItemHover
                hoverHolder: Hover.LanguageItem
                text: qsTr("Language")
                lightIcon: "images/homeLung.png"
                darkIcon: "images/darkhomeLung.png"
                hoverIcon: "images/langhover.png"
                iconSize: Qt.size(14, 14)
                opensLanguageMenu: true
                showArrow: true
                Component.onCompleted: MenuOpeners.languageMenu = languageRow
                // The pointer opens the menu by resting on the row; the
                // keyboard opens it here, and the menu takes the focus.
                onClicked: HomePageController.showLanguageMenu = true
            }
        }

        Rectangle {
            x: 16
            width: parent.width - 32
            height: 1
            color: Theme.divider
        }

        KitMenuRow {
            id: logOutRow
            objectName: "personalLogOut"
            width: parent.width
            height: 42
            hoverHolder: Hover.LogOutItem
            font.pixelSize: Theme.fontSmall
            text: qsTr("Log Out")
            contentItem: KitLabel {
                horizontalAlignment: Text.AlignHCenter
                color: HomePageController.logOutItemHover ? Theme.primary : Theme.text
                font.pixelSize: logOutRow.font.pixelSize
                text: logOutRow.text
            }
            onHoveredChanged: {
                if (hovered)
                    HomePageController.showLanguageMenu = false
            }
            background: null
            onClicked: centre.logOut()
        }
    }
}
