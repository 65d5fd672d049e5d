import QtQuick
import QevS5Proxy

// The left column: the logo, the three navigation items, the help links and,
// at the bottom, the web site link with the application's version.
Rectangle {
    id: column
    objectName: "leftColumn"
    width: 230
    color: theme.windowBackground

    ThemePalette { id: theme }

    // A navigation item: its icon, label and background from the set of the
    // theme in force; a tap selects it and says whether the top bar shows
    // the balance.
    component NavItem: Rectangle {
        id: item
        property int number: 1
        property string label: ""
        readonly property LeftNavigationViewModel navigation: HomePageController.leftNavigationViewModel
        readonly property var style: theme.dark ? navigation.darkNavLabelStyles[number]
                                                : navigation.navLabelStyles[number]

        objectName: "navItem_" + number
        x: 12
        width: parent.width - 24
        height: 40
        radius: 6
        color: theme.dark ? navigation.darkNavBackgrounds[number] : navigation.navBackgrounds[number]

        ThemePalette { id: theme }

        AppImage {
            id: icon
            anchors.left: parent.left
            anchors.leftMargin: 14
            anchors.verticalCenter: parent.verticalCenter
            width: 18
            height: 18
            name: theme.dark ? item.navigation.darkNavIcons[item.number]
                             : item.navigation.navIcons[item.number]
        }
        Text {
            objectName: item.objectName + "_label"
            anchors.left: icon.right
            anchors.leftMargin: 10
            anchors.right: parent.right
            anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            height: parent.height
            verticalAlignment: Text.AlignVCenter
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 9
            color: item.style.color
            font.pixelSize: item.style.size
            font.weight: item.style.weight
            text: item.label
        }
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: {
                HomePageController.clickLeftButton(item.number, HomePageController.isDark)
                HomePageController.showTopBarBalance = item.number !== LeftNavigationViewModel.Static
            }
        }
    }

    // A help link: its icon and label, both brighter under the pointer.
    component HelpLink: Item {
        id: link
        property string flag: ""
        property string label: ""
        property string icon: ""
        property string hoverIcon: ""
        property string darkIcon: ""
        property string darkHoverIcon: ""
        readonly property bool hovered: HomePageController[flag]
        signal activated()

        x: 12
        width: parent.width - 24
        height: 40

        ThemePalette { id: theme }

        AppImage {
            id: linkIcon
            anchors.left: parent.left
            anchors.leftMargin: 14
            anchors.verticalCenter: parent.verticalCenter
            width: 18
            height: 18
            name: theme.dark ? (link.hovered ? link.darkHoverIcon : link.darkIcon)
                               : (link.hovered ? link.hoverIcon : link.icon)
        }
        Text {
            anchors.left: linkIcon.right
            anchors.leftMargin: 10
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            elide: Text.ElideRight
            color: link.hovered ? theme.text : theme.secondaryText
            font.pixelSize: 13
            text: link.label
        }
        HoverFlagArea {
            anchors.fill: parent
            flag: link.flag
            onClicked: link.activated()
        }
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
                name: theme.dark ? "images/darknewlogos.png" : "images/newlogos.png"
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
                NavItem { number: LeftNavigationViewModel.Rotating; label: qsTr("Rotating Residential IPs") }
                NavItem { number: LeftNavigationViewModel.Static; label: qsTr("Static Residential IPs") }
                NavItem { number: LeftNavigationViewModel.Setting; label: qsTr("Setting") }
            }

            Item { width: 1; height: 26 }

            Rectangle {
                x: 24
                width: column.width - 48
                height: 1
                color: theme.divider
            }

            Item { width: 1; height: 18 }

            Text {
                x: 26
                color: theme.dimText
                font.pixelSize: 12
                font.letterSpacing: 0.6
                text: qsTr("HELP")
            }

            Item { width: 1; height: 8 }

            HelpLink {
                objectName: "helpDocumentation"
                flag: "documentationItemHover"
                label: qsTr("Documentation")
                icon: "images/Documentation.png"
                hoverIcon: "images/LightdocHover.png"
                darkIcon: "images/darkDoc.png"
                darkHoverIcon: "images/DarkdocHover.png"
                onActivated: HomePageController.jumpBrowser(HomePageController.documentationLink())
            }
            HelpLink {
                objectName: "helpVideoTutorial"
                flag: "videoTutorialItemHover"
                label: qsTr("Videotutorial")
                icon: "images/Videotutorial.png"
                hoverIcon: "images/LightVdoHover.png"
                darkIcon: "images/darkviddeo.png"
                darkHoverIcon: "images/DarkVdoHover.png"
                onActivated: HomePageController.jumpBrowser(HomePageController.videoTutorialLink())
            }
            HelpLink {
                objectName: "helpFeedback"
                flag: "feedbackItemHover"
                label: qsTr("Feedback")
                icon: "images/leftFeedback.png"
                hoverIcon: "images/LightFedHover.png"
                darkIcon: "images/darkedit.png"
                darkHoverIcon: "images/DarkFedHover.png"
                onActivated: HomePageController.showNewFeedbackviewAlert()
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

        Text {
            objectName: "webSiteLink"
            color: siteArea.containsMouse ? theme.primary : theme.dimText
            font.pixelSize: 12
            font.underline: siteArea.containsMouse
            textFormat: Text.PlainText
            text: qsTr(HomePageController.webSiteHost())
            MouseArea {
                id: siteArea
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: HomePageController.jumpBrowser(HomePageController.webSiteLink())
            }
        }
        Text {
            objectName: "appVersion"
            color: theme.dimText
            font.pixelSize: 12
            textFormat: Text.PlainText
            text: "V" + HomePageController.appVersion
        }
    }
}
