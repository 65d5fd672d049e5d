import QtQuick
import QtQuick.Controls
import QevS5Proxy

// Nine ready-made links to the proxy core on this machine, in a black box
// under the title "[Example]": seven extraction links, the link that frees
// two ports and the one that frees all.  Each shows its description, then
// its link with the part the example is about in its own colour.  The box
// takes the rest of the page's height and scrolls when the examples do not
// fit; from the keyboard it is one stop, Up and Down move between the
// examples.  The links take the local address the page is built with.
Item {
    id: panel
    objectName: "apiProxyExampleWidget"

    // Between an example's description and its link, and between examples.
    readonly property real linkGap: 8
    readonly property real exampleGap: 10

    KitLabel {
        id: title
        objectName: "exampleTitle"
        x: 11
        y: 12
        announced: true
        color: Theme.sectionTitle
        text: qsTr("[Example]")
    }

    Rectangle {
        id: box
        objectName: "exampleBox"
        anchors.top: title.bottom
        anchors.topMargin: 5
        anchors.left: parent.left
        anchors.leftMargin: 11
        anchors.right: parent.right
        anchors.rightMargin: 11
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 10
        radius: 5
        color: Theme.exampleBox

        ListView {
            id: examples
            objectName: "exampleList"
            anchors.fill: parent
            anchors.margins: 16
            clip: true
            spacing: panel.exampleGap
            boundsBehavior: Flickable.StopAtBounds
            highlightMoveDuration: 0
            keyNavigationEnabled: true
            activeFocusOnTab: true
            currentIndex: 0
            model: []
            Component.onCompleted: model = HomePageController.apiFilterViewModel.examples(HomePageController.localAddress)

            Accessible.role: Accessible.List
            Accessible.name: qsTr("[Example]")

            header: Item {
                width: 1
                height: 1
            }

            ScrollBar.vertical: ScrollBar {
                objectName: "exampleScrollBar"
                policy: examples.contentHeight > examples.height ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
            }

            delegate: Item {
                id: example
                required property int index
                required property var modelData
                readonly property string description: qsTr(modelData.description)

                objectName: "example_" + index
                width: examples.width
                height: lines.height

                Accessible.role: Accessible.ListItem
                Accessible.name: description + " " + modelData.link + modelData.parameters

                Column {
                    id: lines
                    width: parent.width
                    spacing: panel.linkGap

                    KitLabel {
                        objectName: example.objectName + "_description"
                        width: parent.width
                        color: Theme.exampleDescription
                        text: example.description
                    }
                    Row {
                        KitLabel {
                            objectName: example.objectName + "_link"
                            color: Theme.exampleLink
                            text: example.modelData.link
                        }
                        KitLabel {
                            objectName: example.objectName + "_parameters"
                            visible: text !== ""
                            color: Theme.exampleParameters
                            text: example.modelData.parameters
                        }
                    }
                }

                KitFocusRing {
                    control: example
                    controlRadius: Theme.radiusSmall
                    shown: example.ListView.isCurrentItem && examples.activeFocus
                }
            }
        }
    }
}
