import QtQuick
import QevS5Proxy

// The link panel of the extraction page: the location, ISP and postal-code
// boxes, the start port, the extract number, the core's API port, the data
// type, and the link itself with "Generate Link", "Copy Link" and "Open
// Link", each row after its label; the tip under them.
//
// Every box and field shows a text of the shared location model; an edit
// goes to ApiProxyFilterViewModel, which writes the filter and rebuilds the
// link at once.  A tap in a location box opens its dropdown while it is
// closed, its arrow opens or closes its own dropdown alone, Down opens it
// and moves the keyboard into it (`listFocusRequested`, which the page hands
// to its dropdown layers), Escape closes it.  The Zip box has no dropdown.
Item {
    id: panel
    objectName: "apiProxyFilterWidget"

    // Width of the row labels; the dropdowns stand under the boxes after it.
    property real labelWidth: 80

    readonly property HomeSearchViewModel search: HomePageController.searchViewModel
    readonly property ApiProxyFilterViewModel links: HomePageController.apiFilterViewModel

    readonly property real boxWidth: 227
    readonly property real boxHeight: 36
    readonly property real gap: 10

    // Down in the box of `kind` asks for the keyboard to go into its dropdown.
    signal listFocusRequested(int kind)

    // The box of a location kind (HomeSearchViewModel.LocationKind) whose
    // dropdown this page shows; none for the postal code.
    function boxOf(kind) {
        switch (kind) {
        case HomeSearchViewModel.Country: return countryBox
        case HomeSearchViewModel.State: return stateBox
        case HomeSearchViewModel.City: return cityBox
        case HomeSearchViewModel.Isp: return ispBox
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
        }
        return false
    }

    implicitWidth: rows.implicitWidth + 22
    implicitHeight: rows.implicitHeight + 20 + 14

    // The label at the start of a row: one line in labelWidth, its font
    // shrinking until the text fits.
    component RowLabel: KitLabel {
        width: panel.labelWidth
        height: panel.boxHeight
        announced: true
        fontSizeMode: Text.HorizontalFit
        minimumPixelSize: Theme.fontMinimum
        color: Theme.text
        font.pixelSize: Theme.fontSmall
    }

    // A field that shows `held` (a text of the shared model).  An edit hands
    // the typed text to `apply`, which writes the holder; the field then
    // shows the holder again, also where the holder kept its text.
    component PanelField: KitTextField {
        id: field
        property string held: ""
        property var apply: null

        width: panel.boxWidth
        height: panel.boxHeight
        font.pixelSize: Theme.fontSmall
        text: held
        onEdited: typed => {
            if (apply)
                apply(typed)
            field.text = Qt.binding(() => field.held)
        }
    }

    // A box of the location model: its edits narrow its list and rebuild
    // the link; the location boxes open their dropdown on a tap, their arrow
    // flips it alone and shows the pointer over it.
    component LocationBox: PanelField {
        id: box
        property int kind: HomeSearchViewModel.Country
        property bool hasList: true
        property int arrowHover: Hover.None
        property bool arrowHovered: false
        property string arrowName: ""
        readonly property bool listShown: hasList && panel.shown(kind)

        rightPadding: hasList ? arrow.width + Theme.spacingTiny : Theme.spacingMedium
        apply: typed => panel.links.editLocation(HomePageController, box.kind, typed)
        onReleased: {
            if (box.hasList)
                HomePageController.ispFilterViewModel.openList(HomePageController, box.kind)
        }

        Keys.onDownPressed: event => {
            if (!hasList) {
                event.accepted = false
                return
            }
            if (!listShown)
                HomePageController.ispFilterViewModel.openList(HomePageController, kind)
            panel.listFocusRequested(kind)
        }
        Keys.onShortcutOverride: event => event.accepted = event.key === Qt.Key_Escape && listShown
        Keys.onEscapePressed: event => {
            if (listShown)
                panel.search.toggleList(kind)
            else
                event.accepted = false
        }

        KitIconButton {
            id: arrow
            objectName: box.objectName + "_arrow"
            visible: box.hasList
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            padding: Theme.spacingSmall
            iconWidth: 8
            iconHeight: 5
            hoverHolder: box.arrowHover
            text: box.arrowName
            iconName: box.listShown ? (box.arrowHovered ? "images/up_blue.png" : "images/up_gray.png")
                                    : (box.arrowHovered ? "images/down_blue.png" : "images/down_gray.png")
            Accessible.checkable: true
            Accessible.checked: box.listShown
            onClicked: panel.search.toggleList(box.kind)
        }
    }

    Column {
        id: rows
        x: 11
        y: 20
        spacing: panel.gap

        Row {
            spacing: panel.gap
            RowLabel {
                text: qsTr("Locations:")
            }
            LocationBox {
                id: countryBox
                objectName: "apiCountryBox"
                kind: HomeSearchViewModel.Country
                placeholderText: qsTr("Country")
                arrowName: qsTr("Country list")
                arrowHover: Hover.CountryArrow
                arrowHovered: panel.search.countryArrowHover
                held: panel.search.countryController
            }
            LocationBox {
                id: stateBox
                objectName: "apiStateBox"
                kind: HomeSearchViewModel.State
                placeholderText: qsTr("State")
                arrowName: qsTr("State list")
                arrowHover: Hover.StateArrow
                arrowHovered: panel.search.stateArrowHover
                held: panel.search.stateController
            }
            LocationBox {
                id: cityBox
                objectName: "apiCityBox"
                kind: HomeSearchViewModel.City
                placeholderText: qsTr("City")
                arrowName: qsTr("City list")
                arrowHover: Hover.CityArrow
                arrowHovered: panel.search.cityArrowHover
                held: panel.search.cityController
            }
        }

        Row {
            spacing: panel.gap
            RowLabel {
                text: qsTr("Other Info:")
            }
            LocationBox {
                id: ispBox
                objectName: "apiIspBox"
                kind: HomeSearchViewModel.Isp
                placeholderText: qsTr("ISP")
                arrowName: qsTr("ISP list")
                arrowHover: Hover.IspArrow
                arrowHovered: panel.search.ispArrowHover
                held: panel.search.ispController
            }
            LocationBox {
                objectName: "apiZipBox"
                kind: HomeSearchViewModel.Postal
                hasList: false
                placeholderText: qsTr("Zip")
                held: panel.search.zipController
            }
            KitButton {
                id: clearButton
                objectName: "apiClearFiltersButton"
                anchors.verticalCenter: parent.verticalCenter
                height: 28
                horizontalPadding: Theme.spacingSmall
                font.pixelSize: Theme.fontCaption
                text: qsTr("Clearfilters")
                background: null
                onClicked: panel.search.clearLocationTexts()
                contentItem: Row {
                    spacing: 5
                    AppImage {
                        objectName: clearButton.objectName + "_icon"
                        anchors.verticalCenter: parent.verticalCenter
                        width: 13
                        height: 15
                        name: Theme.dark ? "images/darkhome_clean.png" : "images/home_clean.png"
                    }
                    KitLabel {
                        anchors.verticalCenter: parent.verticalCenter
                        color: clearButton.hovered ? Theme.primary : Theme.text
                        font.pixelSize: clearButton.font.pixelSize
                        text: clearButton.text
                    }
                }
            }
        }

        Row {
            spacing: panel.gap
            RowLabel {
                text: qsTr("Port Range:")
            }
            PanelField {
                objectName: "apiStartPortField"
                placeholderText: qsTr("Enter")
                label: qsTr("Start Port")
                held: panel.search.apiStartPortController
                apply: typed => panel.links.editStartPort(HomePageController, typed)
            }
            Row {
                width: panel.boxWidth
                spacing: Theme.spacingTiny
                KitLabel {
                    width: 149
                    height: panel.boxHeight
                    announced: true
                    fontSizeMode: Text.HorizontalFit
                    minimumPixelSize: Theme.fontMinimum
                    horizontalAlignment: Text.AlignRight
                    text: qsTr("Extract Number:")
                }
                PanelField {
                    objectName: "apiCountField"
                    width: 74
                    placeholderText: qsTr("Enter")
                    label: qsTr("Extract Number:")
                    held: panel.search.apiCountController
                    apply: typed => panel.links.editCount(HomePageController, typed)
                }
            }
            KitLabel {
                height: panel.boxHeight
                announced: true
                color: Theme.dimText
                text: "<=1000"
            }
            // 30 from the note to the API port's label.
            Item {
                width: 30 - 2 * panel.gap
                height: 1
            }
            Row {
                spacing: Theme.spacingTiny
                KitLabel {
                    height: panel.boxHeight
                    announced: true
                    text: qsTr("API Port:")
                }
                KitTextField {
                    objectName: "apiPortField"
                    width: 84
                    height: panel.boxHeight
                    enabled: false
                    color: Theme.dimText
                    placeholderText: qsTr("Enter")
                    label: qsTr("API Port:")
                    text: panel.search.apiPortController
                }
            }
        }

        Row {
            spacing: panel.gap
            RowLabel {
                text: qsTr("Data Type:")
            }
            Rectangle {
                objectName: "apiDataTypeBox"
                width: panel.boxWidth
                height: panel.boxHeight
                radius: Theme.radius
                color: Theme.field
                border.color: Theme.border

                KitRadioButton {
                    objectName: "apiTxtRadio"
                    anchors.left: parent.left
                    anchors.leftMargin: Theme.spacingMedium
                    anchors.verticalCenter: parent.verticalCenter
                    scale: 0.9
                    text: "TXT"
                    checked: panel.search.apiDataType === 1
                    onClicked: panel.links.chooseDataType(HomePageController, 1)
                }
                KitRadioButton {
                    objectName: "apiJsonRadio"
                    anchors.right: parent.right
                    anchors.rightMargin: Theme.spacingMedium
                    anchors.verticalCenter: parent.verticalCenter
                    scale: 0.9
                    text: "JSON"
                    checked: panel.search.apiDataType === 2
                    onClicked: panel.links.chooseDataType(HomePageController, 2)
                }
            }
        }

        Row {
            spacing: panel.gap
            RowLabel {
                text: qsTr("Website:")
            }
            KitTextField {
                id: linkField
                objectName: "apiLinkField"
                width: 464
                height: panel.boxHeight
                readOnly: true
                label: qsTr("Website:")
                text: panel.search.apiLinkController
                // The link's start stays in view while nobody reads it in
                // the field.
                onTextChanged: {
                    if (!activeFocus)
                        cursorPosition = 0
                }
                onActiveFocusChanged: {
                    if (!activeFocus)
                        cursorPosition = 0
                }
            }
            KitButton {
                objectName: "apiGenerateLinkButton"
                look: KitButton.Primary
                width: 110
                height: panel.boxHeight
                font.pixelSize: Theme.fontSmall
                text: qsTr("Generate Link")
                onClicked: panel.links.generateLink()
            }
            KitButton {
                objectName: "apiCopyLinkButton"
                width: 110
                height: panel.boxHeight
                font.pixelSize: Theme.fontSmall
                text: qsTr("Copy Link")
                onClicked: panel.links.copyLink(HomePageController)
            }
            KitButton {
                objectName: "apiOpenLinkButton"
                width: 110
                height: panel.boxHeight
                font.pixelSize: Theme.fontSmall
                text: qsTr("Open Link")
                onClicked: panel.links.openLink(HomePageController)
            }
        }

        KitLabel {
            objectName: "apiTip"
            width: panel.width - 22
            announced: true
            wrapMode: Text.WordWrap
            color: Theme.negative
            font.pixelSize: Theme.fontSmall
            text: qsTr("Tip: In API mode, when the proxy IP is successfully obtained, the account IP balance will be deducted.")
        }
    }
}
