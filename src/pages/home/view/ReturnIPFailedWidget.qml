import QtQuick
import QevS5Proxy

// The dialog of a refund the IP does not qualify for.
ReturnIPResultView {
    success: false
}
