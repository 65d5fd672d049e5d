import QtQuick
import QevS5Proxy

// Stands in for the proxy line list page until the client has its view: the list
// pages' frame (filter block, header row, dropdowns) with the page's name
// where the rows go.  The view that replaces it takes this file's name, and
// this file goes.
IspProxyLinePage {
    listType: 1
    name: "IspProxyListWidget"
}
