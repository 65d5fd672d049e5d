/*
 * Turns reports that arrive as UDP datagrams into entries of the API history and the account's
 * today list. waitUDPMsg binds the socket, whose readyRead leads to onSocketData; that drops
 * foreign senders and gives the rest to handleReport, which parses them, drops records over their
 * bounds and adds time and account. Once the stored lists are read, storeReport writes both lists
 * and tells the receivers; until then reports queue in _waiting, and a callback stores them in
 * order. _waitingRecords has to match the records in that queue, so the two change together.
 */
#include "utils/socket_udp_utils.h"

#include "address_guard.h"
#include "common/config.h"
#include "common/macro.h"
#include "common/program_values.h"
#include "lang/translation_mgr.h"
#include "pages/home/model/today_list_model.h"
#include "utils/core_report.h"
#include "utils/event_bus.h"
#include "utils/feedback_overlay.h"
#include "store/list_database.h"
#include "store/local_storage.h"
#include "utils/logger_utils.h"
#include "utils/public_methods.h"

#include <QDateTime>
#include <QNetworkDatagram>
#include <QUdpSocket>

#include <algorithm>
#include <tuple>

using Json = nlohmann::ordered_json;

namespace {
const QString kTag = QStringLiteral("----[socket utils]----");
// How much of a report the console shows.
constexpr qsizetype kLoggedReportChars = 300;

QString clipped(const QString &text)
{
    if (text.size() <= kLoggedReportChars)
        return text;
    // The count is that of the full text: 1000 characters are logged as the first 300 followed by
    // "… (1000 characters)".
    return text.left(kLoggedReportChars) + QStringLiteral("… (%1 characters)").arg(text.size());
}

// Gives the entries as they stand at the front of the history, with their
// places.
std::pair<QList<TodayListModel>, QList<qint64>> addApiHistoryItems(const QList<TodayListModel> &records,
                                                                   const QString &now)
{
    QList<TodayListModel> history;
    // Each entry is a copy, so the caller's records stay unchanged for the today list, which is
    // filled from the same report.
    for (TodayListModel entry : records) {
        entry.ping = public_methods::drawPing();
        entry.status = QStringLiteral("Online");
        entry.usable = true;
        entry.bind_time = now;
        history.append(std::move(entry));
    }
    QList<qint64> seqs = local_storage::addApiHistoryList(history);
    // Storage got the records in report order; the returned copy is turned round, so a report of
    // A, B, C comes back as C, B, A.
    std::reverse(history.begin(), history.end());
    return {history, seqs};
}

void addTodayListItems(const QString &account, const QList<TodayListModel> &records, const QString &now)
{
    QList<TodayListModel> entries;
    entries.reserve(records.size());
    for (TodayListModel entry : records) {
        entry.ping = public_methods::drawPing();
        entry.status = QStringLiteral("Online");
        entry.usable = true;
        entry.isBind = true;
        entry.isIPBind = program_values::linkIpBilling;
        // A record without a port gets an empty text rather than "0".
        entry.BindPort = entry.port ? QString::number(*entry.port) : QString();
        entry.bind_time = now;
        entries.append(std::move(entry));
    }
    local_storage::addAPITodayListFor(account, entries);
}
} // namespace

SocketUDPUtils &SocketUDPUtils::instance()
{
    static SocketUDPUtils utils;
    return utils;
}

int SocketUDPUtils::port() const { return Macro::coreUdpPort(); }

bool SocketUDPUtils::isListening() const { return _bindSocket && _bindSocket->state() == QAbstractSocket::BoundState; }

void SocketUDPUtils::waitUDPMsg()
{
    if (isListening())
        return;
    auto *socket = new QUdpSocket(this);
    // The core reports from this machine: nothing else needs to reach it.
    if (!socket->bind(QHostAddress::LocalHost, quint16(port()))) {
        Logger::write(kTag + QStringLiteral("socket出现错误，error=") + socket->errorString(), true);
        FeedbackOverlay::instance().showError(socket->errorString());
        // Nothing is connected to the socket yet, so it can be deleted at once; _bindSocket is
        // left as it was, and a later call can try again.
        delete socket;
        return;
    }
    connect(socket, &QUdpSocket::readyRead, this, &SocketUDPUtils::onSocketData);
    connect(socket, &QUdpSocket::errorOccurred, this, [socket](QAbstractSocket::SocketError) {
        Logger::write(kTag + QStringLiteral("socket出现错误，error=") + socket->errorString(), true);
    });
    _bindSocket = socket;
}

void SocketUDPUtils::setOwnAddresses(std::optional<QList<QHostAddress>> addresses)
{
    _ownAddresses = std::move(addresses);
}

void SocketUDPUtils::onSocketDone()
{
    if (!_bindSocket)
        return;
    _bindSocket->close();
    // Deletion is put off because this may run inside one of the socket's own signals, through a
    // receiver of a stored report.
    _bindSocket->deleteLater();
    // Cleared now rather than at the deletion, so that isListening and the read loop see the stop
    // immediately.
    _bindSocket.clear();
    Logger::write(kTag + QStringLiteral("socket关闭"));
}

void SocketUDPUtils::onSocketData()
{
    if (!_bindSocket)
        return;
    // A list that was set is used even when empty; only an unset one reads the interfaces, once
    // for the batch.
    const QList<QHostAddress> own = _ownAddresses ? *_ownAddresses : AddressGuard::ownAddresses();
    // The stored lists are written once for all the datagrams waiting.
    local_storage::inOneWrite([this, &own] {
        // The loop empties the socket, since readyRead is not emitted again while a datagram is
        // left unread. The pointer is tested on each turn because storing a report runs receivers
        // that may call onSocketDone.
        while (_bindSocket && _bindSocket->hasPendingDatagrams()) {
            const QNetworkDatagram datagram = _bindSocket->receiveDatagram();
            if (!AddressGuard::isOwnMachine(datagram.senderAddress(), own)) {
                Logger::write(kTag
                                  + QStringLiteral("report from %1 ignored").arg(datagram.senderAddress().toString()),
                              true);
                continue;
            }
            handleReport(datagram.data());
        }
    });
}

void SocketUDPUtils::handleReport(const QByteArray &datagram)
{
    const std::optional<Json> report = core_report::parse(datagram);
    if (!report)
        return;
    Logger::write(kTag + QStringLiteral("jsonDecode: ") + clipped(json_fields::dump(*report)));
    std::optional<QList<TodayListModel>> lines = core_report::reportedLines(*report);
    if (!lines)
        return;
    // A record with a text longer than its field may hold is not stored.
    lines->removeIf([](const TodayListModel &line) {
        const std::optional<core_report::OverBound> over = core_report::overBound(line);
        if (over && over->notDigits)
            Logger::write(kTag + QStringLiteral("report record dropped: its %1 holds more than digits").arg(over->field),
                          true);
        else if (over)
            Logger::write(kTag + QStringLiteral("report record dropped: its %1 holds %2 characters, at most %3")
                                     .arg(over->field)
                                     .arg(over->length)
                                     .arg(over->maxChars),
                          true);
        return over.has_value();
    });
    if (lines->isEmpty())
        return;
    // The time is decimal Unix seconds, which storeReport passes on as each record's bind_time.
    Report taken{std::move(*lines), QString::number(QDateTime::currentSecsSinceEpoch()), config::accountName()};
    if (local_storage::isReady()) {
        storeReport(taken);
        return;
    }
    // Until the stored lists are read, reports wait here, in order, with the
    // time they came and the account they came for; the oldest records past
    // the history's bound go, as they would go from the history.
    _waitingRecords += taken.lines.size();
    // The count is raised before this move, which may leave taken.lines empty.
    _waiting.push_back(std::move(taken));
    while (_waitingRecords > local_storage::kApiHistoryLimit) {
        Report &oldest = _waiting.front();
        // With a limit of 100 and waiting reports of 20 and 110 records, the excess is 30: the
        // first turn removes the whole report of 20, the second the first 10 records of the next,
        // leaving 100. Queued reports are never empty, so each turn makes progress.
        const qsizetype excess = std::min<qsizetype>(_waitingRecords - local_storage::kApiHistoryLimit,
                                                     oldest.lines.size());
        oldest.lines.remove(0, excess);
        _waitingRecords -= excess;
        if (oldest.lines.isEmpty())
            _waiting.pop_front();
    }
    // Once for each opening of the database (a quit that could not read it
    // leaves them to the next).
    if (const quint64 opening = ListDatabase::instance().opening(); std::exchange(_waitingFor, opening) != opening)
        local_storage::whenReady(this, [this] {
            // Reset before the queue is emptied, so that a report which has to wait later
            // registers a callback again.
            _waitingFor = 0;
            local_storage::inOneWrite([this] {
                while (!_waiting.empty()) {
                    const Report report = std::move(_waiting.front());
                    _waiting.pop_front();
                    // The size is what trimming left of the report, so the count is back at 0 when
                    // the queue is empty. Both are updated before storeReport, whose receivers may
                    // call into this object.
                    _waitingRecords -= report.lines.size();
                    storeReport(report);
                }
            });
        });
}

void SocketUDPUtils::storeReport(const Report &report)
{
    // Each list is written once for the whole report.
    ApiHistoryListEvent stored;
    local_storage::inOneWrite([&] {
        std::tie(stored.added, stored.seqs) = addApiHistoryItems(report.lines, report.now);
        addTodayListItems(report.account, report.lines, report.now);
    });
    // Sent only after both lists were given the report, so receivers that read them find the new
    // entries.
    eventBus().fire(stored);
    // Counts the records stored, not those received: a report of 5 with 2 dropped gives 3.
    emit reportStored(int(report.lines.size()));
}
