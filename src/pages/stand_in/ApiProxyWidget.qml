import QtQuick
import QevS5Proxy

// Stands in for the rotating page's extraction-link page until the client has its view.
// The view that replaces it takes this file's name, and this file goes.
PlaceholderPage {
    name: "ApiProxyWidget"
}
