import QtQuick
import QevS5Proxy

// The filter block at the top of the proxy list, today list and favourites
// pages.  Row 1: the country, state, city and ISP boxes, each with the arrow
// of its dropdown.  Row 2, while expanded: the postal code and the IP range.
// Row 3: Search, Clearfilters and the expand toggle; at the right end
// "Show Offline IP" (today list only), Refresh, the gear and the automatic
// refresh control.
//
// Typing narrows the box's dropdown list; a tap in a location or postal box
// opens its dropdown while it is closed, Down opens it and moves the
// keyboard into it (`listFocusRequested`, which the page hands to its
// dropdown layers), Escape closes it; an arrow opens or closes its own
// dropdown alone.  The page places the dropdowns under the boxes it gets
// from boxOf(kind).
Item {
    id: block
    objectName: "ispProxyFilterWidget"

    readonly property HomeSearchViewModel search: HomePageController.searchViewModel
    readonly property IspProxyFilterViewModel filters: HomePageController.ispFilterViewModel
    readonly property bool expanded: HomePageController.filterExpanded

    readonly property real boxWidth: 227
    readonly property real boxHeight: 36
    readonly property real boxGap: 10

    // Down in the box of `kind` asks for the keyboard to go into its dropdown.
    signal listFocusRequested(int kind)

    // The box of a location kind (HomeSearchViewModel.LocationKind).
    function boxOf(kind) {
        switch (kind) {
        case HomeSearchViewModel.Country: return countryBox
        case HomeSearchViewModel.State: return stateBox
        case HomeSearchViewModel.City: return cityBox
        case HomeSearchViewModel.Isp: return ispBox
        case HomeSearchViewModel.Postal: return zipBox
        }
        return null
    }

    // Whether the dropdown of `kind` is open.
    function shown(kind) {
        switch (kind) {
        case HomeSearchViewModel.Country: return search.showCountryList
        case HomeSearchViewModel.State: return search.showStateList
        case HomeSearchViewModel.City: return search.showCityList
        case HomeSearchViewModel.Isp: return search.showIspList
        case HomeSearchViewModel.Postal: return search.showPostalList
        }
        return false
    }

    implicitWidth: 4 * boxWidth + 3 * boxGap
    implicitHeight: rows.height

    // A box of the filter: a one-line field of the shared location model.
    component FilterBox: KitTextField {
        width: block.boxWidth
        height: block.boxHeight
        font.pixelSize: Theme.fontSmall
    }

    // A location box: its edits search its list, a tap opens its dropdown,
    // its arrow (when it has one) flips the dropdown alone.
    component LocationBox: FilterBox {
        id: box
        property int kind: HomeSearchViewModel.Country
        property bool hasArrow: true
        property int arrowHover: Hover.None
        property string arrowName: ""
        readonly property bool listShown: block.shown(kind)

        rightPadding: hasArrow ? arrow.width + Theme.spacingTiny : Theme.spacingMedium
        inputRule: text => InputRules.refuseCjk(text)
        onEdited: text => block.filters.editLocation(HomePageController, kind, text)
        onReleased: block.filters.openList(HomePageController, kind)

        Keys.onDownPressed: {
            if (!listShown)
                block.filters.openList(HomePageController, kind)
            block.listFocusRequested(kind)
        }
        Keys.onShortcutOverride: event => event.accepted = event.key === Qt.Key_Escape && listShown
        Keys.onEscapePressed: event => {
            if (listShown)
                block.search.toggleList(kind)
            else
                event.accepted = false
        }

        KitIconButton {
            id: arrow
            objectName: box.objectName + "_arrow"
            visible: box.hasArrow
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            padding: Theme.spacingSmall
            iconWidth: 8
            iconHeight: 5
            hoverHolder: box.arrowHover
            text: box.arrowName
            iconName: Theme.dark ? (box.listShown ? "images/darkup_gray.png" : "images/darkdown_gray.png")
                                 : (box.listShown ? "images/up_gray.png" : "images/down_gray.png")
            Accessible.checkable: true
            Accessible.checked: box.listShown
            onClicked: block.search.toggleList(box.kind)
        }
    }

    // A button of row 3 with a picture before its label.
    component IconTextButton: KitButton {
        id: button
        property string iconName: ""
        property real iconWidth: 14
        property real iconHeight: 14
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
            LocationBox {
                id: countryBox
                objectName: "countryBox"
                kind: HomeSearchViewModel.Country
                placeholderText: qsTr("Country")
                arrowName: qsTr("Country list")
                arrowHover: Hover.CountryArrow
                text: block.search.countryController
            }
            LocationBox {
                id: stateBox
                objectName: "stateBox"
                kind: HomeSearchViewModel.State
                placeholderText: qsTr("State")
                arrowName: qsTr("State list")
                arrowHover: Hover.StateArrow
                text: block.search.stateController
            }
            LocationBox {
                id: cityBox
                objectName: "cityBox"
                kind: HomeSearchViewModel.City
                placeholderText: qsTr("City")
                arrowName: qsTr("City list")
                arrowHover: Hover.CityArrow
                text: block.search.cityController
            }
            LocationBox {
                id: ispBox
                objectName: "ispBox"
                kind: HomeSearchViewModel.Isp
                placeholderText: qsTr("ISP")
                arrowName: qsTr("ISP list")
                arrowHover: Hover.IspArrow
                text: block.search.ispController
            }
        }

        Item {
            width: 1
            height: block.boxGap
            visible: block.expanded
        }

        // The postal code under the country box, the IP range under the
        // state and city boxes.
        Item {
            objectName: "secondFilterRow"
            visible: block.expanded
            width: parent.width
            height: block.boxHeight
            LocationBox {
                id: zipBox
                objectName: "zipBox"
                kind: HomeSearchViewModel.Postal
                hasArrow: false
                placeholderText: qsTr("Zip")
                text: block.search.zipController
            }
            FilterBox {
                id: startIpBox
                objectName: "startIpBox"
                x: block.boxWidth + block.boxGap
                placeholderText: qsTr("88.88.0.0")
                label: qsTr("Start IP")
                inputRule: text => InputRules.ipField(text)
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
            FilterBox {
                id: endIpBox
                objectName: "endIpBox"
                x: 2 * (block.boxWidth + block.boxGap)
                placeholderText: qsTr("88.88.255.255")
                label: qsTr("End IP")
                inputRule: text => InputRules.ipField(text)
                text: block.search.endIpController
                onEdited: text => block.search.endIpController = text
            }
        }

        Item {
            width: 1
            height: 8
        }

        Item {
            width: parent.width
            height: block.boxHeight

            Row {
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                spacing: Theme.spacingMedium

                KitButton {
                    objectName: "searchButton"
                    look: KitButton.Primary
                    width: 142
                    height: block.boxHeight
                    font.pixelSize: Theme.fontSmall
                    text: qsTr("Search")
                    onClicked: block.filters.search(HomePageController)
                }
                IconTextButton {
                    objectName: "clearFiltersButton"
                    anchors.verticalCenter: parent.verticalCenter
                    height: 28
                    iconWidth: 13
                    iconHeight: 15
                    iconName: Theme.dark ? "images/darkhome_clean.png" : "images/home_clean.png"
                    text: qsTr("Clearfilters")
                    onClicked: block.search.clearLocationTexts()
                }
                IconTextButton {
                    objectName: "expandButton"
                    anchors.verticalCenter: parent.verticalCenter
                    height: 28
                    iconWidth: 12
                    iconHeight: 12
                    iconName: block.expanded ? "images/home_retract.png" : "images/home_expand.png"
                    text: block.expanded ? qsTr("retract") : qsTr("expand")
                    Accessible.checkable: true
                    Accessible.checked: block.expanded
                    onClicked: block.filters.toggleExpanded(HomePageController)
                }
            }

            Row {
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: Theme.spacingMedium

                KitCheckBox {
                    objectName: "showOfflineCheck"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: HomePageController.isTodayTab
                    text: qsTr("Show Offline IP")
                    checked: HomePageController.showOfflineIPs
                    onToggled: HomePageController.showOfflineIPs = checked
                }
                KitButton {
                    id: refreshButton
                    objectName: "refreshButton"
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.max(72, implicitContentWidth + leftPadding + rightPadding)
                    height: 26
                    horizontalPadding: Theme.spacingSmall
                    font.pixelSize: Theme.fontSmall
                    text: qsTr("Refresh")
                    onClicked: block.filters.refresh(HomePageController)
                    contentItem: Row {
                        spacing: 5
                        AppImage {
                            anchors.verticalCenter: parent.verticalCenter
                            width: 14
                            height: 14
                            name: Theme.dark ? "images/darkhome_Refresh.png" : "images/home_Refresh.png"
                        }
                        KitLabel {
                            anchors.verticalCenter: parent.verticalCenter
                            color: refreshButton.hovered ? Theme.primary : Theme.text
                            font.pixelSize: refreshButton.font.pixelSize
                            text: refreshButton.text
                        }
                    }
                }
                KitIconButton {
                    objectName: "autoRefreshGear"
                    anchors.verticalCenter: parent.verticalCenter
                    padding: 6
                    iconWidth: 14
                    iconHeight: 14
                    text: qsTr("Auto Refresh")
                    iconName: HomePageController.showAutoRefreshControl ? "images/settingXblue.png"
                              : Theme.dark ? "images/darkhome_settingX.png" : "images/home_settingX.png"
                    Accessible.checkable: true
                    Accessible.checked: HomePageController.showAutoRefreshControl
                    onClicked: block.filters.toggleAutoRefreshControl(HomePageController)
                }
                // The automatic-refresh control: its slot is 195 wide in
                // English, 170 in the other languages, and takes no width
                // while the control is hidden.
                Item {
                    objectName: "autoRefreshSlot"
                    anchors.verticalCenter: parent.verticalCenter
                    width: HomePageController.showAutoRefreshControl
                           ? (HomePageController.languageCode === "en" ? 195 : 170) : 0
                    height: 28
                    visible: HomePageController.showAutoRefreshControl

                    Row {
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 6
                        KitLabel {
                            anchors.verticalCenter: parent.verticalCenter
                            width: Math.min(implicitWidth, parent.parent.width - minutesBox.width - minutesUnit.width - 12)
                            color: Theme.secondaryText
                            text: qsTr("Auto Refresh")
                        }
                        KitButton {
                            id: minutesBox
                            objectName: "autoRefreshMinutes"
                            anchors.verticalCenter: parent.verticalCenter
                            width: 62
                            height: 28
                            horizontalPadding: Theme.spacingSmall
                            font.pixelSize: Theme.fontSmall
                            text: qsTr("Auto Refresh")
                            Accessible.description: HomePageController.autoRefreshMinutesText
                            Component.onCompleted: MenuOpeners.autoRefreshMenu = minutesBox
                            onClicked: HomePageController.showAutoRef()
                            contentItem: Item {
                                KitLabel {
                                    anchors.left: parent.left
                                    anchors.verticalCenter: parent.verticalCenter
                                    color: Theme.text
                                    font.pixelSize: minutesBox.font.pixelSize
                                    text: HomePageController.autoRefreshMinutesText
                                }
                                AppImage {
                                    anchors.right: parent.right
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: 8
                                    height: 5
                                    name: HomePageController.showAutoRefreshMenu
                                          ? (Theme.dark ? "images/darkhome_personup.png" : "images/home_personup.png")
                                          : (Theme.dark ? "images/darkhome_persondown.png" : "images/home_persondown.png")
                                }
                            }
                        }
                        KitLabel {
                            id: minutesUnit
                            objectName: "minutesUnit"
                            anchors.verticalCenter: parent.verticalCenter
                            color: Theme.secondaryText
                            text: qsTr("(min)")
                        }
                    }
                }
            }
        }
    }
}
