import QtQuick
import QtQuick.Layouts
import QevS5Proxy

// The static residential IP page: the top bar, the tab row with the
// "Port Forward List" button, and the table of the account's static IPs
// filling the rest.  It keeps no state of its own.
Rectangle {
    id: page
    objectName: "staticIPsPage"
    radius: Theme.radius
    color: Theme.pageBackground

    ColumnLayout {
        anchors.fill: parent
        anchors.topMargin: 10
        spacing: 0

        QevPorxyMianTopView {
            Layout.fillWidth: true
        }
        StaticIPsTypeWidget {
            Layout.fillWidth: true
        }
        StaticIPsListWidget {
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: HomePageController.staticTab === 1
        }
    }
}
