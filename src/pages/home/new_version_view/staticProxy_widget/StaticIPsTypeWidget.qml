import QtQuick
import QtQuick.Templates as T
import QtQuick.Layouts
import QevS5Proxy

// The static page's tab row: its one tab, "Static Proxy List", always drawn
// as selected, and the "Port Forward List" button at the right end.
Item {
    id: tabs
    objectName: "staticTabRow"
    implicitHeight: 40

    readonly property StaticIPsTopNavigationViewModel look: HomePageController.staticTopNavigationViewModel
    readonly property var labelStyle: Theme.dark ? look.darkTabLabelStyle : look.tabLabelStyle

    // Opens the port-forward list when a login is stored, else the login
    // dialog.
    function _buildPortForwardBtn() {
        if (ViewHelpers.storedIsLogin())
            HomePageController.showPortForwardList = true
        else
            HomePageController.showLoginPage()
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 11
        anchors.rightMargin: 11
        spacing: Theme.spacingMedium

        // The only tab: using it changes nothing.
        T.TabButton {
            id: tab
            // The selection is the page's: a click does not check the tab itself.
            checkable: false
            hoverEnabled: true
            focusPolicy: Qt.StrongFocus
            padding: 0
            font.pixelSize: Theme.fontSmall
            Keys.forwardTo: tabSupport
            Accessible.name: text

            KitControlSupport {
                id: tabSupport
                ringRadius: Theme.radiusSmall
            }

            objectName: "staticTab"
            Layout.alignment: Qt.AlignVCenter
            text: qsTr("Static Proxy List")
            implicitWidth: Math.max(label.implicitWidth, bar.width)
            implicitHeight: label.implicitHeight + 3 + bar.height

            Accessible.role: Accessible.PageTab
            Accessible.checkable: true
            Accessible.checked: true

            contentItem: Column {
                spacing: 3
                KitLabel {
                    id: label
                    objectName: "staticTabLabel"
                    color: tabs.labelStyle.color
                    font.pixelSize: tabs.labelStyle.size
                    font.weight: tabs.labelStyle.weight
                    text: tab.text
                }
                Rectangle {
                    id: bar
                    objectName: "staticTabIndicator"
                    width: 30
                    height: 3
                    radius: 1
                    color: tabs.look.tabIndicatorColor
                }
            }
        }

        Item {
            Layout.fillWidth: true
        }

        KitButton {
            id: portForwardButton
            objectName: "staticPortForwardButton"
            Layout.alignment: Qt.AlignVCenter
            Layout.preferredWidth: 150
            Layout.preferredHeight: 30
            text: qsTr("Port Forward List")
            onClicked: tabs._buildPortForwardBtn()

            contentItem: KitLabel {
                horizontalAlignment: Text.AlignHCenter
                color: Theme.primary
                font.pixelSize: Theme.fontSmall
                font.weight: Font.Bold
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: Theme.fontMinimum
                text: portForwardButton.text
            }
            background: Rectangle {
                radius: Theme.radius
                color: portForwardButton.hovered ? Theme.field : Theme.pageBackground
                border.width: 1
                border.color: Theme.primary
            }
        }
    }
}
