import QtQuick
import QevS5Proxy

// The dropdown of a location box: a rounded, bordered box with one row per
// entry of `items` (a visible list of the location search model), rebuilt as
// the list changes.  Choosing a row, by pointer, Return or Space, emits
// `select` with its index in `items` at that moment; Up and Down move
// between the rows, Escape emits `dismissed`.  On the accessibility bus it
// is a list of its rows.
MenuBox {
    id: view

    property var items: null
    // HomeSearchViewModel.LocationKind of the entries.
    property int kind: HomeSearchViewModel.Country
    property bool isDark: Theme.dark

    signal select(int index)
    signal dismissed()

    // Gives the keyboard to the first row (or the current one).
    function focusList() {
        if (rows.count === 0)
            return false
        if (rows.currentIndex < 0)
            rows.currentIndex = 0
        rows.forceActiveFocus(Qt.TabFocusReason)
        return true
    }

    readonly property bool hasKeyboard: rows.activeFocus

    Accessible.role: Accessible.List

    ListView {
        id: rows
        objectName: view.objectName + "_rows"
        anchors.fill: parent
        anchors.margins: 2
        clip: true
        model: view.items
        currentIndex: -1
        keyNavigationEnabled: true
        // One stop in the Tab order; the arrows move between the rows.
        activeFocusOnTab: true
        onActiveFocusChanged: {
            if (activeFocus && currentIndex < 0 && count > 0)
                currentIndex = 0
        }
        boundsBehavior: Flickable.StopAtBounds
        highlightMoveDuration: 0

        // Escape closes this dropdown alone, before the window's Escape
        // (which closes the top popup) sees it.
        Keys.onShortcutOverride: event => event.accepted = event.key === Qt.Key_Escape
        Keys.onEscapePressed: view.dismissed()

        delegate: HomeSearchCell {
            required property int index
            required property var model
            objectName: view.objectName + "_row" + index
            width: rows.width
            kind: view.kind
            isDark: view.isDark
            code: model.code !== undefined ? model.code : ""
            name: model.name !== undefined ? model.name : ""
            focus: ListView.isCurrentItem
            current: ListView.isCurrentItem && rows.activeFocus
            onClicked: view.select(index)
        }
    }
}
