pragma Singleton
import QtQuick
import QevS5Proxy

// The look of every view: both colour palettes, switched by the
// controller's isDark, the type scale, spacing and corner radii.  Views take
// every colour and font size from here (pictures carry their own colours).
QtObject {
    readonly property bool dark: HomePageController.isDark

    // --- Colours

    // The window behind the page frame, and the left column.
    readonly property color windowBackground: dark ? "#1c1c1c" : "#f7f9fb"
    // The page frame on the right, and the insides of boxes on it.
    readonly property color pageBackground: dark ? "#282828" : "#ffffff"
    readonly property color text: dark ? "#ffffff" : "#1c1c1c"
    // Labels beside a value, rows not under the pointer.
    readonly property color secondaryText: dark ? Qt.rgba(1, 1, 1, 0.6) : "#bf1c1c1c"
    // Hints, captions, the version.
    readonly property color dimText: dark ? Qt.rgba(1, 1, 1, 0.42) : "#999999"
    readonly property color border: dark ? "#3a3a3a" : "#e4e8ef"
    readonly property color divider: dark ? "#3a3a3a" : "#eef0f4"
    // Boxes on the page: the balance box, fields, a button under the pointer.
    readonly property color field: dark ? "#323232" : "#f5f7fa"
    // Small menus, the personal centre, tool tips.
    readonly property color menu: dark ? "#333333" : "#ffffff"
    readonly property color menuHover: dark ? "#414141" : "#f0f4ff"
    readonly property color shadow: dark ? "#66000000" : "#1f1c2a4a"
    readonly property color primary: "#4d79fa"
    readonly property color primaryHover: "#6b90fb"
    // Text and pictures drawn on the primary colour.
    readonly property color textOnPrimary: "#ffffff"
    readonly property color link: "#4164f6"
    // The round black badge behind a white picture (the feedback dialog's
    // title), in both themes.
    readonly property color pictureBadge: "#000000"
    // Small red notes ("10% Commission") on their pale box.
    readonly property color badgeText: "#ff3b30"
    readonly property color badgeBackground: dark ? "#3dff3b30" : "#ffecec"
    readonly property color badgeBorder: "#4dff3b30"
    // The start/stop button of automatic switching: blue while stopped,
    // red while running.
    readonly property color switchStart: "#4164f6"
    readonly property color switchStartHover: "#5a78f7"
    readonly property color switchStop: "#ff3b30"
    readonly property color switchStopHover: "#ff5a51"
    // The veil under a full-window panel and under a modal dialog.
    readonly property color panelVeil: "#4c000000"
    readonly property color dialogVeil: "#80000000"
    // The ring around the control that has the keyboard focus.
    readonly property color focusRing: dark ? "#8eaaff" : "#2b59e6"

    // Tables of lines: the rows' zebra shades by the parity of their index
    // (the first row is even), the shade of a line that is not online and
    // the tint over a row under the pointer; cell texts, the column titles
    // above them, and the two status colours ("True" and "False", counts).
    readonly property color rowEven: dark ? "#7f353535" : "#7fe5ecf6"
    readonly property color rowOdd: dark ? "#7f303030" : "#7ff7f9fb"
    readonly property color rowOffline: "#0aff3b30"
    readonly property color rowHover: dark ? "#14ffffff" : "#144d79fa"
    readonly property color cellText: dark ? "#ffffff" : "#de000000"
    readonly property color headerText: dark ? "#66ffffff" : "#66000000"
    readonly property color positive: "#1fb25a"
    readonly property color negative: "#ff3b30"
    // The shadow under a dialog card: black at 20 %.
    readonly property color cardShadow: "#33000000"
    // The port-check tip's border, and the port-check result card, which is
    // light in both themes.
    readonly property color tipBorder: dark ? "#3a3a3a" : "#ffffff"
    readonly property color lightCard: "#ffffff"
    readonly property color lightCardText: "#1c1c1c"
    // The today list's "Check" button.
    readonly property color checkButton: dark ? "#33ffffff" : "#4a4a4a"

    // A small button on a light tint ("One-Click Read").
    readonly property color softTint: dark ? "#383838" : "#f0f3f8"
    // The update notice keeps one light look in both themes: its panel,
    // text, the grey-blue release notes and the light-blue second button.
    readonly property color updatePanel: "#f4f6f9"
    readonly property color updateText: "#1c1c1c"
    readonly property color updateNotes: "#65789b"
    readonly property color updateLater: "#e3ebff"
    readonly property color updateLaterHover: "#d3dfff"

    // The extraction page: its section titles, the parameter keys, and the
    // black box of example links (in both themes) with their descriptions,
    // links and parameter parts.
    readonly property color sectionTitle: dark ? "#8fa2c4" : "#5f6f8f"
    readonly property color parameterKey: "#4d79fa"
    readonly property color exampleBox: "#000000"
    readonly property color exampleDescription: "#6f93ff"
    readonly property color exampleLink: "#ffffff"
    readonly property color exampleParameters: "#f2c14e"

    // --- Type scale (pixel sizes)

    // The least a label that shrinks to fit its row goes down to.
    readonly property int fontMinimum: 9
    readonly property int fontCaption: 10
    // The normal text size of rows, labels and menus.
    readonly property int fontSmall: 12
    readonly property int fontBody: 13
    readonly property int fontLarge: 14
    // A panel's heading ("Time to update"), the title and the button of a
    // small result dialog.
    readonly property int fontHeading: 16
    // A figure that stands out (a balance).
    readonly property int fontValue: 18
    // The symbol of a toast.
    readonly property int fontGlyph: 30

    // --- Spacing

    readonly property int spacingTiny: 4
    readonly property int spacingSmall: 8
    readonly property int spacingMedium: 12
    readonly property int spacingLarge: 16
    readonly property int spacingHuge: 24

    // --- Corner radii

    readonly property int radiusSmall: 4
    readonly property int radius: 6
    readonly property int radiusLarge: 8

    // --- Sizes of the kit's controls

    readonly property int controlHeight: 32
    readonly property int rowHeight: 40
    readonly property int menuEntryHeight: 30
    readonly property int focusRingWidth: 2
    // Between a control's edge and its focus ring.
    readonly property int focusRingGap: 1
    // How long the pointer rests on a cut text before its tool tip shows.
    readonly property int toolTipDelay: 500
}
