// Stores reports of the proxy core, a today-list entry and a port binding,
// over and over, as a busy client does, until it is killed: the writer of
// tst_udp_reports' crash test.  Its one argument is the folder of the
// preference file; it prints the path of the list database, then "ready"
// once the first round is written.
#include "common/config.h"
#include "common/macro.h"
#include "pages/home/model/today_list_model.h"
#include "store/list_database.h"
#include "store/local_storage.h"
#include "utils/socket_udp_utils.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSettings>
#include <QTimer>

#include <cstdio>

using Json = nlohmann::ordered_json;

namespace {

TodayListModel line(int i)
{
    TodayListModel entry(QStringLiteral("sn-%1").arg(i), QStringLiteral("server-%1").arg(i),
                         QStringLiteral("198.51.%1.%2").arg(i / 250 % 250).arg(i % 250),
                         QString::number(QDateTime::currentSecsSinceEpoch()), QStringLiteral("US"),
                         QStringLiteral("WA"), QStringLiteral("Seattle"), QStringLiteral("98101"));
    entry.port = 40000 + i % 100;
    return entry;
}

QByteArray report(int round)
{
    Json data = Json::array();
    for (int i = 0; i < 100; ++i)
        data.push_back(line(round * 100 + i).toJson());
    return QByteArray::fromStdString(Json{{"code", 0}, {"data", data}}.dump());
}

void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    QCoreApplication::setOrganizationName(QStringLiteral("QEV"));
    QCoreApplication::setApplicationName(QString::fromUtf8(Macro::kAppName));
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder);
    qInstallMessageHandler(quiet);

    QList<TodayListModel> history;
    for (int i = 0; i < 5000; ++i)
        history.append(line(1000000 + i));
    local_storage::updateApiHistoryList(history);
    std::printf("%s\n", qPrintable(ListDatabase::instance().path()));
    std::fflush(stdout);

    int round = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&round] {
        SocketUDPUtils::instance().handleReport(report(round));
        local_storage::addTodayList(line(round));
        local_storage::updatePortForwardList(1, QString::number(40000 + round % 50), line(round).ip,
                                             QStringLiteral("Seattle"), QStringLiteral("US"));
        if (round++ == 0) {
            // Every list is written now; the writes go on.
            local_storage::writeListsNow();
            std::printf("ready\n");
            std::fflush(stdout);
        }
    });
    tick.start(0);
    return app.exec();
}
