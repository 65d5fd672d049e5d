import QtQuick
import QevS5Proxy

// A location box of a filter block: a one-line field of the shared location
// model (HomeSearchViewModel) for one `kind`.  Its edits refuse CJK
// ideographs and search its list; a tap opens its dropdown through the
// controller's switch while it is closed (unless `opensList` is off); Down opens it and asks for the
// keyboard to go into it (`listFocusRequested`); Escape closes it; the
// arrow, when it has one, flips the dropdown alone.
KitTextField {
    id: box

    property int kind: HomeSearchViewModel.Country
    property bool hasArrow: true
    property int arrowHover: Hover.None
    property string arrowName: ""
    property bool opensList: true

    readonly property HomeSearchViewModel search: HomePageController.searchViewModel
    readonly property IspProxyFilterViewModel filters: HomePageController.ispFilterViewModel
    readonly property bool listShown: {
        switch (kind) {
        case HomeSearchViewModel.Country: return search.showCountryList
        case HomeSearchViewModel.State: return search.showStateList
        case HomeSearchViewModel.City: return search.showCityList
        case HomeSearchViewModel.Isp: return search.showIspList
        case HomeSearchViewModel.Postal: return search.showPostalList
        }
        return false
    }

    signal listFocusRequested(int kind)

    width: 227
    height: 36
    font.pixelSize: Theme.fontSmall
    rightPadding: hasArrow ? arrow.width + Theme.spacingTiny : Theme.spacingMedium
    inputRule: text => InputRules.refuseCjk(text)
    onEdited: text => filters.editLocation(HomePageController, kind, text)
    onReleased: {
        if (opensList)
            filters.openList(HomePageController, kind)
    }

    Keys.onDownPressed: {
        if (!opensList)
            return
        if (!listShown)
            filters.openList(HomePageController, kind)
        box.listFocusRequested(kind)
    }
    Keys.onShortcutOverride: event => event.accepted = event.key === Qt.Key_Escape && listShown
    Keys.onEscapePressed: event => {
        if (listShown)
            search.toggleList(kind)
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
        onClicked: box.search.toggleList(box.kind)
    }
}
