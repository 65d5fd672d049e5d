/*
 * Keeps the program's lists and a few settings under config keys and holds the lists parsed in
 * memory, so that reading one again costs a text comparison instead of a parse. A list read goes
 * through held(), which reloads when the stored text differs from the remembered one; a list
 * change goes through storeList(), which reuses the JSON of unchanged entries and writes at once
 * or, inside a WriteBatch, when the outermost batch ends. The port table and extracted-line
 * functions load a copy, edit it and store the whole list again. The held lists, the batch depth
 * and the pending writes are shared statics without a lock, so calls must not overlap across
 * threads.
 */
#include "utils/local_storage.h"

#include "common/config.h"
#include "utils/public_methods.h"

#include <QDateTime>
#include <QHash>
#include <QSet>

#include <functional>
#include <utility>

using json_fields::Json;

namespace local_storage {

namespace {

QString key(const char *name) { return QString::fromLatin1(name); }

// Unset, unparsable and wrongly shaped texts all give none. Unlike held(), this parses on every
// call and leaves an unreadable text in the store.
std::optional<Json> storedJson(const QString &name, bool (Json::*isShape)() const noexcept)
{
    const std::optional<QString> text = config::storedText(name);
    std::optional<Json> json = text ? json_fields::parse(*text) : std::nullopt;
    if (!json || !((*json).*isShape)())
        return std::nullopt;
    return json;
}

// The same text: the store hands back the text it was given, so most checks
// end at the first comparison.
bool sameText(const QString &a, const QString &b)
{
    return (a.constData() == b.constData() && a.size() == b.size()) || a == b;
}

// What the program keeps of a model is its JSON form: the display fields
// (such as the invalid list's stamp) are not stored, so the lists held in
// memory do not keep them either.
bool hasDisplayFields(const TodayListModel &m)
{
    // A field tested here must also be cleared by the matching dropDisplayFields, and the other
    // way round: storedForm() clears only the entries this test reports.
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
    // The nested models are optional parts of an entry, so each is tested before it is
    // dereferenced.
    if (m.todayListModel)
        dropDisplayFields(*m.todayListModel);
    if (m.staticIPModel)
        dropDisplayFields(*m.staticIPModel);
}

template <typename M>
QList<M> storedForm(QList<M> list)
{
    // The test reads through as_const because a non-const access would detach the shared list. The
    // entries are therefore copied only when one of them really has something to clear, and the
    // caller's list keeps its own contents.
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (hasDisplayFields(std::as_const(list).at(i)))
            dropDisplayFields(list[i]);
    }
    return list;
}

// One stored list as held in memory: the text the store holds for it (none
// when unset), its entries (none when that text is no JSON array) and, once
// written, each entry's JSON text.  The entries may run ahead of the text
// while inOneWrite holds the write back.
template <typename M>
struct HeldList
{
    // Tells a key never looked up from one looked up and found unset; both have no text and no
    // list.
    bool read = false;
    std::optional<QString> text;
    std::optional<QList<M>> list;
    QList<QString> entryTexts;
};

// The JSON texts of `list`, taking over those of the entries `held` already
// wrote.  The lists change by entries put first, entries dropped at the end
// and entries changed in place, so the old entries are looked for shifted by
// the number put first.
template <typename M>
QList<QString> entryTextsOf(const QList<M> &list, const QList<M> &held, const QList<QString> &heldTexts)
{
    // Finds how far the old entries moved. With held [a, b, c] and list [n, a, b2], a is found at
    // 1, so shift is 1: a takes over text 0, while n (old index -1) and b2 (unequal to b) are
    // dumped. If the old first entry is gone or changed, shift stays -1 and every entry is dumped,
    // which is slower but gives the same texts.
    qsizetype shift = -1;
    // The sizes differ after a fresh read, when the entries are known but their texts are not;
    // indexing the texts then would run past their end.
    if (!held.isEmpty() && heldTexts.size() == held.size()) {
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (list.at(i) == held.first()) {
                shift = i;
                break;
            }
        }
    }
    QList<QString> texts;
    texts.reserve(list.size());
    for (qsizetype i = 0; i < list.size(); ++i) {
        const qsizetype old = i - shift;
        // Reuse rests on the model's equality: a stored field that operator== ignored would keep
        // its old text here and the change would never be written.
        if (shift >= 0 && old >= 0 && old < held.size() && list.at(i) == held.at(old))
            texts.append(heldTexts.at(old));
        else
            texts.append(json_fields::dump(list.at(i).toJson()));
    }
    return texts;
}

template <typename M>
QHash<QString, HeldList<M>> &heldLists()
{
    // One table per model type, so a key must be used with the same M throughout; another type
    // would hold a second, separate copy of the list.
    static QHash<QString, HeldList<M>> held;
    return held;
}

// Writes held back by inOneWrite: the key and how to write it.
int g_batchDepth = 0;
QHash<QString, std::function<void()>> &pendingWrites()
{
    static QHash<QString, std::function<void()>> pending;
    return pending;
}

template <typename M>
HeldList<M> &held(const QString &name)
{
    // The reference points into a QHash, and inserting another key of the same type can invalidate
    // it. Finish with one entry before asking for the next.
    HeldList<M> &entry = heldLists<M>()[name];
    const std::optional<QString> text = config::storedText(name);
    // During a batch the remembered text is still the stored one, so the entry counts as current
    // and callers see the changes not yet written. When the texts differ, the stored one wins: the
    // pending write for this key is cancelled, since it would overwrite the newer text.
    const bool current =
        entry.read && entry.text.has_value() == text.has_value() && (!text || sameText(*text, *entry.text));
    if (!current) {
        // Unread, or changed in the store by another writer.
        pendingWrites().remove(name);
        const std::optional<Json> array = text ? json_fields::parse(*text) : std::nullopt;
        entry.read = true;
        // Texts left from the earlier list could match the new one in number and be taken for its
        // entries.
        entry.entryTexts.clear();
        if (text && !(array && array->is_array())) {
            // A text that is no list is dropped, not kept in the file unread.
            config::dropUnreadable(name);
            // Remembering the key as unset makes the next call find it current once the store has
            // no text for it.
            entry.text = std::nullopt;
            entry.list = std::nullopt;
            return entry;
        }
        entry.text = text;
        entry.list = array ? std::optional(json_fields::readList<M>(*array)) : std::nullopt;
    }
    return entry;
}

template <typename M>
std::optional<QList<M>> storedList(const QString &name)
{
    // Hands out a copy, so callers may filter and edit it without touching the held list; only
    // storeList() changes that.
    return held<M>(name).list;
}

template <typename M>
void writeHeld(const QString &name)
{
    // Joins whatever entry texts are held when it runs, not when it was queued, so a delayed write
    // stores the latest state.
    HeldList<M> &entry = heldLists<M>()[name];
    // The array's JSON text, as a whole-list dump writes it.
    qsizetype size = 2 + entry.entryTexts.size();
    for (const QString &part : std::as_const(entry.entryTexts))
        size += part.size();
    QString text;
    text.reserve(size);
    text += u'[';
    for (qsizetype i = 0; i < entry.entryTexts.size(); ++i) {
        if (i > 0)
            text += u',';
        text += entry.entryTexts.at(i);
    }
    text += u']';
    config::storeValue(name, text);
    // Remembered after storing, so that the next held() recognises this text as its own and does
    // not parse it again.
    entry.text = text;
}

// Stores `list`; with `maxChars`, only its first entries whose JSON texts
// together stay within that many characters (the lists are newest first, so
// the oldest go).
template <typename M>
void storeList(const QString &name, const QList<M> &list, std::optional<qsizetype> maxChars = std::nullopt)
{
    HeldList<M> &entry = held<M>(name);
    QList<M> stored = storedForm(list);
    // Needs the old list and the old texts as a pair, so it must run before either is replaced.
    entry.entryTexts = entryTextsOf(stored, entry.list.value_or(QList<M>()), entry.entryTexts);
    if (maxChars) {
        // Starts at 2 for the brackets and counts a comma for every entry, one more than is
        // written. With a limit of 20 and two texts of 10 characters, the first brings the weight
        // to 13 and the second would make 24, so one is kept. If even the first does not fit, an
        // empty list is stored.
        qsizetype weight = 2;
        qsizetype kept = 0;
        while (kept < entry.entryTexts.size() && weight + entry.entryTexts.at(kept).size() + 1 <= *maxChars)
            weight += entry.entryTexts.at(kept++).size() + 1;
        // Texts and entries are cut to the same length, because entryTextsOf() pairs them by
        // index.
        entry.entryTexts.resize(kept);
        stored.resize(kept);
    }
    entry.list = std::move(stored);
    if (g_batchDepth > 0) {
        // Keyed by name, so several changes to one list within a batch end in a single write.
        pendingWrites().insert(name, [name] { writeHeld<M>(name); });
        return;
    }
    writeHeld<M>(name);
}

template <typename M>
std::optional<CountryTable<M>> storedCountryTable(const QString &name)
{
    const std::optional<Json> object = storedJson(name, &Json::is_object);
    if (!object)
        return std::nullopt;
    CountryTable<M> table;
    // A country whose value is not an array is skipped; the others are still returned.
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
    // The last port is included: the defaults give 30000 to 30049. A count of 0 puts last below
    // first, which makes the range empty.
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
    // The held and stored copy loses its display fields, while the returned table is the one
    // passed in.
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

void storeApiTodayList(const QString &name, const QList<TodayListModel> &list)
{
    storeList(name, list, kApiTodayListMaxChars);
}

} // namespace

qint64 nowSeconds() { return QDateTime::currentSecsSinceEpoch(); }

detail::WriteBatch::WriteBatch() { ++g_batchDepth; }

detail::WriteBatch::~WriteBatch()
{
    // Batches nest: an inner one only lowers the depth, and the outermost one writes.
    if (--g_batchDepth > 0)
        return;
    // The pending writes are taken out before they run, so the loop never walks a table that is
    // being changed. They run in hash order, so no key may depend on another being written first.
    const QHash<QString, std::function<void()>> pending = std::exchange(pendingWrites(), {});
    for (const std::function<void()> &write : pending)
        write();
}

QList<PortForwardModel> getPortForwardList()
{
    if (std::optional<QList<PortForwardModel>> table = storedPortTable())
        return std::move(*table);
    // A read that finds no table, or an empty one, also writes the default, so later calls start
    // from the same stored table.
    return storePortTable(defaultTable());
}

QList<PortForwardModel> updatePortForwardList(int type, const QString &port, const std::optional<QString> &bindIP,
                                              const std::optional<QString> &city,
                                              const std::optional<QString> &country, const BoundModels &models)
{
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
    // Without this test an empty bindIP would match entries that hold an equally empty one and
    // unbind them.
    const bool binds = bindIP && !bindIP->isEmpty();
    QList<PortForwardModel> table = storedOrDefaultTable();
    bool recorded = false;
    for (PortForwardModel &entry : table) {
        // Unbinding comes before binding, so an address moves from its old port to the new one. An
        // entry that already has both the address and the port is cleared and then filled again.
        if (binds && entry.bindIP == bindIP)
            entry.unbind();
        if (entry.port == port) {
            bind(entry);
            recorded = true;
        }
    }
    // A port outside the table is added only for a real address; without one, an unknown port
    // changes nothing.
    if (binds && !recorded) {
        PortForwardModel entry = PortForwardModel::freePort(port);
        bind(entry);
        table.append(entry);
    }
    return storePortTable(table);
}

QList<PortForwardModel> updateSetPort()
{
    std::optional<QList<PortForwardModel>> table = storedPortTable();
    if (!table)
        return storePortTable(defaultTable());
    const PortRange range = portRange();
    // Drops entries that are both unbound and outside the configured range. A bound port survives
    // wherever it lies, and a port text that is no number counts as outside. Ports missing from
    // the range are not added.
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
    QList<PortForwardModel> bound;
    if (const std::optional<QList<PortForwardModel>> table = storedPortTable()) {
        for (const PortForwardModel &entry : *table) {
            if (entry.isBound())
                bound.append(entry);
        }
    }
    QList<PortForwardModel> ranged;
    // Counts in qint64, so a last port equal to the largest int still ends the loop.
    for (qint64 port = first; port <= last; ++port) {
        const QString text = QString::number(port);
        const auto held = std::find_if(bound.begin(), bound.end(),
                                       [&](const PortForwardModel &entry) { return entry.port == text; });
        if (held != bound.end()) {
            ranged.append(*held);
            // What is left in bound after the loop lies outside the range and goes in front. With
            // 30005 and 31000 bound and a range of 30000 to 30009, the result is 31000 followed by
            // the ten ports, 30005 still bound.
            bound.erase(held);
        } else {
            ranged.append(PortForwardModel::freePort(text));
        }
    }
    return storePortTable(bound + ranged);
}

QList<PortForwardModel> freePortForwardList()
{
    QList<PortForwardModel> table = storedOrDefaultTable();
    for (PortForwardModel &entry : table)
        entry.unbind();
    return storePortTable(table);
}

QList<PortForwardModel> freePortForward(const QString &port)
{
    // With no table stored, this starts from the default one, so the call also stores that table.
    QList<PortForwardModel> table = storedOrDefaultTable();
    for (PortForwardModel &entry : table) {
        if (entry.port == port)
            entry.unbind();
    }
    return storePortTable(table);
}

QList<PortForwardModel> freeBindIP(const QString &bindIP)
{
    QList<PortForwardModel> table = storedOrDefaultTable();
    for (PortForwardModel &entry : table) {
        if (!bindIP.isEmpty() && entry.bindIP == bindIP)
            entry.unbind();
    }
    return storePortTable(table);
}

std::optional<QList<PortForwardModel>> addMissingPorts(const QStringList &ports)
{
    std::optional<QList<PortForwardModel>> table = storedPortTable();
    // Does not fall back to the default table: with nothing stored, nothing is created.
    if (!table)
        return std::nullopt;
    QSet<QString> held;
    for (const PortForwardModel &entry : std::as_const(*table))
        held.insert(entry.port);
    bool grew = false;
    for (const QString &port : ports) {
        if (held.contains(port))
            continue;
        // Recording the port at once keeps one named twice in `ports` from being added twice. Each
        // new port goes to the front, so the last of them ends up first.
        held.insert(port);
        table->prepend(PortForwardModel::freePort(port));
        grew = true;
    }
    return grew ? storePortTable(*table) : *table;
}

std::optional<QList<TodayListModel>> getTodayList(qint64 now) { return youngEntries(todayKey(), now); }

void addTodayList(const TodayListModel &entry, qint64 now)
{
    const QString name = todayKey();
    QList<TodayListModel> list = storedEntries(name);
    // Trimming runs before the new entry is put first, so the new entry itself is not subject to
    // it.
    public_methods::removeMoreThan24(list, now);
    list.prepend(entry);
    storeList(name, list);
}

void updateTodayList(const QList<TodayListModel> &list) { storeList(todayKey(), list); }

std::optional<QList<TodayListModel>> getAPITodayList(qint64 now) { return youngEntries(apiTodayKey(), now); }

void addAPITodayList(const TodayListModel &entry, std::optional<int> port, qint64 now)
{
    const QString name = apiTodayKey();
    QList<TodayListModel> list = storedEntries(name);
    public_methods::removeMoreThan24(list, now);
    // A port belongs to the newest line that took it, so older entries holding it are released
    // first. Two empty optionals compare equal, so without a `port` the entries that have none are
    // matched too.
    for (TodayListModel &older : list) {
        if (older.port == port) {
            older.BindPort = QString();
            older.port = 0;
            older.isBind = false;
        }
    }
    list.prepend(entry);
    storeApiTodayList(name, list);
}

void updateAPITodayList(const QList<TodayListModel> &list) { storeApiTodayList(apiTodayKey(), list); }

void unbindAPITodayList(const QString &account, const std::optional<QString> &port)
{
    const QString name = apiTodayKey(account);
    // The age filter only edits a copy, but the store at the end makes it lasting: entries past a
    // day disappear from the account's list. An account with no list gets an empty one.
    std::optional<QList<TodayListModel>> list = youngEntries(name, nowSeconds());
    if (!list)
        list.emplace();
    for (TodayListModel &entry : *list) {
        // Set on every remaining entry, whether or not its port matches; only the release below
        // depends on the port, and no `port` releases them all.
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
    // Trims the caller's list in place. The character limit applies to the stored copy alone, so
    // the caller may keep more entries than were written.
    public_methods::removeMoreThan24(list, now);
    storeApiTodayList(apiTodayKey(), list);
}

std::optional<QList<TodayListModel>> getApiHistoryList() { return storedList<TodayListModel>(key(kApiHistoryList)); }

void addApiHistoryList(const QList<TodayListModel> &list)
{
    QList<TodayListModel> history = storedEntries(key(kApiHistoryList));
    // Prepending one by one reverses the order: adding [a, b] to [c] gives [b, a, c].
    for (const TodayListModel &entry : list)
        history.prepend(entry);
    updateApiHistoryList(history);
}

void updateApiHistoryList(const QList<TodayListModel> &list)
{
    // The entry limit is applied first and the character limit to what remains; both cut from the
    // end, where the oldest entries are.
    storeList(key(kApiHistoryList), list.size() > kApiHistoryLimit ? list.first(kApiHistoryLimit) : list,
              kApiHistoryMaxChars);
}

std::optional<QList<CountryModel>> getAreaJsonList() { return storedList<CountryModel>(key(kAreaJson)); }

// Goes straight to the store, even during a batch. getAreaJsonList() notices the different text on
// its next call and parses it anew.
void saveAreaJson(const Json &countries) { config::storeValue(key(kAreaJson), json_fields::dump(countries)); }

std::optional<CountryTable<IspModel>> getIspJsonMap() { return storedCountryTable<IspModel>(key(kIspJson)); }

void saveIspJson(const Json &ispMap) { config::storeValue(key(kIspJson), json_fields::dump(ispMap)); }

std::optional<CountryTable<PostalModel>> getPostalJsonMap() { return storedCountryTable<PostalModel>(key(kPostalJson)); }

void LocaAddDefualDM(int mode) { config::storeValue(key(kDefualDM), mode); }

int LocaGetDefualDM() { return config::storedInt(key(kDefualDM)).value_or(0); }

} // namespace local_storage
