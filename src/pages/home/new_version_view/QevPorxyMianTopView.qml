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

    ThemePalette { id: theme }

    readonly property bool signedIn: HomePageController.isLogin
    readonly property var account: HomePageController.loginModel.info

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
        if (theme.dark)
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

        // Billing mode, balance and shop.
        Rectangle {
            objectName: "balanceBox"
            visible: HomePageController.showTopBarBalance
            width: HomePageController.languageCode === "en" ? 456.5 : 424.5
            height: 45
            radius: 8
            color: theme.field

            Row {
                id: billingRefresh
                objectName: "billingRefresh"
                anchors.left: parent.left
                anchors.leftMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                spacing: 5

                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    color: theme.secondaryText
                    font.pixelSize: 12
                    text: qsTr("BillingModel")
                }
                AppImage {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 15
                    height: 15
                    name: theme.dark ? "images/darkhome_relod.png" : "images/home_relod.png"
                }
            }
            MouseArea {
                anchors.left: parent.left
                anchors.right: balancePanel.left
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                cursorShape: Qt.PointingHandCursor
                onClicked: bar.refreshBalances()
            }

            Rectangle {
                id: balancePanel
                objectName: "balancePanel"
                anchors.left: billingRefresh.right
                anchors.leftMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                width: 280
                height: 38
                radius: 6
                color: theme.pageBackground
                border.color: HomePageController.showBalanceKindMenu ? theme.primary : theme.border

                Row {
                    anchors.left: parent.left
                    anchors.leftMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 6

                    Text {
                        objectName: "balanceLabel"
                        anchors.baseline: balanceValue.baseline
                        color: theme.secondaryText
                        font.pixelSize: 12
                        text: HomePageController.balanceKindText === "1" ? qsTr("IP Balance:")
                                                                         : qsTr("Traffic Balance:")
                    }
                    Text {
                        id: balanceValue
                        objectName: "balanceValue"
                        color: theme.text
                        font.pixelSize: 18
                        font.bold: true
                        textFormat: Text.PlainText
                        text: !bar.signedIn || !HomePageController.shownBalanceKnown ? "****"
                            : HomePageController.isTrafficBilling
                              ? HomePageController.thousandthsText(HomePageController.shownBalance)
                              : String(HomePageController.shownBalance)
                    }
                    Text {
                        objectName: "balanceUnit"
                        anchors.baseline: balanceValue.baseline
                        color: theme.text
                        font.pixelSize: 12
                        font.bold: true
                        textFormat: Text.PlainText
                        text: HomePageController.balanceUnit
                    }
                }

                AppImage {
                    objectName: "balanceArrow"
                    anchors.right: parent.right
                    anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    width: 8
                    height: 5
                    name: bar.arrowImage(HomePageController.showBalanceKindMenu)
                }

                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: HomePageController.showChangIpView()
                }
            }

            Item {
                objectName: "shopButton"
                anchors.right: parent.right
                anchors.rightMargin: 18
                anchors.verticalCenter: parent.verticalCenter
                width: 30
                height: 35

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
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: bar.openShop()
                }
            }
        }

        // The price of the billing mode in use, from the service.
        Rectangle {
            objectName: "priceBanner"
            visible: HomePageController.showTopBarBalance
            width: 180
            height: 45
            radius: 8
            color: theme.field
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

    Row {
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        spacing: 16

        Row {
            anchors.verticalCenter: parent.verticalCenter
            visible: !bar.signedIn
            spacing: 10

            Rectangle {
                objectName: "logInButton"
                width: Math.max(72, logInLabel.implicitWidth + 24)
                height: 32
                radius: 6
                color: "transparent"
                border.color: logInArea.containsMouse ? theme.primary : theme.border
                Text {
                    id: logInLabel
                    anchors.centerIn: parent
                    color: logInArea.containsMouse ? theme.primary : theme.text
                    font.pixelSize: 13
                    text: qsTr("Log In")
                }
                MouseArea {
                    id: logInArea
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: HomePageController.showLoginPage()
                }
            }
            Rectangle {
                objectName: "registerButton"
                width: Math.max(80, registerLabel.implicitWidth + 24)
                height: 32
                radius: 6
                color: registerArea.containsMouse ? theme.primaryHover : theme.primary
                Text {
                    id: registerLabel
                    anchors.centerIn: parent
                    color: "white"
                    font.pixelSize: 13
                    text: qsTr("Register")
                }
                MouseArea {
                    id: registerArea
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: HomePageController.showRegisterPage()
                }
            }
        }

        Rectangle {
            objectName: "userButton"
            anchors.verticalCenter: parent.verticalCenter
            visible: bar.signedIn
            width: userRow.width + 20
            height: 36
            radius: 18
            color: userArea.containsMouse || HomePageController.showPersonalCenter ? theme.field : "transparent"

            Row {
                id: userRow
                anchors.centerIn: parent
                spacing: 8
                AppImage {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 26
                    height: 26
                    name: "images/head_image.png"
                }
                Text {
                    objectName: "userName"
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, 110)
                    elide: Text.ElideRight
                    color: theme.text
                    font.pixelSize: 13
                    textFormat: Text.PlainText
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
            MouseArea {
                id: userArea
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: HomePageController.showPersonalCenterView()
            }
        }

        AppImage {
            objectName: "themeToggle"
            anchors.verticalCenter: parent.verticalCenter
            width: 20
            height: 20
            name: theme.dark
                  ? (HomePageController.themeButtonHover ? "images/home_messageHover.png" : "images/light.png")
                  : (HomePageController.themeButtonHover ? "images/home_messagelightHover.png"
                                                         : "images/home_dark_black.png")
            HoverFlagArea {
                anchors.fill: parent
                anchors.margins: -4
                flag: "themeButtonHover"
                onClicked: HomePageController.isDark = !HomePageController.isDark
            }
        }

        AppImage {
            objectName: "messagesButton"
            anchors.verticalCenter: parent.verticalCenter
            width: 20
            height: 20
            name: HomePageController.messageButtonHover ? "images/home_message_blue.png"
                : theme.dark ? "images/darkmessga.png" : "images/home_message_black.png"
            HoverFlagArea {
                anchors.fill: parent
                anchors.margins: -4
                flag: "messageButtonHover"
                onClicked: HomePageController.showMessages = true
            }
        }
    }
}
