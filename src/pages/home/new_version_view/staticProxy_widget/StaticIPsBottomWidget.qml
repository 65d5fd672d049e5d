import QtQuick
import QtQuick.Layouts
import QevS5Proxy

// The bottom bar of the static IP table: Refresh at the left, the number of
// static IPs in the middle and the number of those expiring within the
// coming week at the right.  The counts read the list whatever the login.
Item {
    id: bar
    objectName: "staticBottomBar"
    implicitHeight: 28

    readonly property int total: HomePageController.staticIPList.count

    // Reloads the list with the loading indicator.
    function _refreshButton() {
        if (HomePageController.staticTab === 1)
            HomePageController.loadStaticProxyList(true)
    }

    // A label and its count side by side, named together on the bus.
    component Count: Row {
        id: count
        property string label: ""
        property int value: 0
        property color valueColor: Theme.primary

        spacing: 0
        Accessible.role: Accessible.StaticText
        Accessible.name: label + " " + value

        KitLabel {
            height: bar.height
            color: Theme.text
            font.pixelSize: Theme.fontSmall
            text: count.label
        }
        KitLabel {
            objectName: count.objectName + "_value"
            height: bar.height
            color: count.valueColor
            font.pixelSize: Theme.fontSmall
            font.weight: Font.Medium
            text: " " + count.value
        }
    }

    RowLayout {
        anchors.fill: parent
        spacing: Theme.spacingMedium

        KitButton {
            id: refresh
            objectName: "staticRefresh"
            Layout.preferredWidth: 70
            Layout.preferredHeight: 28
            text: qsTr("Refresh")
            onClicked: bar._refreshButton()

            contentItem: KitLabel {
                horizontalAlignment: Text.AlignHCenter
                color: Theme.dark ? Theme.textOnPrimary : Theme.primary
                font.pixelSize: Theme.fontSmall
                text: refresh.text
            }
            background: Rectangle {
                radius: Theme.radius
                color: refresh.hovered ? Theme.field : Theme.pageBackground
                border.width: 1
                border.color: refresh.hovered ? Theme.primary : Theme.border
            }
        }

        Item { Layout.fillWidth: true }

        Count {
            objectName: "staticCount"
            label: qsTr("nosrp")
            value: bar.total
        }

        Item { Layout.fillWidth: true }

        Count {
            objectName: "staticExpiringCount"
            label: qsTr("Exs")
            value: HomePageController.staticExpiringSoonCount
            valueColor: Theme.negative
        }
    }
}
