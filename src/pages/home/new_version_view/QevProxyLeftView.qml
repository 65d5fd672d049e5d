import QtQuick
import QevS5Proxy

// The left column: the logo, the three navigation items, the help links and,
// at the bottom, the web site link with the application's version.
Rectangle {
    id: column
    objectName: "leftColumn"
    width: 230
    color: Theme.windowBackground

    // A navigation item: its icon, label and background from the set of the
    // theme in force; choosing it selects its page and says whether the top
    // bar shows the balance.
    component NavItem: KitNavItem {
        id: item
        property int number: LeftNavigationViewModel.Rotating
        readonly property LeftNavigationViewModel navigation: HomePageController.leftNavigationViewModel
        readonly property var style: Theme.dark ? navigation.darkNavLabelStyles[number]
                                                : navigation.navLabelStyles[number]

        objectName: "navItem_" + number
        x: 12
        width: parent.width - 24
        iconName: Theme.dark ? navigation.darkNavIcons[number] : navigation.navIcons[number]
        labelColor: style.color
        labelSize: style.size
        labelWeight: style.weight
        rowColor: Theme.dark ? navigation.darkNavBackgrounds[number] : navigation.navBackgrounds[number]
        selected: number === LeftNavigationViewModel.Rotating ? navigation.rotatingSelected
                : number === LeftNavigationViewModel.Static ? navigation.staticSelected
                : navigation.settingSelected
        onClicked: {
            HomePageController.clickLeftButton(item.number, HomePageController.isDark)
            HomePageController.showTopBarBalance = item.number !== LeftNavigationViewModel.Static
        }
    }

    // A help link: its icon and label, both brighter under the pointer.
    component HelpLink: KitLink {
        x: 12
        width: parent.width - 24
        height: Theme.rowHeight
        leftPadding: 14
        font.pixelSize: Theme.fontBody
    }

    Flickable {
        anchors.top: parent.top
        anchors.bottom: footer.top
        anchors.left: parent.left
        anchors.right: parent.right
        contentHeight: upper.height
        boundsBehavior: Flickable.StopAtBounds
        // Scrolls only when the window is too short; otherwise taps on its
        // empty part reach the home page.
        interactive: contentHeight > height
        clip: true

        Column {
            id: upper
            width: column.width
            topPadding: 24
            bottomPadding: 16

            AppImage {
                objectName: "logo"
                x: 24
                width: 150
                height: 36
                name: Theme.dark ? "images/darknewlogos.png" : "images/newlogos.png"
                Accessible.role: Accessible.Graphic
                Accessible.name: qsTr("QEV S5 Proxy")
                MouseArea {
                    anchors.fill: parent
                    onClicked: HomePageController.closeAllPopupView()
                    onDoubleClicked: HomePageController.windowUtil.windowMaximize()
                }
            }

            Item { width: 1; height: 30 }

            Column {
                width: column.width
                spacing: 6
                NavItem {
                    number: LeftNavigationViewModel.Rotating
                    shrinkToFit: true
                    text: qsTr("Rotating Residential IPs")
                }
                NavItem {
                    number: LeftNavigationViewModel.Static
                    shrinkToFit: true
                    text: qsTr("Static Residential IPs")
                }
                NavItem {
                    number: LeftNavigationViewModel.Setting
                    text: qsTr("Setting")
                }
            }

            Item { width: 1; height: 26 }

            Rectangle {
                x: 24
                width: column.width - 48
                height: 1
                color: Theme.divider
            }

            Item { width: 1; height: 18 }

            KitLabel {
                x: 26
                width: column.width - 52
                announced: true
                color: Theme.dimText
                font.pixelSize: Theme.fontSmall
                font.letterSpacing: 0.6
                text: qsTr("HELP")
            }

            Item { width: 1; height: 8 }

            HelpLink {
                objectName: "helpDocumentation"
                hoverHolder: Hover.DocumentationItem
                text: qsTr("Documentation")
                iconName: Theme.dark ? "images/darkDoc.png" : "images/Documentation.png"
                hoverIconName: Theme.dark ? "images/DarkdocHover.png" : "images/LightdocHover.png"
                onClicked: HomePageController.jumpBrowser(HomePageController.documentationLink())
            }
            HelpLink {
                objectName: "helpVideoTutorial"
                hoverHolder: Hover.VideoTutorialItem
                text: qsTr("Videotutorial")
                iconName: Theme.dark ? "images/darkviddeo.png" : "images/Videotutorial.png"
                hoverIconName: Theme.dark ? "images/DarkVdoHover.png" : "images/LightVdoHover.png"
                onClicked: HomePageController.jumpBrowser(HomePageController.videoTutorialLink())
            }
            HelpLink {
                objectName: "helpFeedback"
                hoverHolder: Hover.FeedbackItem
                text: qsTr("Feedback")
                iconName: Theme.dark ? "images/darkedit.png" : "images/leftFeedback.png"
                hoverIconName: Theme.dark ? "images/DarkFedHover.png" : "images/LightFedHover.png"
                onClicked: HomePageController.showNewFeedbackviewAlert()
            }
        }
    }

    Row {
        id: footer
        objectName: "leftFooter"
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 18
        anchors.left: parent.left
        anchors.leftMargin: 26
        spacing: 10

        KitLink {
            objectName: "webSiteLink"
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, column.width - 52 - version.width - footer.spacing)
            color: Theme.dimText
            hoverColor: Theme.primary
            underlineOnHover: true
            text: qsTr(HomePageController.webSiteHost())
            onClicked: HomePageController.jumpBrowser(HomePageController.webSiteLink())
        }
        KitLabel {
            id: version
            objectName: "appVersion"
            anchors.verticalCenter: parent.verticalCenter
            announced: true
            color: Theme.dimText
            font.pixelSize: Theme.fontSmall
            text: "V" + HomePageController.appVersion
        }
    }
}
