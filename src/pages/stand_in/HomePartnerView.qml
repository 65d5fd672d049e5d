import QtQuick
import QevS5Proxy

// Stands in for the partner panel until the client has its view.
// The view that replaces it takes this file's name, and this file goes.
PlaceholderPanel {
    name: "HomePartnerView"
    veiled: false
}
