#pragma once

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>

#include "pages/home/model/today_list_model.h"

#include <deque>

#include <optional>

class QUdpSocket;

// Listens for the local proxy core's reports: each datagram is a JSON
// object {code, data: [extracted-line records]}.  Reported lines go into the
// account's API history and API today list, and one ApiHistoryListEvent is
// fired.  It listens on 127.0.0.1 only, and takes datagrams from this
// machine only.
class SocketUDPUtils : public QObject
{
    Q_OBJECT

public:
    static SocketUDPUtils &instance();

    // The port the listener binds (the core's report port).
    int port() const;
    bool isListening() const;

    // Binds the report port and starts listening; a second call while
    // listening keeps the socket it has.  A port that cannot be bound is
    // reported with an error line and an error toast.
    void waitUDPMsg();
    // Stops listening; nothing happens when no socket is bound.
    void onSocketDone();

    // The addresses the listener counts as this machine's besides loopback
    // (AddressGuard::isOwnMachine); none, the default, reads the network
    // interfaces' addresses for each batch of datagrams.
    void setOwnAddresses(std::optional<QList<QHostAddress>> addresses);

    // Handles one report datagram's bytes, as the listener does: stored at
    // once when the stored lists were read, else when they are (a quit
    // before then stores them too).
    void handleReport(const QByteArray &datagram);

signals:
    // A report was stored (for tests and views; the controller follows the
    // event bus).
    void reportStored(int records);

private:
    // A report's records, when it came and the account it came for.
    struct Report
    {
        QList<TodayListModel> lines;
        QString now;
        QString account;
    };

    using QObject::QObject;
    void onSocketData();
    void storeReport(const Report &report);

    QPointer<QUdpSocket> _bindSocket;
    std::optional<QList<QHostAddress>> _ownAddresses;
    // The opening of the database whose reading the waiting reports wait for.
    quint64 _waitingFor = 0;
    std::deque<Report> _waiting;
    qsizetype _waitingRecords = 0;
};
