import QtQuick
import QevS5Proxy

// The filter block of the automatic-switching page.  Row 1: the country,
// state, city and ISP boxes of the shared location model, each with the
// arrow of its dropdown.  Row 2, while expanded: the postal code (no
// dropdown) and the IP range, which the switching link does not carry.
// Row 3: the start/stop button of the switching, Clearfilters and the
// expand toggle.  Typing and Clearfilters leave the switching and its link
// as they are; the switching itself lives in the controller's
// autoProxyViewModel, so it goes on while this block is built anew.
Item {
    id: block
    objectName: "autoProxyFilterWidget"

    readonly property HomeSearchViewModel search: HomePageController.searchViewModel
    readonly property IspProxyAutoProxyViewModel switching: HomePageController.autoProxyViewModel
    readonly property bool running: search.autoProxyRunning
    // Collapsed each time the block is built.
    property bool expanded: false

    readonly property real boxWidth: 227
    readonly property real boxHeight: 36
    readonly property real boxGap: 10

    // Down in the box of `kind` asks for the keyboard to go into its dropdown.
    signal listFocusRequested(int kind)

    // The box of a location kind with a dropdown on this page.
    function boxOf(kind) {
        switch (kind) {
        case HomeSearchViewModel.Country: return countryBox
        case HomeSearchViewModel.State: return stateBox
        case HomeSearchViewModel.City: return cityBox
        case HomeSearchViewModel.Isp: return ispBox
        }
        return null
    }

    implicitWidth: 4 * boxWidth + 3 * boxGap
    implicitHeight: rows.height

    component IpBox: KitTextField {
        width: block.boxWidth
        height: block.boxHeight
        font.pixelSize: Theme.fontSmall
        inputRule: text => InputRules.ipField(text)
    }

    // A button of row 3 with a picture before its label.
    component IconTextButton: KitButton {
        id: button
        property string iconName: ""
        property real iconWidth: 14
        property real iconHeight: 14
        height: 28
        horizontalPadding: Theme.spacingSmall
        font.pixelSize: Theme.fontSmall
        background: null
        contentItem: Row {
            spacing: 5
            AppImage {
                objectName: button.objectName + "_icon"
                anchors.verticalCenter: parent.verticalCenter
                width: button.iconWidth
                height: button.iconHeight
                name: button.iconName
            }
            KitLabel {
                anchors.verticalCenter: parent.verticalCenter
                color: button.hovered ? Theme.primary : Theme.text
                font.pixelSize: button.font.pixelSize
                text: button.text
            }
        }
    }

    Column {
        id: rows
        width: parent.width

        Row {
            spacing: block.boxGap
            LocationFilterBox {
                id: countryBox
                objectName: "autoCountryBox"
                kind: HomeSearchViewModel.Country
                placeholderText: qsTr("Country")
                arrowName: qsTr("Country list")
                arrowHover: Hover.CountryArrow
                text: block.search.countryController
                onListFocusRequested: kind => block.listFocusRequested(kind)
            }
            LocationFilterBox {
                id: stateBox
                objectName: "autoStateBox"
                kind: HomeSearchViewModel.State
                placeholderText: qsTr("State")
                arrowName: qsTr("State list")
                arrowHover: Hover.StateArrow
                text: block.search.stateController
                onListFocusRequested: kind => block.listFocusRequested(kind)
            }
            LocationFilterBox {
                id: cityBox
                objectName: "autoCityBox"
                kind: HomeSearchViewModel.City
                placeholderText: qsTr("City")
                arrowName: qsTr("City list")
                arrowHover: Hover.CityArrow
                text: block.search.cityController
                onListFocusRequested: kind => block.listFocusRequested(kind)
            }
            LocationFilterBox {
                id: ispBox
                objectName: "autoIspBox"
                kind: HomeSearchViewModel.Isp
                placeholderText: qsTr("ISP")
                arrowName: qsTr("ISP list")
                arrowHover: Hover.IspArrow
                text: block.search.ispController
                onListFocusRequested: kind => block.listFocusRequested(kind)
            }
        }

        Item {
            width: 1
            height: block.boxGap
            visible: block.expanded
        }

        Item {
            objectName: "autoSecondFilterRow"
            visible: block.expanded
            width: parent.width
            height: block.boxHeight
            LocationFilterBox {
                objectName: "autoZipBox"
                kind: HomeSearchViewModel.Postal
                hasArrow: false
                opensList: false
                placeholderText: qsTr("Zip")
                text: block.search.zipController
            }
            IpBox {
                id: startIpBox
                objectName: "autoStartIpBox"
                x: block.boxWidth + block.boxGap
                placeholderText: qsTr("88.88.0.0")
                label: qsTr("Start IP")
                text: block.search.startIpController
                onEdited: text => block.search.startIpController = text
            }
            KitLabel {
                x: startIpBox.x + block.boxWidth
                width: block.boxGap
                height: block.boxHeight
                horizontalAlignment: Text.AlignHCenter
                color: Theme.dimText
                text: "-"
            }
            IpBox {
                objectName: "autoEndIpBox"
                x: 2 * (block.boxWidth + block.boxGap)
                placeholderText: qsTr("88.88.255.255")
                label: qsTr("End IP")
                text: block.search.endIpController
                onEdited: text => block.search.endIpController = text
            }
        }

        Item {
            width: 1
            height: 8
        }

        Row {
            height: block.boxHeight
            spacing: Theme.spacingMedium

            KitButton {
                id: startButton
                objectName: "autoProxyStartButton"
                width: 200
                height: block.boxHeight
                font.pixelSize: Theme.fontLarge
                font.weight: Font.DemiBold
                text: block.running ? qsTr("StopAutoProxy") : qsTr("StartAutoProxy")
                onClicked: block.switching.startStop(HomePageController)
                contentItem: KitLabel {
                    horizontalAlignment: Text.AlignHCenter
                    font: startButton.font
                    color: Theme.textOnPrimary
                    text: startButton.text
                }
                background: Rectangle {
                    radius: Theme.radius
                    color: block.running ? (startButton.hovered ? Theme.switchStopHover : Theme.switchStop)
                                         : (startButton.hovered ? Theme.switchStartHover : Theme.switchStart)
                }
            }
            IconTextButton {
                objectName: "autoClearFiltersButton"
                anchors.verticalCenter: parent.verticalCenter
                iconWidth: 13
                iconHeight: 15
                iconName: Theme.dark ? "images/darkhome_clean.png" : "images/home_clean.png"
                text: qsTr("Clearfilters")
                onClicked: block.search.clearLocationTexts()
            }
            IconTextButton {
                objectName: "autoExpandButton"
                anchors.verticalCenter: parent.verticalCenter
                iconWidth: 12
                iconHeight: 12
                iconName: block.expanded ? "images/home_retract.png" : "images/home_expand.png"
                text: block.expanded ? qsTr("retract") : qsTr("expand")
                Accessible.checkable: true
                Accessible.checked: block.expanded
                onClicked: block.expanded = !block.expanded
            }
        }
    }
}
