import QtQuick
import QtQuick.Layouts
import QevS5Proxy

// The extraction-link page of the rotating page (list type 5): the link
// panel, a divider, what the link's parameters mean and the example links
// filling the rest, with the country, state, city and ISP dropdowns over
// all of it, each under its box of the link panel.  A pick in a dropdown
// fills the boxes, writes the filter and rebuilds the link.  The page keeps
// nothing of its own.
Item {
    id: page
    objectName: "apiProxyWidget"

    // Width of the link panel's row labels.
    property real labelWidth: 80

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        ApiProxyFilterWidget {
            id: panel
            Layout.fillWidth: true
            Layout.preferredHeight: implicitHeight
            labelWidth: page.labelWidth
            onListFocusRequested: kind => layers.focusList(kind)
        }
        Rectangle {
            objectName: "apiDivider"
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: Theme.divider
        }
        ApiProxyParameterWidget {
            Layout.fillWidth: true
        }
        ApiProxyExampleWidget {
            Layout.fillWidth: true
            Layout.fillHeight: true
        }
    }

    LocationDropdownLayers {
        id: layers
        anchors.fill: parent
        boxes: panel
        kinds: [HomeSearchViewModel.Country, HomeSearchViewModel.State, HomeSearchViewModel.City,
                HomeSearchViewModel.Isp]
        boxGap: 3
        pick: (kind, index) => HomePageController.apiFilterViewModel.pick(HomePageController, kind, index)
    }
}
