#pragma once

#include "common/json_fields.h"
#include "pages/home/model/country_model.h"
#include "pages/home/model/isp_model.h"
#include "pages/home/model/port_forward_model.h"
#include "pages/home/model/today_list_model.h"
#include "store/list_database.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

// The lists the program keeps: the local port table, the account's today
// list and API today list, the API history and the cached location tables,
// in the list database next to the preference file (ListDatabase); and the
// default billing mode, in the preference file.
//
// The database's writer reads the lists when the program starts, off the
// user-interface thread; until it has handed them over they are not ready:
// the readers give what an empty store gives, and every change waits and
// runs when they are, in the order it was asked, on the lists of the
// account it was made for (whenReady runs what needs the lists then); the
// end of the program reads them if it can, to write what waited.  Each list is then held in memory: the readers answer
// from memory, and each change is applied there at once, on the
// user-interface thread, so operations apply in the order they are called.
// The API history alone is not held: its rows are written as they come and
// read a page at a time (HistoryListModel).  The change is handed to the database's writer, which writes only
// the rows it changed (a report adds its rows, a freed port changes one row)
// in one transaction on a thread of its own; nothing waits for it, and a
// change that leaves a list as it was writes nothing.
//
// A list or table that the preference file still holds (a file of an
// earlier version) moves into the database on first use: the file is copied
// aside once, the lists are written in one transaction, and only then do
// their keys leave the file; a move cut short is finished at the next start
// without taking a list in twice.  A text there that is not JSON of the
// expected shape is damage of the file (AppSettings), and the database keeps
// what it has.  A stored record that cannot be read is skipped and the rest
// kept.
namespace local_storage {

// Preference keys.  The today list and the API today list are per account:
// their keys are these prefixes followed by the user name (config::accountKey).
inline constexpr auto kPortForwardListData = "PortForwardListData";
inline constexpr auto kTodayListData = "TodayListData";
inline constexpr auto kAPITodayList = "kAPITodayList";
inline constexpr auto kApiHistoryList = "ApiHistoryList";
inline constexpr auto kAreaJson = "area_json";
inline constexpr auto kIspJson = "isp_json";
inline constexpr auto kPostalJson = "postal_json";
inline constexpr auto kDefualDM = "DefualDM";

// Country code to a list of models, in stored order.
template <typename T>
using CountryTable = QList<std::pair<QString, QList<T>>>;

// Now, in whole Unix seconds: the clock of the age limits.
qint64 nowSeconds();

// Runs `step`, one synchronous piece of work (the work of one UDP report,
// one batch binding or one change of the port table), and writes each
// stored list it changed once, at its end, instead of at every change.
// Readers see every change at once.  The step cannot wait for anything: a
// coroutine (a step that gives back a task) is refused when compiled, so
// every change it made is handed to the settings before the event loop
// runs again, and a quit or another step never finds writes held back.
// Steps may nest; the outermost one writes.
template <typename Step>
void inOneWrite(Step &&step);

namespace detail {
// The hold of inOneWrite; use that instead.
class WriteBatch
{
public:
    WriteBatch();
    ~WriteBatch();
    WriteBatch(const WriteBatch &) = delete;
    WriteBatch &operator=(const WriteBatch &) = delete;
};
} // namespace detail

template <typename Step>
void inOneWrite(Step &&step)
{
    static_assert(std::is_void_v<std::invoke_result_t<Step>>,
                  "a step written in one write runs to its end: it gives back nothing, and cannot await");
    const detail::WriteBatch batch;
    std::forward<Step>(step)();
}

// Whether the stored lists were read.
bool isReady();
// Runs `ready` once they are (at once when they are now); dropped with
// `context`.  A view that shows a list from them takes AfterChanges: it
// then shows the changes that waited for them too.
void whenReady(QObject *context, std::function<void()> ready,
               ListDatabase::Turn turn = ListDatabase::Turn::InOrder);
// Blocks until they are read (tests, benchmarks); false when they were not
// within the database's wait.
bool waitReady();
// Hands every change to the database and waits until it is written (tests,
// benchmarks); false when the write failed.
bool writeListsNow();
// Removes every stored list and table (tests).
void clearStoredLists();
// Writes what is waiting and closes the database, as the end of a run does;
// the next use opens it anew, as the next start does.
void closeDatabase();
// Writes what is waiting and closes the database's connections, keeping
// every list in memory; they open again at the next read or write (tests).
bool closeConnections();

// --- Port table ---------------------------------------------------------
// The port range is read from BeginPort and PortNum, "30000" and "50" when
// unset; the default table has one free entry per port of the range.  A
// stored table that is missing, or holds no readable entry, is rebuilt from
// the range.

// The port table; a rebuilt one is stored.
QList<PortForwardModel> getPortForwardList();

// What a binding keeps of its source line; those not given become none.
struct BoundModels
{
    std::optional<LineModel> lineModel;
    std::optional<TodayListModel> todayListModel;
    std::optional<FavoriteListModel> favoriteListModel;
    std::optional<StaticIPModel> staticIPModel;
};

// Records a binding of `port`: an older port holding the same non-empty
// `bindIP` is freed first (an IP is bound to one port at most), then every
// entry of `port` takes the binding.  Type 0 without an IP frees the port.
// A port that must be bound but has no entry is appended.  Gives the whole
// table.
QList<PortForwardModel> updatePortForwardList(int type, const QString &port, const std::optional<QString> &bindIP,
                                              const std::optional<QString> &city,
                                              const std::optional<QString> &country,
                                              const BoundModels &models = {});
// Keeps the entries inside the range and the bound ones, in stored order.
QList<PortForwardModel> updateSetPort();
// Rebuilds the table for ports first..last: the bound entries outside that
// range first, in stored order, then one entry per port, a bound one kept.
QList<PortForwardModel> updateBeginPortAndEndPort(int first, int last);
// Frees every port.
QList<PortForwardModel> freePortForwardList();
// Frees the entries of `port`.
QList<PortForwardModel> freePortForward(const QString &port);
// Frees the entries bound to `bindIP` (none for an empty text).
QList<PortForwardModel> freeBindIP(const QString &bindIP);
// Puts a free entry for each of `ports` that the stored table does not hold
// at its front, in order (so the last one ends first), and stores the table
// when it grew: one read, change and write.  None, and nothing stored, when
// no readable table is stored.
std::optional<QList<PortForwardModel>> addMissingPorts(const QStringList &ports);

// --- Extracted-line lists -------------------------------------------------
// The readers keep the entries bound less than a day (86400 s) before `now`;
// an entry whose bind time is not decimal counts as older.  Adding to a
// today list drops its entries bound more than a day before `now`.

// The account's today list; none when nothing is stored.
std::optional<QList<TodayListModel>> getTodayList(qint64 now = nowSeconds());
// Puts the entry first.
void addTodayList(const TodayListModel &entry, qint64 now = nowSeconds());
void updateTodayList(const QList<TodayListModel> &list);

// The account's API today list as it is shown: each IP's newest entry,
// newest first; none when nothing is stored.  Every entry stays a row of
// the database; it keeps at most kApiTodayListLimit of them: the oldest go
// when more come.
inline constexpr qsizetype kApiTodayListLimit = 20'000;
std::optional<QList<TodayListModel>> getAPITodayList(qint64 now = nowSeconds());
// Unbinds the older entries of `port` (empty BindPort, port 0, not bound;
// none matches none), then puts the entry first.
void addAPITodayList(const TodayListModel &entry, std::optional<int> port, qint64 now = nowSeconds());
// The same for each entry in turn, with its own port, in one walk of the
// list (a report's records).
void addAPITodayList(const QList<TodayListModel> &entries, qint64 now = nowSeconds());
// The same for the API today list of `account`.
void addAPITodayListFor(const QString &account, const QList<TodayListModel> &entries, qint64 now = nowSeconds());
void updateAPITodayList(const QList<TodayListModel> &list);
// After a release in the core: every entry of that account's API today
// list takes type 1, and the entries of `port` (of every port when none)
// are no longer bound (BindPort "", port 0).
void unbindAPITodayList(const QString &account, const std::optional<QString> &port);
// Removes from `list` the entries bound more than a day before `now`, and
// stores what remains as the account's API today list.
void removeAPIMoreThan24(QList<TodayListModel> &list, qint64 now = nowSeconds());

// The API history, the same for every account, newest first and at most
// kApiHistoryLimit entries (each record's texts are bounded where the
// report is read): the oldest go when more come.  Its rows stay in the
// database; HistoryListModel reads them a page at a time.
inline constexpr int kApiHistoryLimit = 200'000;
// Whether it is stored, and how many entries it holds.
bool hasApiHistoryList();
qint64 apiHistoryCount();
// Puts each entry first, in list order: [A, B] onto [X] gives [B, A, X].
// Gives the places of the entries as they now stand, front first.
QList<qint64> addApiHistoryList(const QList<TodayListModel> &list);
void updateApiHistoryList(const QList<TodayListModel> &list);

// --- Location tables ------------------------------------------------------
// The country tree as the location request delivered it; none when unset.
std::optional<QList<CountryModel>> getAreaJsonList();
void saveAreaJson(const json_fields::Json &countries);
// The ISP table after ASN matching; none when unset.
std::optional<CountryTable<IspModel>> getIspJsonMap();
void saveIspJson(const json_fields::Json &ispMap);
// The postal-code table; nothing writes it, so it is unset unless put there
// from outside.
std::optional<CountryTable<PostalModel>> getPostalJsonMap();

// --- Default billing mode: 0 IP billing, 1 traffic billing ----------------
void LocaAddDefualDM(int mode);
// 0 when unset.
int LocaGetDefualDM();

} // namespace local_storage
