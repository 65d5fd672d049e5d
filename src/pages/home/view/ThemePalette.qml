import QtQuick
import QevS5Proxy

// The colours of the main window in the theme in force.  Each view makes
// one and reads its colours from it, so a theme switch recolours at once.
QtObject {
    readonly property bool dark: HomePageController.isDark

    // The window behind the page frame, and the left column.
    readonly property color windowBackground: dark ? "#1c1c1c" : "#f7f9fb"
    // The page frame on the right.
    readonly property color pageBackground: dark ? "#282828" : "#ffffff"
    readonly property color text: dark ? "#ffffff" : "#1c1c1c"
    readonly property color secondaryText: dark ? Qt.rgba(1, 1, 1, 0.6) : "#bf1c1c1c"
    readonly property color dimText: dark ? Qt.rgba(1, 1, 1, 0.42) : "#999999"
    readonly property color border: dark ? "#3a3a3a" : "#e4e8ef"
    readonly property color divider: dark ? "#3a3a3a" : "#eef0f4"
    // Boxes on the page: the balance box, outlined buttons.
    readonly property color field: dark ? "#323232" : "#f5f7fa"
    // Small menus and the personal centre.
    readonly property color menu: dark ? "#333333" : "#ffffff"
    readonly property color menuHover: dark ? "#414141" : "#f0f4ff"
    readonly property color shadow: dark ? "#66000000" : "#1f1c2a4a"
    readonly property color primary: "#4d79fa"
    readonly property color primaryHover: "#6b90fb"
    readonly property color link: "#4164f6"
}
