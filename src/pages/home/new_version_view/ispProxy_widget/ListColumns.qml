pragma Singleton
import QtQuick

// The columns of the three line lists, shared by each list's header row and
// its rows (give both the same set as FlexRow.columns): a fixed `width`, or
// a `flex` factor and the left `inset` of the text in the column.
QtObject {
    // ProxyIP, Ping, Country, State, City, ZIP, ISP.
    readonly property var proxyList: [
        { flex: 2, inset: 16 }, { flex: 1, inset: 16 }, { flex: 1, inset: 16 }, { flex: 2, inset: 16 },
        { flex: 2, inset: 16 }, { flex: 2, inset: 16 }, { flex: 2, inset: 0 }
    ]
    // The star, ProxyIP, the tags (wide enough for both side by side), Ping, Country, City, ZIP, ISP, Extract
    // Time, Port, Usable, Online, Status (the rows' Check) and Return IP
    // (Apply).  Each column has room for its title in every language (on
    // two lines where it has two words) beside its sort arrows, and for
    // what its rows show: an address, a time, a flag and code.
    readonly property var todayList: [
        { width: 25 }, { flex: 2, inset: 4 }, { width: 80 }, { flex: 0.9, inset: 4 }, { flex: 1.3, inset: 4 },
        { flex: 1.2, inset: 4 }, { flex: 1.2, inset: 4 }, { flex: 0.9, inset: 4 }, { flex: 2, inset: 4 },
        { flex: 0.9, inset: 4 }, { flex: 1.5, inset: 4 }, { flex: 1.25, inset: 4 }, { flex: 1, inset: 10 },
        { flex: 2.2, inset: 30 }
    ]
    // A gap, ProxyIP, Ping, Country, City, ISP, Extract Time, BindPort,
    // Online, Remark and a gap.
    readonly property var favoriteList: [
        { width: 25 }, { flex: 2, inset: 16 }, { flex: 1, inset: 0 }, { flex: 1, inset: 0 }, { flex: 1, inset: 0 },
        { flex: 1, inset: 0 }, { flex: 2, inset: 0 }, { flex: 2, inset: 0 }, { flex: 1, inset: 0 },
        { flex: 2, inset: 0 }, { width: 4 }
    ]
}
