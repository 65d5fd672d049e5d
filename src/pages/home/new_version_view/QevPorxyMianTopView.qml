import QtQuick
import QevS5Proxy

// The bar at the top of each right-hand page: billing mode and balance with
// their refresh, the price banner, the shop, the sign-in buttons or the user
// button, the theme toggle and the messages button.  A double tap on the bar
// maximises or restores the window.
Item {
    id: bar
    objectName: "topBar"
    height: 45

    readonly property bool signedIn: HomePageController.isLogin
    readonly property var account: HomePageController.loginModel.info

    // The balance the panel shows: "****" while signed out or until a reply
    // gave one, thousandths under traffic billing.
    readonly property string balanceText: !signedIn || !HomePageController.shownBalanceKnown ? "****"
        : HomePageController.isTrafficBilling ? HomePageController.thousandthsText(HomePageController.shownBalance)
        : String(HomePageController.shownBalance)

    // The refresh control: the traffic balance, then the IP balance with the
    // indicator and its success toast.
    function refreshBalances() {
        HomePageController.loadFlowNumber()
        HomePageController.loadIpsNumber(true, true)
    }

    function openShop() {
        if (signedIn)
            HomePageController.jumpBrowser(HomePageController.loginModel.pay_desk_url || "")
        else
            HomePageController.showLoginPage()
    }

    function arrowImage(open) {
        if (Theme.dark)
            return open ? "images/darkhome_personup.png" : "images/darkhome_persondown.png"
        return open ? "images/home_personup.png" : "images/home_persondown.png"
    }

    MouseArea {
        anchors.fill: parent
        onClicked: HomePageController.closeAllPopupView()
        onDoubleClicked: HomePageController.windowUtil.windowMaximize()
    }

    Row {
        anchors.left: parent.left
        anchors.leftMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 12

        // Billing mode, balance and shop; as wide as they are.
        Rectangle {
            objectName: "balanceBox"
            visible: HomePageController.showTopBarBalance
            width: billingRefresh.width + balancePanel.width + 12 + shopButton.width + 18
            height: 45
            radius: Theme.radiusLarge
            color: Theme.field

            KitButton {
                id: billingRefresh
                objectName: "billingRefresh"
                height: parent.height
                leftPadding: 12
                rightPadding: 8
                ringRadius: Theme.radiusLarge
                text: qsTr("BillingModel")
                contentItem: Row {
                    spacing: 5
                    KitLabel {
                        anchors.verticalCenter: parent.verticalCenter
                        color: Theme.secondaryText
                        font.pixelSize: Theme.fontSmall
                        text: billingRefresh.text
                    }
                    AppImage {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 15
                        height: 15
                        name: Theme.dark ? "images/darkhome_relod.png" : "images/home_relod.png"
                    }
                }
                background: null
                onClicked: bar.refreshBalances()
            }

            KitButton {
                id: balancePanel
                objectName: "balancePanel"
                anchors.left: billingRefresh.right
                anchors.verticalCenter: parent.verticalCenter
                width: 280
                height: 38
                leftPadding: 12
                rightPadding: 12
                text: HomePageController.balanceKindText === "1" ? qsTr("IP Balance:") : qsTr("Traffic Balance:")
                Accessible.description: bar.balanceText + " " + HomePageController.balanceUnit
                Component.onCompleted: MenuOpeners.balanceKindMenu = balancePanel

                contentItem: Item {
                    Row {
                        anchors.left: parent.left
                        anchors.right: balanceArrow.left
                        anchors.rightMargin: Theme.spacingSmall
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 6

                        KitLabel {
                            objectName: "balanceLabel"
                            anchors.baseline: balanceValue.baseline
                            color: Theme.secondaryText
                            font.pixelSize: Theme.fontSmall
                            text: balancePanel.text
                        }
                        KitLabel {
                            id: balanceValue
                            objectName: "balanceValue"
                            color: Theme.text
                            font.pixelSize: Theme.fontValue
                            font.bold: true
                            text: bar.balanceText
                        }
                        KitLabel {
                            objectName: "balanceUnit"
                            anchors.baseline: balanceValue.baseline
                            color: Theme.text
                            font.pixelSize: Theme.fontSmall
                            font.bold: true
                            text: HomePageController.balanceUnit
                        }
                    }

                    AppImage {
                        id: balanceArrow
                        objectName: "balanceArrow"
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        width: 8
                        height: 5
                        name: bar.arrowImage(HomePageController.showBalanceKindMenu)
                    }
                }
                background: Rectangle {
                    radius: Theme.radius
                    color: Theme.pageBackground
                    border.color: HomePageController.showBalanceKindMenu ? Theme.primary : Theme.border
                }
                onClicked: HomePageController.showChangIpView()
            }

            KitIconButton {
                id: shopButton
                objectName: "shopButton"
                anchors.right: parent.right
                anchors.rightMargin: 18
                anchors.verticalCenter: parent.verticalCenter
                iconWidth: 30
                iconHeight: 35
                text: qsTr("Recharge")
                contentItem: Item {
                    AppImage {
                        anchors.fill: parent
                        name: "images/home_shopBot.png"
                    }
                    AppImage {
                        anchors.centerIn: parent
                        width: 16
                        height: 16
                        name: "images/home_shop.png"
                    }
                }
                onClicked: bar.openShop()
            }
        }

        // The price of the billing mode in use, from the service.
        Rectangle {
            objectName: "priceBanner"
            visible: HomePageController.showTopBarBalance
            width: 180
            height: 45
            radius: Theme.radiusLarge
            color: Theme.field
            clip: true

            Image {
                objectName: "priceImage"
                anchors.fill: parent
                fillMode: Image.PreserveAspectCrop
                asynchronous: true
                source: {
                    const config = HomePageController.configModel
                    const given = HomePageController.isIpBilling ? config.ip_price_image_url
                                                                 : config.flow_price_image_url
                    if (given !== undefined && given !== "")
                        return given
                    return HomePageController.webSiteLink()
                           + (HomePageController.isIpBilling ? "/static/price/ip_billing.png"
                                                             : "/static/price/traffic_billing.png")
                }
            }
        }
    }

    // The icon buttons take the pointer 4 beyond their pictures, so the
    // spacing here is the pictures' less those margins.
    Row {
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 12

        Row {
            anchors.verticalCenter: parent.verticalCenter
            visible: !bar.signedIn
            spacing: 10

            KitButton {
                objectName: "logInButton"
                minimumWidth: 72
                text: qsTr("Log In")
                onClicked: HomePageController.showLoginPage()
            }
            KitButton {
                objectName: "registerButton"
                look: KitButton.Primary
                minimumWidth: 80
                text: qsTr("Register")
                onClicked: HomePageController.showRegisterPage()
            }
        }

        KitButton {
            id: userButton
            objectName: "userButton"
            anchors.verticalCenter: parent.verticalCenter
            visible: bar.signedIn
            height: 36
            horizontalPadding: 10
            ringRadius: height / 2
            text: qsTr("Personal Center")
            Accessible.description: userName.text
            Component.onCompleted: MenuOpeners.personalCenter = userButton

            contentItem: Row {
                spacing: Theme.spacingSmall
                AppImage {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 26
                    height: 26
                    name: "images/head_image.png"
                }
                KitLabel {
                    id: userName
                    objectName: "userName"
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, 110)
                    color: Theme.text
                    font.pixelSize: Theme.fontBody
                    text: bar.account !== undefined ? bar.account.username : ""
                }
                AppImage {
                    objectName: "userArrow"
                    anchors.verticalCenter: parent.verticalCenter
                    width: 8
                    height: 5
                    name: bar.arrowImage(HomePageController.showPersonalCenter)
                }
            }
            background: Rectangle {
                radius: height / 2
                color: userButton.hovered || HomePageController.showPersonalCenter ? Theme.field : "transparent"
            }
            onClicked: HomePageController.showPersonalCenterView()
        }

        Row {
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8

            KitIconButton {
                objectName: "themeToggle"
                padding: 4
                hoverHolder: Hover.ThemeButton
                text: qsTr("Switch theme")
                iconName: Theme.dark ? "images/light.png" : "images/home_dark_black.png"
                hoverIconName: Theme.dark ? "images/home_messageHover.png" : "images/home_messagelightHover.png"
                onClicked: HomePageController.isDark = !HomePageController.isDark
            }

            KitIconButton {
                objectName: "messagesButton"
                padding: 4
                hoverHolder: Hover.MessageButton
                text: qsTr("My Message")
                iconName: Theme.dark ? "images/darkmessga.png" : "images/home_message_black.png"
                hoverIconName: "images/home_message_blue.png"
                onClicked: HomePageController.showMessages = true
            }
        }
    }
}
