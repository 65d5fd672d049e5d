import QtQuick
import QevS5Proxy

// The dialog of a granted refund, with the balance change of the refund.
ReturnIPResultView {
    success: true
    Component.onCompleted: balanceText = HomePageController.returnBalanceText
}
