import QtQuick
import QevS5Proxy

// The location dropdowns of one page, laid over its content: a layer per
// kind in `kinds`, stacked country, state, city, ISP, postal code (the later
// on top), each shown while its open flag of the shared location model is
// set, 227 wide and 180 high, under its box of `boxes` (the filter block or
// panel that holds the boxes; it gives them through boxOf(kind)).  The first
// row of boxes has its dropdowns 6 below, the postal code's stands directly
// under its box.
//
// A chosen row runs `pick(kind, index)`, which reads the entry at that index
// of the visible list as it is at the tap; the default is the line-list
// pages' (the shared model's pick; on the proxy list an ISP's code also goes
// into its filter).  A page with other needs gives its own.  Chosen from the
// keyboard, the focus goes back to the box; Escape in a dropdown closes it.
Item {
    id: layers

    property Item boxes: null
    property var kinds: [HomeSearchViewModel.Country, HomeSearchViewModel.State, HomeSearchViewModel.City,
                         HomeSearchViewModel.Isp, HomeSearchViewModel.Postal]
    property int listType: HomePageController.ispTab
    property var pick: (kind, index) => HomePageController.ispFilterViewModel.pick(HomePageController,
                                                                                    layers.listType, kind, index)

    readonly property HomeSearchViewModel search: HomePageController.searchViewModel
    readonly property real dropdownWidth: 227
    // filterDropdownHeight.
    readonly property real dropdownHeight: 180

    // Gives the keyboard to the open dropdown of `kind`; false when it is not
    // open or has no rows.
    function focusList(kind) {
        for (let i = 0; i < layerRepeater.count; ++i) {
            const layer = layerRepeater.itemAt(i)
            if (layer.kind === kind && layer.item)
                return layer.item.focusList()
        }
        return false
    }

    function listOf(kind) {
        switch (kind) {
        case HomeSearchViewModel.Country: return search.countryModels
        case HomeSearchViewModel.State: return search.stateModels
        case HomeSearchViewModel.City: return search.cityModels
        case HomeSearchViewModel.Isp: return search.ispModels
        default: return search.postalModels
        }
    }

    function shownOf(kind) {
        switch (kind) {
        case HomeSearchViewModel.Country: return search.showCountryList
        case HomeSearchViewModel.State: return search.showStateList
        case HomeSearchViewModel.City: return search.showCityList
        case HomeSearchViewModel.Isp: return search.showIspList
        default: return search.showPostalList
        }
    }

    function nameOf(kind) {
        switch (kind) {
        case HomeSearchViewModel.Country: return "country"
        case HomeSearchViewModel.State: return "state"
        case HomeSearchViewModel.City: return "city"
        case HomeSearchViewModel.Isp: return "isp"
        default: return "postal"
        }
    }

    Repeater {
        id: layerRepeater
        model: layers.kinds

        AnchoredLayer {
            id: dropdownLayer
            required property int modelData
            readonly property int kind: modelData
            readonly property Item box: layers.boxes ? layers.boxes.boxOf(kind) : null

            objectName: "dropdownLayer_" + layers.nameOf(kind)
            opener: box
            // A box that is not on screen (the second row collapsed) has no
            // dropdown to show.
            shown: layers.shownOf(kind) && box !== null && box.visible
            place: (r, size) => Qt.point(r.x, r.y + r.height + (kind === HomeSearchViewModel.Postal ? 0 : 6))

            sourceComponent: HomeSearchView {
                objectName: "dropdown_" + layers.nameOf(dropdownLayer.kind)
                width: layers.dropdownWidth
                height: layers.dropdownHeight
                title: dropdownLayer.box ? dropdownLayer.box.placeholderText : ""
                kind: dropdownLayer.kind
                items: layers.listOf(dropdownLayer.kind)
                onSelect: index => {
                    if (hasKeyboard && dropdownLayer.box)
                        dropdownLayer.box.forceActiveFocus(Qt.TabFocusReason)
                    layers.pick(dropdownLayer.kind, index)
                }
                onDismissed: {
                    if (dropdownLayer.box)
                        dropdownLayer.box.forceActiveFocus(Qt.TabFocusReason)
                    if (layers.search.isListShown(dropdownLayer.kind))
                        layers.search.toggleList(dropdownLayer.kind)
                }
            }
        }
    }
}
