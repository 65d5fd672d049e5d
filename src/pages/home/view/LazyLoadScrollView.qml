import QtQuick
import QevS5Proxy

// Wraps a scrollable view (`child`, a Flickable or ListView laid into it)
// and runs `nearEndCallback` once when the user scrolls within `offset` of
// the end of it, or pulls past the end; it runs again only after the owner
// has given `isLoading` false.  The paging state is LazyLoadScrollViewState;
// this view only reports the child's scrolling to it.
Item {
    id: view

    property Flickable child: null
    property var nearEndCallback: function() {}
    property real offset: 20
    property bool isLoading: false
    property int axis: Qt.Vertical
    readonly property alias paging: paging

    LazyLoadScrollViewState {
        id: paging
        offset: view.offset
        axis: view.axis
        onNearEnd: {
            if (view.nearEndCallback)
                view.nearEndCallback()
        }
    }

    // The owner's new configuration: isLoading false makes the state STABLE
    // again, also when it was false before.  The owner calls it where it
    // rebuilds its list (new entries); a change of isLoading calls it too.
    function configure() {
        paging.isLoading = view.isLoading
    }
    onIsLoadingChanged: configure()
    Component.onCompleted: configure()

    Connections {
        target: view.child
        enabled: view.axis === Qt.Vertical
        function onContentYChanged() {
            const c = view.child
            const maxExtent = Math.max(0, c.contentHeight - c.height)
            paging.scrollUpdate(Qt.Vertical, maxExtent, c.contentY - c.originY)
        }
        function onVerticalOvershootChanged() {
            if (view.child.verticalOvershoot !== 0)
                paging.overscroll(Qt.Vertical, view.child.verticalOvershoot)
        }
    }
    Connections {
        target: view.child
        enabled: view.axis === Qt.Horizontal
        function onContentXChanged() {
            const c = view.child
            const maxExtent = Math.max(0, c.contentWidth - c.width)
            paging.scrollUpdate(Qt.Horizontal, maxExtent, c.contentX - c.originX)
        }
        function onHorizontalOvershootChanged() {
            if (view.child.horizontalOvershoot !== 0)
                paging.overscroll(Qt.Horizontal, view.child.horizontalOvershoot)
        }
    }
}
