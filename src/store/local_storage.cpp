#include "store/local_storage.h"

#include "common/config.h"
#include "store/list_database.h"
#include "utils/logger_utils.h"
#include "utils/public_methods.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QSqlDatabase>

#include <algorithm>
#include <deque>
#include <functional>
#include <iterator>
#include <set>
#include <utility>

using json_fields::Json;

namespace local_storage {

namespace {

QString key(const char *name) { return QString::fromLatin1(name); }

// What the program keeps of a model is its JSON form: the display fields
// (such as the invalid list's stamp) are not stored, so the lists held in
// memory do not keep them either.
bool hasDisplayFields(const TodayListModel &m)
{
    return m.apiTag || m.trafficTag || m.isFavorite || m.invalidStamped || !m.invalidTime.isEmpty();
}
bool hasDisplayFields(const StaticIPModel &m) { return !m.latency.isEmpty() || !m.bindPort.isEmpty(); }
bool hasDisplayFields(const PortForwardModel &m)
{
    return (m.todayListModel && hasDisplayFields(*m.todayListModel))
           || (m.staticIPModel && hasDisplayFields(*m.staticIPModel));
}

void dropDisplayFields(TodayListModel &m)
{
    m.apiTag = m.trafficTag = m.isFavorite = false;
    m.invalidTime.clear();
    m.invalidStamped = false;
}
void dropDisplayFields(StaticIPModel &m)
{
    m.latency.clear();
    m.bindPort.clear();
}
void dropDisplayFields(PortForwardModel &m)
{
    if (m.todayListModel)
        dropDisplayFields(*m.todayListModel);
    if (m.staticIPModel)
        dropDisplayFields(*m.staticIPModel);
}

template <typename M>
QList<M> storedForm(QList<M> list)
{
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (hasDisplayFields(std::as_const(list).at(i)))
            dropDisplayFields(list[i]);
    }
    return list;
}

// Whether an entry is its stored row as it stands.  A today-list entry's
// ping is drawn afresh at every load of the list: an entry that differs from
// its row by that alone keeps the row, so that loading the same list again
// writes nothing.
bool sameAsStored(const TodayListModel &entry, const TodayListModel &row)
{
    if (entry == row)
        return true;
    if (entry.ping == row.ping)
        return false;
    TodayListModel withRowPing = entry;
    withRowPing.ping = row.ping;
    return withRowPing == row;
}
template <typename M>
bool sameAsStored(const M &entry, const M &row)
{
    return entry == row;
}
template <typename M>
bool sameAsStored(const QList<M> &list, const std::deque<M> &rows)
{
    return std::equal(list.cbegin(), list.cend(), rows.cbegin(), rows.cend(),
                      [](const M &entry, const M &row) { return sameAsStored(entry, row); });
}

// Where a stored list lives in the database: its table and its account
// ("" for the lists every account shares).
struct ListPlace
{
    QString table;
    QString account;
};

std::optional<ListPlace> placeOf(const QString &name)
{
    if (name == QLatin1String(kPortForwardListData))
        return ListPlace{QStringLiteral("port_forward"), QString()};
    if (name.startsWith(QLatin1String(kAPITodayList)))
        return ListPlace{QStringLiteral("api_today_list"), name.mid(qsizetype(qstrlen(kAPITodayList)))};
    if (name.startsWith(QLatin1String(kTodayListData)))
        return ListPlace{QStringLiteral("today_list"), name.mid(qsizetype(qstrlen(kTodayListData)))};
    return std::nullopt;
}

bool isTextName(const QString &name)
{
    return name == QLatin1String(kAreaJson) || name == QLatin1String(kIspJson) || name == QLatin1String(kPostalJson);
}

// The same text: the store hands back the text it was given, so most checks
// end at the first comparison.
bool sameText(const QString &a, const QString &b)
{
    return (a.constData() == b.constData() && a.size() == b.size()) || a == b;
}

QString digestOf(const QString &text)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(text.constData()), text.size() * 2);
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex());
}

// One stored list as held in memory, in list order, with the place of each
// entry's row.  While a change is not yet handed to the database, `written`
// holds the list as the database has it.
//
// A deque, since reports put their entries at the front of lists of up to
// hundreds of thousands of entries: an array would move every entry each
// time its room in front runs out.
template <typename M>
struct HeldList
{
    quint64 opening = 0;
    bool loaded = false;
    bool present = false;
    std::deque<M> items;
    std::deque<qint64> seqs;
    bool dirty = false;
    bool wasPresent = false;
    // Moved in from the preference file: every row is written anew.
    bool replace = false;
    std::deque<M> written;
    std::deque<qint64> writtenSeqs;
};

template <typename M>
std::deque<M> heldForm(QList<M> list)
{
    return std::deque<M>(std::make_move_iterator(list.begin()), std::make_move_iterator(list.end()));
}

template <typename M>
QList<M> listForm(const std::deque<M> &items)
{
    return QList<M>(items.cbegin(), items.cend());
}

// A row to put, as its model: the writer makes its JSON, off the window's
// thread.
template <typename M>
struct PutModel
{
    qint64 seq = 0;
    M model;
};

// New rows are inserted, rows that changed in place updated: a new row
// never takes the place of a stored one.
enum class Put { Insert, Update };

template <typename M>
ListDatabase::Step putModels(const QString &table, const QString &account, QList<PutModel<M>> models, Put put)
{
    return [table, account, models = std::move(models), put](QSqlDatabase &db) {
        QList<ListDatabase::Row> rows;
        rows.reserve(models.size());
        for (const PutModel<M> &model : models)
            rows.append({model.seq, json_fields::dump(model.model.toJson())});
        return put == Put::Insert ? ListDatabase::insertRows(table, account, std::move(rows))(db)
                                  : ListDatabase::updateRows(table, account, std::move(rows))(db);
    };
}

// New rows put in front of a list that keeps its `bound` newest rows, in
// the change being gathered: while they wait for the writer, the oldest past
// the bound leave them (their models with them).  `rows` oldest first.
template <typename M>
void putInFront(const QString &table, const QString &account, qint64 bound, QList<PutModel<M>> rows);

// The rows a change puts: the new ones and the ones changed in place.
template <typename M>
struct PutRows
{
    QList<PutModel<M>> inserted;
    QList<PutModel<M>> updated;
};

template <typename M>
void appendPuts(QList<ListDatabase::Step> &steps, const QString &table, const QString &account, PutRows<M> rows)
{
    if (!rows.updated.isEmpty())
        steps.append(putModels(table, account, std::move(rows.updated), Put::Update));
    if (!rows.inserted.isEmpty())
        steps.append(putModels(table, account, std::move(rows.inserted), Put::Insert));
}

// A whole text of the database (a location table), held in memory.
struct HeldText
{
    quint64 opening = 0;
    bool loaded = false;
    std::optional<QString> text;
    // The country tree read from it, while it is the text it was read from.
    std::optional<QString> parsedFrom;
    std::optional<QList<CountryModel>> countries;
};

// The next places of each table: above every row for the front, below
// every row for the end.
struct Places
{
    qint64 front = 1;
    qint64 end = -1;
};

struct State
{
    quint64 opening = 0;
    // Cleared (tests): the database holds nothing but what was written
    // since, so a list not held yet is unset without asking it.
    bool empty = false;
    bool scanned = false;
    QHash<QString, Places> places;
    // Preference texts whose move into the database is under way.
    QHash<QString, QString> moving;
    // The change being gathered.
    int batchDepth = 0;
    QList<ListDatabase::Step> steps;
    // Steps that follow the rows of the lists changed whole.
    QList<ListDatabase::Step> afterLists;
    QList<ListDatabase::FrontRows> front;
    QList<std::function<void()>> committed;
    QHash<QString, std::function<void()>> dirty;
    // The API history, whose rows stay in the database: whether it is
    // stored and how many rows it has.
    bool historyKnown = false;
    bool historyPresent = false;
    qint64 historyCount = 0;
};

State &state()
{
    static State s;
    return s;
}

// Counts the clears of every list: what waited for a write made before one
// no longer applies.
quint64 g_clears = 0;

template <typename M>
QHash<QString, HeldList<M>> &heldLists()
{
    static QHash<QString, HeldList<M>> held;
    return held;
}

QHash<QString, HeldText> &heldTexts()
{
    static QHash<QString, HeldText> held;
    return held;
}

void flush();
Places &placesOf(const QString &table);

// A change was made: it is handed to the database now, or at the end of
// the outermost inOneWrite.
void changed()
{
    if (state().batchDepth == 0)
        flush();
}

void moveFileLists();

// The database, and the state of this opening of it.
ListDatabase &database()
{
    ListDatabase &db = ListDatabase::instance();
    State &s = state();
    if (s.opening != db.opening()) {
        s.opening = db.opening();
        s.empty = false;
        s.scanned = false;
        s.places.clear();
        s.moving.clear();
        s.historyKnown = false;
        // Places the writer found taken: the next rows go beyond them.
        QObject::connect(&db, &ListDatabase::placesTaken, &db, [](const QString &table, qint64 high, qint64 low) {
            Places &places = placesOf(table);
            places.front = std::max(places.front, high + 1);
            places.end = std::min(places.end, low - 1);
        });
    }
    if (!s.scanned && db.isReady()) {
        s.scanned = true;
        moveFileLists();
    }
    return db;
}

// Whether the lists were read.  When they were not, `later` (a change)
// runs once they are, in the order asked, and the caller does nothing now:
// nothing is written over the stored lists from a list not read yet.
bool notReady(std::function<void()> later = {})
{
    ListDatabase &db = database();
    if (db.isReady())
        return false;
    if (later)
        db.whenReady(&db, std::move(later));
    return true;
}

void moveHistoryFromFile(const QString &name);

// Applies a change now, or once the lists are read.  What it names (its
// account's list) is taken when it is made.
void whenRead(const std::function<void()> &change)
{
    if (!notReady(change))
        change();
}

// The API history's count, as the database read it and as changed since.
// A history the preference file still holds moves in first.
State &historyState()
{
    moveHistoryFromFile(key(kApiHistoryList));
    State &s = state();
    if (!s.historyKnown) {
        ListDatabase &db = database();
        s.historyKnown = true;
        s.historyPresent = !s.empty && db.hasList(QString::fromLatin1(ListDatabase::kHistoryTable), QString());
        s.historyCount = s.empty ? 0 : db.historyCount(QString());
    }
    return s;
}

Places &placesOf(const QString &table)
{
    State &s = state();
    auto it = s.places.find(table);
    if (it == s.places.end()) {
        Places places;
        if (!s.empty) {
            const auto [high, low] = database().placeBounds(table);
            places.front = std::max<qint64>(high, 0) + 1;
            places.end = std::min<qint64>(low, 0) - 1;
        }
        it = s.places.insert(table, places);
    }
    return *it;
}

// The copy of the preference file taken before its lists move out of it.
QString movedFileCopy() { return config::settings().fileName() + QStringLiteral(".before-lists"); }

template <typename M>
void flushList(const QString &name);

// A preference text of a list or table still in the file (as a run of an
// earlier version left it): it moves into the database, in the change being
// gathered; the key leaves the file once that change is written.  A text
// that was moved already (a move cut short before the key left the file)
// only leaves the file.  Gives the text to take in, or none.
std::optional<QString> textToMove(const QString &name)
{
    const std::optional<QString> text = config::storedText(name);
    if (!text)
        return std::nullopt;
    State &s = state();
    if (const auto moving = s.moving.constFind(name); moving != s.moving.cend() && sameText(*moving, *text))
        return std::nullopt;
    const QString digest = digestOf(*text);
    if (!s.empty && ListDatabase::instance().movedDigest(name) == digest) {
        config::removeValue(name);
        return std::nullopt;
    }
    s.moving.insert(name, *text);
    const QString settingsFile = config::settings().fileName();
    const QString copy = movedFileCopy();
    s.steps.append([settingsFile, copy](QSqlDatabase &) {
        // Once: the file as it stood with its lists in it.
        if (!QFile::exists(copy) && QFile::exists(settingsFile) && !QFile::copy(settingsFile, copy))
            Logger::write(QStringLiteral("the settings file %1 could not be copied to %2 before its lists moved")
                              .arg(settingsFile, copy),
                          true);
        return true;
    });
    s.steps.append(ListDatabase::markMoved(name, digest));
    const QString moved = *text;
    s.committed.append([name, moved, clears = g_clears] {
        if (clears != g_clears)
            return;
        State &now = state();
        const std::optional<QString> stored = config::storedText(name);
        if (stored && sameText(*stored, moved))
            config::removeValue(name);
        if (const auto it = now.moving.constFind(name); it != now.moving.cend() && sameText(*it, moved))
            now.moving.erase(it);
    });
    return text;
}

// The list is about to be replaced whole: the list as the database has it
// goes aside (moved, not copied: lists may be long) until the flush.
template <typename M>
void markDirty(const QString &name, HeldList<M> &entry)
{
    if (entry.dirty)
        return;
    entry.written = std::move(entry.items);
    entry.items.clear();
    entry.writtenSeqs = std::move(entry.seqs);
    entry.seqs.clear();
    entry.wasPresent = entry.present;
    entry.dirty = true;
    state().dirty.insert(name, [name] { flushList<M>(name); });
}

// The list of such a text, or none.  A text that is no list is damage of
// the file: it is dropped as such, and the database keeps what it has.
std::optional<Json> listToMove(const QString &name)
{
    const std::optional<QString> text = textToMove(name);
    if (!text)
        return std::nullopt;
    std::optional<Json> array = json_fields::parse(*text);
    if (!array || !array->is_array()) {
        state().moving.remove(name);
        config::dropUnreadable(name);
        return std::nullopt;
    }
    return array;
}

template <typename M>
void takeFromFile(const QString &name, HeldList<M> &entry)
{
    const std::optional<Json> array = listToMove(name);
    if (!array)
        return;
    markDirty(name, entry);
    entry.loaded = true;
    entry.present = true;
    entry.replace = true;
    entry.items = heldForm(storedForm(json_fields::readList<M>(*array)));
    entry.seqs.clear();
}

template <typename M>
HeldList<M> &held(const QString &name);

template <typename M>
HeldList<M> &held(const QString &name)
{
    ListDatabase &db = database();
    HeldList<M> &entry = heldLists<M>()[name];
    if (entry.opening != db.opening()) {
        entry = HeldList<M>();
        entry.opening = db.opening();
    }
    takeFromFile(name, entry);
    if (entry.loaded)
        return entry;
    entry.loaded = true;
    const std::optional<ListPlace> place = placeOf(name);
    if (!place || state().empty)
        return entry;
    entry.present = db.hasList(place->table, place->account);
    QList<qint64> unreadable;
    const QList<ListDatabase::Row> rows = db.takeRows(place->table, place->account);
    for (const ListDatabase::Row &row : rows) {
        const std::optional<Json> json = json_fields::parse(row.json);
        std::optional<M> model = json ? M::fromJson(*json) : std::nullopt;
        if (!model) {
            unreadable.append(row.seq);
            continue;
        }
        entry.items.push_back(std::move(*model));
        entry.seqs.push_back(row.seq);
    }
    if (!unreadable.isEmpty())
        db.rowsUnreadable(place->table, place->account, unreadable);
    return entry;
}

template <typename M>
std::optional<QList<M>> storedList(const QString &name)
{
    const HeldList<M> &entry = held<M>(name);
    return entry.present ? std::optional(listForm(entry.items)) : std::nullopt;
}

// The rows that turn `before` into `after`: rows put first, rows dropped,
// rows changed in place and rows put at the end are written; the entries
// that stayed keep their rows.  Gives the places of `after`.
template <typename M>
std::deque<qint64> rowChanges(const std::deque<M> &before, const std::deque<qint64> &beforeSeqs,
                              const std::deque<M> &after, Places &places, PutRows<M> &put, QList<qint64> &dropped)
{
    std::deque<qint64> seqs(after.size());
    const qsizetype count = qsizetype(after.size());
    const qsizetype stored = qsizetype(before.size());
    qsizetype shift = 0;
    if (!before.empty()) {
        shift = -1;
        for (qsizetype i = 0; i < count && shift < 0; ++i) {
            if (sameAsStored(after[i], before.front()))
                shift = i;
        }
        if (shift < 0)
            shift = 0;
    }
    const auto putAt = [&](qsizetype i, qint64 seq, Put kind) {
        seqs[i] = seq;
        (kind == Put::Insert ? put.inserted : put.updated).append({seq, after[i]});
    };
    for (qsizetype i = shift - 1; i >= 0; --i)
        putAt(i, places.front++, Put::Insert);
    qsizetype i = shift;
    qsizetype j = 0;
    while (i < count && j < stored) {
        if (sameAsStored(after[i], before[j])) {
            seqs[i++] = beforeSeqs[j++];
        } else if (j + 1 < stored && sameAsStored(after[i], before[j + 1])) {
            dropped.append(beforeSeqs[j++]);
        } else {
            putAt(i++, beforeSeqs[j++], Put::Update);
        }
    }
    while (j < stored)
        dropped.append(beforeSeqs[j++]);
    while (i < count)
        putAt(i++, places.end--, Put::Insert);
    return seqs;
}

template <typename M>
void flushList(const QString &name)
{
    HeldList<M> &entry = heldLists<M>()[name];
    const std::optional<ListPlace> place = placeOf(name);
    if (!entry.dirty || !place)
        return;
    entry.dirty = false;
    State &s = state();
    Places &places = placesOf(place->table);
    PutRows<M> put;
    QList<qint64> dropped;
    if (entry.replace) {
        entry.replace = false;
        s.steps.append(ListDatabase::clearList(place->table, place->account));
        entry.seqs = rowChanges(std::deque<M>(), {}, entry.items, places, put, dropped);
    } else {
        entry.seqs = rowChanges(entry.written, entry.writtenSeqs, entry.items, places, put, dropped);
    }
    entry.written.clear();
    entry.writtenSeqs.clear();
    if (entry.present && !entry.wasPresent)
        s.steps.append(ListDatabase::markList(place->table, place->account));
    if (!dropped.isEmpty())
        s.steps.append(ListDatabase::dropRows(place->table, place->account, std::move(dropped)));
    appendPuts(s.steps, place->table, place->account, std::move(put));
}

void flush()
{
    State &s = state();
    const QHash<QString, std::function<void()>> dirty = std::exchange(s.dirty, {});
    for (const std::function<void()> &write : dirty)
        write();
    s.steps.append(std::exchange(s.afterLists, {}));
    if (s.steps.isEmpty() && s.committed.isEmpty())
        return;
    QList<std::function<void()>> committed = std::exchange(s.committed, {});
    ListDatabase::instance().write(std::exchange(s.steps, {}),
                                   committed.isEmpty() ? std::function<void()>()
                                                       : [committed] {
                                                             for (const auto &done : committed)
                                                                 done();
                                                         },
                                   std::exchange(s.front, {}));
}

template <typename M>
void putInFront(const QString &table, const QString &account, qint64 bound, QList<PutModel<M>> rows)
{
    if (rows.isEmpty())
        return;
    auto waiting = std::make_shared<std::deque<PutModel<M>>>(std::make_move_iterator(rows.begin()),
                                                             std::make_move_iterator(rows.end()));
    State &s = state();
    s.steps.append([table, account, waiting](QSqlDatabase &db) {
        QList<qint64> seqs;
        seqs.reserve(qsizetype(waiting->size()));
        for (const PutModel<M> &row : *waiting)
            seqs.append(row.seq);
        return ListDatabase::insertRows(table, account, std::move(seqs), [waiting](qsizetype i) {
            return json_fields::dump((*waiting)[size_t(i)].model.toJson());
        })(db);
    });
    s.front.append({table, account, bound, [waiting] { return qsizetype(waiting->size()); },
                    [waiting](qsizetype n) { waiting->erase(waiting->begin(), waiting->begin() + n); }});
}

// Stores `list` (in its stored form); with `limit`, only its first entries.
template <typename M>
void storeList(const QString &name, const QList<M> &list, std::optional<qsizetype> limit = std::nullopt)
{
    HeldList<M> &entry = held<M>(name);
    QList<M> stored = storedForm(list);
    if (limit && stored.size() > *limit)
        stored.resize(*limit);
    // Nothing is written when nothing changed.
    if (entry.present && !entry.dirty && sameAsStored(stored, entry.items)) {
        // The same rows; the entries take what they differ in alone (a
        // today list's fresh pings), in place.
        std::move(stored.begin(), stored.end(), entry.items.begin());
        return;
    }
    markDirty(name, entry);
    entry.present = true;
    entry.items = heldForm(std::move(stored));
    changed();
}

HeldText &heldText(const QString &name)
{
    ListDatabase &db = database();
    HeldText &entry = heldTexts()[name];
    if (entry.opening != db.opening()) {
        entry = HeldText();
        entry.opening = db.opening();
    }
    if (const std::optional<QString> text = textToMove(name)) {
        entry.loaded = true;
        entry.text = *text;
        state().steps.append(ListDatabase::putText(name, *text));
        changed();
    }
    if (!entry.loaded) {
        entry.loaded = true;
        if (!state().empty)
            entry.text = db.text(name);
    }
    return entry;
}

void storeText(const QString &name, const QString &text)
{
    HeldText &entry = heldText(name);
    if (entry.text && sameText(*entry.text, text))
        return;
    entry.text = text;
    state().steps.append(ListDatabase::putText(name, text));
    changed();
}

// A location table, as the service delivered it.
void storeTableText(const char *name, const Json &table)
{
    if (notReady([name, table] { storeTableText(name, table); }))
        return;
    storeText(key(name), json_fields::dump(table));
}

// The API history of an earlier version's preference file: its rows go
// into the database, and nothing of it is held.
void moveHistoryFromFile(const QString &name)
{
    const std::optional<Json> array = listToMove(name);
    if (!array)
        return;
    updateApiHistoryList(json_fields::readList<TodayListModel>(*array));
}

// Every list and table the preference file still holds moves in one change.
void moveFileLists()
{
    const QStringList keys = config::settings().allKeys();
    bool any = false;
    State &s = state();
    ++s.batchDepth;
    for (const QString &name : keys) {
        const std::optional<ListPlace> place = placeOf(name);
        if (name == QLatin1String(kApiHistoryList)) {
            moveHistoryFromFile(name);
            any = true;
        } else if (place && place->table == QLatin1String("port_forward")) {
            held<PortForwardModel>(name);
            any = true;
        } else if (place) {
            held<TodayListModel>(name);
            any = true;
        } else if (isTextName(name)) {
            heldText(name);
            any = true;
        }
    }
    --s.batchDepth;
    if (any && s.batchDepth == 0)
        flush();
}

std::optional<Json> storedJson(const QString &name, bool (Json::*isShape)() const noexcept)
{
    const std::optional<QString> text = heldText(name).text;
    std::optional<Json> json = text ? json_fields::parse(*text) : std::nullopt;
    if (!json || !((*json).*isShape)())
        return std::nullopt;
    return json;
}

template <typename M>
std::optional<CountryTable<M>> storedCountryTable(const QString &name)
{
    if (notReady())
        return std::nullopt;
    const std::optional<Json> object = storedJson(name, &Json::is_object);
    if (!object)
        return std::nullopt;
    CountryTable<M> table;
    for (const auto &[country, list] : object->items()) {
        if (list.is_array())
            table.append({QString::fromStdString(country), json_fields::readList<M>(list)});
    }
    return table;
}

// --- port table ---

struct PortRange
{
    qint64 first;
    qint64 last;
};

PortRange portRange()
{
    const qint64 first = config::storedInt(key(config::kBeginPort)).value_or(30000);
    const qint64 count = config::storedInt(key(config::kPortNum)).value_or(50);
    return {first, first + count - 1};
}

QList<PortForwardModel> defaultTable()
{
    const PortRange range = portRange();
    QList<PortForwardModel> table;
    for (qint64 port = range.first; port <= range.last; ++port)
        table.append(PortForwardModel::freePort(QString::number(port)));
    return table;
}

// The stored table, or none when it is missing or holds no readable entry.
std::optional<QList<PortForwardModel>> storedPortTable()
{
    std::optional<QList<PortForwardModel>> table = storedList<PortForwardModel>(key(kPortForwardListData));
    if (!table || table->isEmpty())
        return std::nullopt;
    return table;
}

QList<PortForwardModel> storedOrDefaultTable()
{
    if (std::optional<QList<PortForwardModel>> table = storedPortTable())
        return std::move(*table);
    return defaultTable();
}

QList<PortForwardModel> storePortTable(const QList<PortForwardModel> &table)
{
    storeList(key(kPortForwardListData), table);
    return table;
}

// --- extracted-line lists ---

std::optional<QList<TodayListModel>> youngEntries(const QString &name, qint64 now)
{
    std::optional<QList<TodayListModel>> list = storedList<TodayListModel>(name);
    if (list)
        list->removeIf([now](const TodayListModel &entry) { return !entry.isYoungerThanDay(now); });
    return list;
}

QList<TodayListModel> storedEntries(const QString &name)
{
    return storedList<TodayListModel>(name).value_or(QList<TodayListModel>());
}

QString todayKey() { return config::accountKey(key(kTodayListData)); }
QString apiTodayKey(const QString &account) { return config::accountKey(key(kAPITodayList), account); }
QString apiTodayKey() { return apiTodayKey(config::accountName()); }

// Stores an account's API today list as shown.  An IP the list no longer
// shows leaves it with the older rows its entry hid (once the list's own
// rows are written: a row may take another entry in place).
void storeApiTodayList(const QString &name, const QList<TodayListModel> &list)
{
    QSet<QString> leaving;
    for (const TodayListModel &entry : held<TodayListModel>(name).items) {
        if (!entry.ip.isEmpty())
            leaving.insert(entry.ip);
    }
    for (const TodayListModel &entry : list)
        leaving.remove(entry.ip);
    if (const std::optional<ListPlace> place = placeOf(name); place && !leaving.isEmpty())
        state().afterLists.append(ListDatabase::dropIps(place->table, place->account, QStringList(leaving.cbegin(), leaving.cend())));
    storeList(name, list, kApiTodayListLimit);
}

// Takes no longer bound: an entry whose port another entry took.  Gives
// whether it changed.
bool loseBinding(TodayListModel &entry)
{
    const bool bound = entry.BindPort != QString() || entry.port != 0 || entry.isBind != false;
    entry.BindPort = QString();
    entry.port = 0;
    entry.isBind = false;
    return bound;
}

// Puts reported entries first in an account's API today list, in their
// order, each with the port it binds (none matches none).  The entries bound
// more than a day ago leave, each entry unbinds the older ones of its port,
// and the list keeps its bound.  Every entry is a row of the database, but
// the list held is what the views show: each IP's newest entry, so an entry
// hides the older one of its IP (whose row stays).  Only the rows that
// changed are written.
void takeIntoApiToday(const QString &name, const QList<TodayListModel> &entries,
                      const QList<std::optional<int>> &ports, qint64 now)
{
    HeldList<TodayListModel> &held = local_storage::held<TodayListModel>(name);
    // While a change of the whole list is gathered, its flush finds the rows;
    // otherwise the list and its places go in step, and the rows are found
    // here.
    const std::optional<ListPlace> place = held.dirty ? std::nullopt : placeOf(name);
    const bool tracked = place.has_value();
    std::deque<TodayListModel> &items = held.items;
    std::deque<qint64> &seqs = held.seqs;
    QList<qint64> dropped;
    PutRows<TodayListModel> put;

    qsizetype kept = 0;
    std::optional<qint64> highestAged;
    for (qsizetype i = 0; i < qsizetype(items.size()); ++i) {
        if (items[i].isOlderThanDay(now)) {
            if (tracked) {
                dropped.append(seqs[i]);
                highestAged = std::max(highestAged.value_or(seqs[i]), seqs[i]);
            }
            continue;
        }
        if (kept != i) {
            items[kept] = std::move(items[i]);
            if (tracked)
                seqs[kept] = seqs[i];
        }
        ++kept;
    }
    items.resize(kept);
    if (tracked)
        seqs.resize(kept);
    // The rows an aged entry hid are older still: they go with it, short of
    // any entry still shown.
    std::optional<qint64> agedThrough = highestAged;
    if (agedThrough && !seqs.empty())
        agedThrough = std::min(*agedThrough, *std::min_element(seqs.cbegin(), seqs.cend()) - 1);

    // None is a key of its own: it matches the entries without a port.  An
    // entry that a newer one of its IP hides keeps its row as it was.
    const std::set<std::optional<int>> taken(ports.cbegin(), ports.cend());
    QSet<QString> reportedIps;
    for (const TodayListModel &entry : entries) {
        if (!entry.ip.isEmpty())
            reportedIps.insert(entry.ip);
    }
    for (qsizetype i = 0; i < qsizetype(items.size()); ++i) {
        if (taken.count(items[i].port) && !reportedIps.contains(items[i].ip) && loseBinding(items[i]) && tracked)
            put.updated.append({seqs[i], items[i]});
    }

    // An entry of the report whose port a later one takes is no longer bound.
    QList<bool> takenLater(entries.size(), false);
    std::set<std::optional<int>> later;
    for (qsizetype k = entries.size() - 1; k >= 0; --k)
        takenLater[k] = !later.insert(ports.at(k)).second;
    const QList<TodayListModel> added = storedForm(entries);
    Places *places = tracked ? &placesOf(place->table) : nullptr;
    QList<std::pair<TodayListModel, qint64>> front;
    front.reserve(added.size());
    for (qsizetype k = 0; k < added.size(); ++k) {
        TodayListModel entry = added.at(k);
        if (takenLater.at(k))
            loseBinding(entry);
        qint64 seq = 0;
        if (tracked) {
            seq = places->front++;
            put.inserted.append({seq, entry});
        }
        front.append({std::move(entry), seq});
    }
    // Newest first; an IP shown once, at its newest entry.
    QSet<QString> shown;
    std::deque<TodayListModel> newItems;
    std::deque<qint64> newSeqs;
    for (auto it = front.rbegin(); it != front.rend(); ++it) {
        if (!it->first.ip.isEmpty()) {
            if (shown.contains(it->first.ip))
                continue;
            shown.insert(it->first.ip);
        }
        newItems.push_back(std::move(it->first));
        newSeqs.push_back(it->second);
    }
    for (qsizetype i = 0; i < qsizetype(items.size()); ++i) {
        if (!items[i].ip.isEmpty() && shown.contains(items[i].ip))
            continue;
        newItems.push_back(std::move(items[i]));
        if (tracked)
            newSeqs.push_back(seqs[i]);
    }
    items = std::move(newItems);
    if (tracked)
        seqs = std::move(newSeqs);

    if (qsizetype(items.size()) > kApiTodayListLimit) {
        if (tracked)
            dropped.append(QList<qint64>(seqs.cbegin() + kApiTodayListLimit, seqs.cend()));
        items.resize(kApiTodayListLimit);
        if (tracked)
            seqs.resize(kApiTodayListLimit);
    }
    const bool wasPresent = std::exchange(held.present, true);
    if (tracked) {
        State &s = state();
        if (!wasPresent)
            s.steps.append(ListDatabase::markList(place->table, place->account));
        // A row changed and then cut by the bound is put, then dropped.
        if (!put.updated.isEmpty())
            s.steps.append(putModels(place->table, place->account, std::move(put.updated), Put::Update));
        putInFront(place->table, place->account, kApiTodayListLimit, std::move(put.inserted));
        if (!dropped.isEmpty())
            s.steps.append(ListDatabase::dropRows(place->table, place->account, std::move(dropped)));
        if (agedThrough)
            s.steps.append(ListDatabase::dropThrough(place->table, place->account, *agedThrough));
        s.steps.append(ListDatabase::keepFront(place->table, place->account, kApiTodayListLimit));
    }
    changed();
}

} // namespace

qint64 nowSeconds() { return QDateTime::currentSecsSinceEpoch(); }

detail::WriteBatch::WriteBatch() { ++state().batchDepth; }

detail::WriteBatch::~WriteBatch()
{
    if (--state().batchDepth == 0)
        flush();
}

bool isReady() { return database().isReady(); }

void whenReady(QObject *context, std::function<void()> ready, ListDatabase::Turn turn)
{
    database().whenReady(context, std::move(ready), turn);
}

bool waitReady()
{
    if (!ListDatabase::instance().waitReady())
        return false;
    database();
    return true;
}

bool writeListsNow()
{
    waitReady();
    flush();
    return ListDatabase::instance().waitWritten();
}

void clearStoredLists()
{
    waitReady();
    ++g_clears;
    ListDatabase &db = database();
    State &s = state();
    s.dirty.clear();
    s.steps.clear();
    s.afterLists.clear();
    s.front.clear();
    s.committed.clear();
    s.moving.clear();
    s.places.clear();
    s.empty = true;
    heldLists<PortForwardModel>().clear();
    heldLists<TodayListModel>().clear();
    heldTexts().clear();
    s.historyKnown = true;
    s.historyPresent = false;
    s.historyCount = 0;
    db.write({ListDatabase::clearAll()});
    emit db.historyReplaced(QString());
}

bool closeConnections()
{
    const bool written = writeListsNow();
    if (ListDatabase::isOpen())
        ListDatabase::instance().closeConnections();
    return written;
}

void closeDatabase()
{
    if (!ListDatabase::isOpen())
        return;
    // What waited for the lists is applied to what the database holds, and
    // written with the rest.
    if (!ListDatabase::instance().isReady() && ListDatabase::instance().readForLastWrite())
        database();
    flush();
    ListDatabase::close();
    heldLists<PortForwardModel>().clear();
    heldLists<TodayListModel>().clear();
    heldTexts().clear();
    state() = State();
}

QList<PortForwardModel> getPortForwardList()
{
    if (notReady())
        return {};
    if (std::optional<QList<PortForwardModel>> table = storedPortTable())
        return std::move(*table);
    return storePortTable(defaultTable());
}

QList<PortForwardModel> updatePortForwardList(int type, const QString &port, const std::optional<QString> &bindIP,
                                              const std::optional<QString> &city,
                                              const std::optional<QString> &country, const BoundModels &models)
{
    if (notReady([=] { updatePortForwardList(type, port, bindIP, city, country, models); }))
        return {};
    const auto bind = [&](PortForwardModel &entry) {
        entry.type = type;
        entry.bindIP = bindIP;
        entry.city = city;
        entry.Country = country;
        entry.lineModel = models.lineModel;
        entry.todayListModel = models.todayListModel;
        entry.favoriteListModel = models.favoriteListModel;
        entry.staticIPModel = models.staticIPModel;
    };
    const bool binds = bindIP && !bindIP->isEmpty();
    QList<PortForwardModel> table = storedOrDefaultTable();
    bool recorded = false;
    for (PortForwardModel &entry : table) {
        if (binds && entry.bindIP == bindIP)
            entry.unbind();
        if (entry.port == port) {
            bind(entry);
            recorded = true;
        }
    }
    if (binds && !recorded) {
        PortForwardModel entry = PortForwardModel::freePort(port);
        bind(entry);
        table.append(entry);
    }
    return storePortTable(table);
}

QList<PortForwardModel> updateSetPort()
{
    if (notReady([] { updateSetPort(); }))
        return {};
    std::optional<QList<PortForwardModel>> table = storedPortTable();
    if (!table)
        return storePortTable(defaultTable());
    const PortRange range = portRange();
    table->removeIf([&](const PortForwardModel &entry) {
        bool ok = false;
        const qint64 port = entry.port.toLongLong(&ok);
        const bool inRange = ok && port >= range.first && port <= range.last;
        return !inRange && !entry.isBound();
    });
    return storePortTable(*table);
}

QList<PortForwardModel> updateBeginPortAndEndPort(int first, int last)
{
    if (notReady([=] { updateBeginPortAndEndPort(first, last); }))
        return {};
    QList<PortForwardModel> bound;
    if (const std::optional<QList<PortForwardModel>> table = storedPortTable()) {
        for (const PortForwardModel &entry : *table) {
            if (entry.isBound())
                bound.append(entry);
        }
    }
    QList<PortForwardModel> ranged;
    for (qint64 port = first; port <= last; ++port) {
        const QString text = QString::number(port);
        const auto held = std::find_if(bound.begin(), bound.end(),
                                       [&](const PortForwardModel &entry) { return entry.port == text; });
        if (held != bound.end()) {
            ranged.append(*held);
            bound.erase(held);
        } else {
            ranged.append(PortForwardModel::freePort(text));
        }
    }
    return storePortTable(bound + ranged);
}

QList<PortForwardModel> freePortForwardList()
{
    if (notReady([] { freePortForwardList(); }))
        return {};
    QList<PortForwardModel> table = storedOrDefaultTable();
    for (PortForwardModel &entry : table)
        entry.unbind();
    return storePortTable(table);
}

QList<PortForwardModel> freePortForward(const QString &port)
{
    if (notReady([=] { freePortForward(port); }))
        return {};
    QList<PortForwardModel> table = storedOrDefaultTable();
    for (PortForwardModel &entry : table) {
        if (entry.port == port)
            entry.unbind();
    }
    return storePortTable(table);
}

QList<PortForwardModel> freeBindIP(const QString &bindIP)
{
    if (notReady([=] { freeBindIP(bindIP); }))
        return {};
    QList<PortForwardModel> table = storedOrDefaultTable();
    for (PortForwardModel &entry : table) {
        if (!bindIP.isEmpty() && entry.bindIP == bindIP)
            entry.unbind();
    }
    return storePortTable(table);
}

std::optional<QList<PortForwardModel>> addMissingPorts(const QStringList &ports)
{
    if (notReady([=] { addMissingPorts(ports); }))
        return std::nullopt;
    std::optional<QList<PortForwardModel>> table = storedPortTable();
    if (!table)
        return std::nullopt;
    QSet<QString> held;
    for (const PortForwardModel &entry : std::as_const(*table))
        held.insert(entry.port);
    bool grew = false;
    for (const QString &port : ports) {
        if (held.contains(port))
            continue;
        held.insert(port);
        table->prepend(PortForwardModel::freePort(port));
        grew = true;
    }
    return grew ? storePortTable(*table) : *table;
}

std::optional<QList<TodayListModel>> getTodayList(qint64 now)
{
    if (notReady())
        return std::nullopt;
    return youngEntries(todayKey(), now);
}

namespace {
void addTodayListOf(const QString &name, const TodayListModel &entry, qint64 now)
{
    QList<TodayListModel> list = storedEntries(name);
    public_methods::removeMoreThan24(list, now);
    list.prepend(entry);
    storeList(name, list);
}
} // namespace

void addTodayList(const TodayListModel &entry, qint64 now)
{
    whenRead([name = todayKey(), entry, now] { addTodayListOf(name, entry, now); });
}

void updateTodayList(const QList<TodayListModel> &list)
{
    whenRead([name = todayKey(), list] { storeList(name, list); });
}


std::optional<QList<TodayListModel>> getAPITodayList(qint64 now)
{
    if (notReady())
        return std::nullopt;
    return youngEntries(apiTodayKey(), now);
}

void addAPITodayList(const TodayListModel &entry, std::optional<int> port, qint64 now)
{
    whenRead([name = apiTodayKey(), entry, port, now] { takeIntoApiToday(name, {entry}, {port}, now); });
}

void addAPITodayList(const QList<TodayListModel> &entries, qint64 now)
{
    addAPITodayListFor(config::accountName(), entries, now);
}

void addAPITodayListFor(const QString &account, const QList<TodayListModel> &entries, qint64 now)
{
    QList<std::optional<int>> ports;
    ports.reserve(entries.size());
    for (const TodayListModel &entry : entries)
        ports.append(entry.port);
    whenRead([name = apiTodayKey(account), entries, ports, now] { takeIntoApiToday(name, entries, ports, now); });
}

void updateAPITodayList(const QList<TodayListModel> &list)
{
    whenRead([name = apiTodayKey(), list] { storeApiTodayList(name, list); });
}

void unbindAPITodayList(const QString &account, const std::optional<QString> &port)
{
    if (notReady([=] { unbindAPITodayList(account, port); }))
        return;
    const QString name = apiTodayKey(account);
    std::optional<QList<TodayListModel>> list = youngEntries(name, nowSeconds());
    if (!list)
        list.emplace();
    for (TodayListModel &entry : *list) {
        entry.type = 1;
        if (!port || (entry.port && QString::number(*entry.port) == *port)) {
            entry.isBind = false;
            entry.BindPort = QString();
            entry.port = 0;
        }
    }
    storeApiTodayList(name, *list);
}

void removeAPIMoreThan24(QList<TodayListModel> &list, qint64 now)
{
    public_methods::removeMoreThan24(list, now);
    whenRead([name = apiTodayKey(), list] { storeApiTodayList(name, list); });
}

qint64 apiHistoryCount()
{
    if (notReady())
        return 0;
    return historyState().historyCount;
}

bool hasApiHistoryList()
{
    if (notReady())
        return false;
    return historyState().historyPresent;
}

QList<qint64> addApiHistoryList(const QList<TodayListModel> &list)
{
    if (notReady([list] { addApiHistoryList(list); }))
        return {};
    if (list.isEmpty())
        return {};
    // Only the new rows are written, and the oldest past the bound dropped
    // there: the history is never read whole.
    State &s = historyState();
    const QString table = QString::fromLatin1(ListDatabase::kHistoryTable);
    Places &places = placesOf(table);
    QList<PutModel<TodayListModel>> rows;
    QList<qint64> seqs;
    rows.reserve(list.size());
    for (const TodayListModel &added : storedForm(list)) {
        const qint64 seq = places.front++;
        rows.append({seq, added});
        seqs.prepend(seq);
    }
    if (!std::exchange(s.historyPresent, true))
        s.steps.append(ListDatabase::markList(table, QString()));
    putInFront(table, QString(), kApiHistoryLimit, std::move(rows));
    s.historyCount += list.size();
    if (s.historyCount > kApiHistoryLimit) {
        s.historyCount = kApiHistoryLimit;
        s.steps.append(ListDatabase::keepFront(table, QString(), kApiHistoryLimit));
    }
    changed();
    return seqs;
}

void updateApiHistoryList(const QList<TodayListModel> &list)
{
    if (notReady([list] { updateApiHistoryList(list); }))
        return;
    State &s = historyState();
    const QString table = QString::fromLatin1(ListDatabase::kHistoryTable);
    Places &places = placesOf(table);
    QList<TodayListModel> stored = storedForm(list);
    if (stored.size() > kApiHistoryLimit)
        stored.resize(kApiHistoryLimit);
    // The list's first entry stands highest.
    QList<PutModel<TodayListModel>> rows;
    rows.reserve(stored.size());
    places.front += stored.size();
    qint64 seq = places.front;
    for (TodayListModel &entry : stored)
        rows.append({--seq, std::move(entry)});
    s.steps.append(ListDatabase::clearList(table, QString()));
    if (!std::exchange(s.historyPresent, true))
        s.steps.append(ListDatabase::markList(table, QString()));
    if (!rows.isEmpty())
        s.steps.append(putModels(table, QString(), std::move(rows), Put::Insert));
    s.historyCount = stored.size();
    changed();
    emit database().historyReplaced(QString());
}

std::optional<QList<CountryModel>> getAreaJsonList()
{
    if (notReady())
        return std::nullopt;
    HeldText &entry = heldText(key(kAreaJson));
    if (!entry.text)
        return std::nullopt;
    if (!entry.parsedFrom || !sameText(*entry.parsedFrom, *entry.text)) {
        const std::optional<Json> array = json_fields::parse(*entry.text);
        entry.countries = array && array->is_array() ? std::optional(json_fields::readList<CountryModel>(*array))
                                                     : std::nullopt;
        entry.parsedFrom = entry.text;
    }
    return entry.countries;
}

void saveAreaJson(const Json &countries) { storeTableText(kAreaJson, countries); }

std::optional<CountryTable<IspModel>> getIspJsonMap() { return storedCountryTable<IspModel>(key(kIspJson)); }

void saveIspJson(const Json &ispMap) { storeTableText(kIspJson, ispMap); }

std::optional<CountryTable<PostalModel>> getPostalJsonMap() { return storedCountryTable<PostalModel>(key(kPostalJson)); }

void LocaAddDefualDM(int mode) { config::storeValue(key(kDefualDM), mode); }

int LocaGetDefualDM() { return config::storedInt(key(kDefualDM)).value_or(0); }

} // namespace local_storage
