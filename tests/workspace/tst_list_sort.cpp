// The three lists' sort state and comparators: every sort key in both
// directions over entries with missing and unreadable values, the order
// being a strict weak ordering, and the state a header row reads.
#include "test_env.h"

#include "pages/home/viewModel/favoriteList_sort_viewModel.h"
#include "pages/home/viewModel/proxyList_sort_viewModel.h"
#include "pages/home/viewModel/todayList_sort_viewModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

namespace {

// Proxy lines: "-" is a missing value.
LineModel line(const QString &ip, const QString &ping, const QString &country, const QString &state,
               const QString &city, const QString &postal, const QString &isp)
{
    // Applied to ping, postal code and ISP only; in the other cells "-" would stay a text.
    auto opt = [](const QString &v) { return v == QLatin1String("-") ? std::nullopt : std::optional(v); };
    LineModel l;
    l.ip = ip;
    l.ping = opt(ping);
    l.country = country;
    l.state = state;
    l.city = city;
    l.postal = opt(postal);
    l.isp = opt(isp);
    return l;
}

QList<LineModel> proxyLines()
{
    // Every line has a first octet of its own, which is how ips() tells the lines apart. "de"
    // beside "DE" and "muc" beside "LON" show whether case counts in a comparison.
    return {line("10.9.0.1", "40", "US", "CA", "LA", "90001", "Comcast"),
            line("9.200.1.1", "-", "DE", "BY", "muc", "-", "Telekom"),
            line("100.1.1.1", "5", "de", "BE", "Berlin", "10115", "-"),
            line("x.1.1.1", "abc", "GB", "ENG", "LON", "E1", "BT")};
}

TodayListModel todayEntry(const QString &ip, const QString &bindTime, std::optional<bool> usable,
                          std::optional<QString> status, std::optional<QString> ping = std::nullopt)
{
    TodayListModel e;
    e.ip = ip;
    e.bind_time = bindTime;
    e.usable = usable;
    e.status = std::move(status);
    e.ping = std::move(ping);
    return e;
}

QList<TodayListModel> todayEntries()
{
    // The second entry lacks usable, status and ping at once, and "soon" is a bind time that does
    // not read as a number, so each sort key meets a value it has to place by rule.
    return {todayEntry("1.0.0.1", "999", true, QString("Online"), QString("50")),
            todayEntry("2.0.0.1", "1000", std::nullopt, std::nullopt),
            todayEntry("3.0.0.1", "soon", false, QString("Offline"), QString("31")),
            todayEntry("4.0.0.1", "99", true, QString("Online"), QString("98"))};
}

FavoriteListModel favorite(const QString &ip, std::optional<QString> status, const QString &bindTime,
                           const QString &postal)
{
    FavoriteListModel f;
    f.ip = ip;
    f.status = std::move(status);
    f.bind_time = bindTime;
    f.postal = postal;
    return f;
}

// Bind times of different lengths ("999" is earlier than "1000") and one
// that is not a number; postal codes as texts.
QList<FavoriteListModel> favorites()
{
    return {favorite("1.1.1.1", QString("Online"), "1000", "W1A"), favorite("2.1.1.1", std::nullopt, "999", "10001"),
            favorite("3.1.1.1", QString("Offline"), "x", "94105"), favorite("4.1.1.1", QString("Online"), "5", "")};
}

// Writes a list's order as the first octets of its entries, for example "10,9,100,x". This
// identifies entries only while no two of them share a first octet.
template <typename T>
QString ips(const GadgetListModel<T> &model)
{
    QStringList out;
    for (const T &entry : model.items())
        out << entry.ip.section(u'.', 0, 0);
    return out.join(u',');
}

// Irreflexive, asymmetric, transitive, and with a transitive equivalence:
// what std::sort and std::stable_sort need of a comparison.
template <typename T, typename ValueOf>
bool isStrictWeakOrdering(const QList<T> &entries, int column, bool ascending, ValueOf valueOf)
{
    // Built from the view model's own valueOf() and sortsBefore(), so the check covers the rules
    // for missing and unreadable values and not a copy of them.
    const auto less = [&](const T &a, const T &b) {
        return ListSortViewModel::sortsBefore(valueOf(a, column), valueOf(b, column), ascending);
    };
    const auto equivalent = [&](const T &a, const T &b) { return !less(a, b) && !less(b, a); };
    for (const T &a : entries) {
        if (less(a, a))
            return false;
        for (const T &b : entries) {
            if (less(a, b) && less(b, a))
                return false;
            // Tries every triple, 64 for four entries. The second condition catches a missing
            // value treated as equal to everything: 999 and 1000 would both equal it while 999
            // still sorts before 1000, and with such a comparison the result of a standard sort is
            // undefined.
            for (const T &c : entries) {
                if (less(a, b) && less(b, c) && !less(a, c))
                    return false;
                if (equivalent(a, b) && equivalent(b, c) && !equivalent(a, c))
                    return false;
            }
        }
    }
    return true;
}

} // namespace

// Runs the sort view models on small fixed lists. The three data-driven tests share sortBothWays()
// and differ in their view model, entries and rows; the remaining tests keep one view model
// through several sorts, since they are about what one sort leaves behind for the next. Columns
// are counted from 1, and sortedColumn() gives 0 while nothing is sorted.
class TstListSort : public QObject
{
    Q_OBJECT

private slots:
    void proxyList_data();
    void proxyList();
    void todayList_data();
    void todayList();
    void favoriteList_data();
    void favoriteList();
    void equalKeysKeepTheirOrder();
    void clicksAlternateAndMoveBetweenColumns();
    void shortListsAndUnknownColumnsChangeNothing();
    void clearSortKeepsOrderAndHover();
    void favouriteTimePortAndStatusAreColumnsOfTheirOwn();
    void viewsAreToldOnce();
};

namespace {

// Each row: a column and the list's order after an ascending and after a
// descending sort, by the first octet of the entries' IPs.
void addSortColumns()
{
    // sortBothWays() looks these columns up by name and type, so a change here has to be made
    // there too.
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("ascending");
    QTest::addColumn<QString>("descending");
}

// Sorts the entries by the row's column both ways, after checking that the
// column's comparison is one std::stable_sort can use.
template <typename ViewModel, typename Entry>
void sortBothWays(void (ViewModel::*sort)(ListModelBase *, int, bool), const QList<Entry> &entries)
{
    // A failed QVERIFY or QTEST returns from this helper only, not from the test that called it.
    // The tests call it as their whole body; anything added after the call would still run on a
    // failure.
    QFETCH(int, column);
    ViewModel model;
    GadgetListModel<Entry> list;
    list.reset(entries);
    // Comes before the sorts because std::stable_sort has no defined behaviour with a comparison
    // that breaks these rules. Both directions are checked, as a value that stays last both ways
    // makes descending more than ascending with its operands swapped.
    QVERIFY(isStrictWeakOrdering(entries, column, true, &ViewModel::valueOf));
    QVERIFY(isStrictWeakOrdering(entries, column, false, &ViewModel::valueOf));
    (model.*sort)(&list, column, true);
    QTEST(ips(list), "ascending");
    QVERIFY(model.isAscending(column) && !model.isDescending(column));
    (model.*sort)(&list, column, false);
    // This sort starts from the ascending result, not from the entries as given, so entries with
    // equal keys are expected in the order the first sort left them.
    QTEST(ips(list), "descending");
    QVERIFY(!model.isAscending(column) && model.isDescending(column));
}

} // namespace

void TstListSort::proxyList_data()
{
    addSortColumns();
    // x.1.1.1 and the ping "abc" do not read as numbers: -1.
    QTest::newRow("1 ProxyIP") << 1 << "x,9,10,100" << "100,10,9,x";
    // The keys are 40, 32 for the missing ping, 5, and -1 for "abc", so ascending gives x, 100, 9,
    // 10.
    QTest::newRow("2 Ping, missing is 32") << 2 << "x,100,9,10" << "10,9,100,x";
    // Capitals come before small letters: DE, GB, US, then de. Ignoring case would put the entries
    // 9 and 100 side by side.
    QTest::newRow("3 Country by code units") << 3 << "9,x,10,100" << "100,10,x,9";
    QTest::newRow("4 State") << 4 << "100,9,10,x" << "x,10,9,100";
    QTest::newRow("5 City") << 5 << "100,10,x,9" << "9,x,10,100";
    // Missing values do not take part in the reversal: entry 9 has no postal code and ends both
    // orders, while 10115, 90001 and E1 swap around before it.
    QTest::newRow("6 ZIP, missing last both ways") << 6 << "100,10,x,9" << "x,10,100,9";
    QTest::newRow("7 ISP, missing last both ways") << 7 << "x,10,9,100" << "9,10,x,100";
}

void TstListSort::proxyList() { sortBothWays(&ProxyListSortViewModel::proxyListSort, proxyLines()); }

void TstListSort::todayList_data()
{
    addSortColumns();
    // The missing ping counts as 32 and falls between 31 and 50.
    QTest::newRow("2 Ping") << 2 << "3,2,1,4" << "4,1,2,3";
    // "soon" reads as -1, then 99, 999 and 1000 follow. Compared as texts, "1000" would come
    // before "99".
    QTest::newRow("7 Extract Time as a number") << 7 << "3,4,1,2" << "2,1,4,3";
    // Entries 2 and 3 share a key, as do 1 and 4. Within each pair the order stays the same in
    // both directions.
    QTest::newRow("8 Usable, unknown counts as not") << 8 << "2,3,1,4" << "1,4,2,3";
    QTest::newRow("9 Online, missing last") << 9 << "3,1,4,2" << "1,4,3,2";
}

void TstListSort::todayList() { sortBothWays(&TodayListSortViewModel::todayListSort, todayEntries()); }

void TstListSort::favoriteList_data()
{
    addSortColumns();
    QTest::newRow("1 ProxyIP") << 1 << "1,2,3,4" << "4,3,2,1";
    QTest::newRow("6 Online: the status, missing last") << 6 << "3,1,4,2" << "1,4,3,2";
    QTest::newRow("7 Extract Time as a number") << 7 << "3,4,2,1" << "1,2,4,3";
    // Compared as texts, so digits come before letters: 10001, 94105, W1A.
    QTest::newRow("8 BindPort: the postal code it shows") << 8 << "4,2,3,1" << "1,3,2,4";
}

void TstListSort::favoriteList() { sortBothWays(&FavoriteListSortViewModel::favoriteListSort, favorites()); }

void TstListSort::equalKeysKeepTheirOrder()
{
    ProxyListSortViewModel sort;
    GadgetListModel<LineModel> list;
    // Two entries share the first octet 10, so this test compares whole addresses instead of using
    // ips().
    list.reset({line("10.0.0.9", "-", "US", "", "", "-", "-"), line("10.200.1.1", "32", "US", "", "", "-", "-"),
                line("9.0.0.1", "-", "US", "", "", "1", "-")});
    const auto full = [&] {
        QStringList out;
        for (const LineModel &l : list.items())
            out << l.ip;
        return out.join(u',');
    };
    sort.proxyListSort(&list, 1, true);
    QCOMPARE(full(), QStringLiteral("9.0.0.1,10.0.0.9,10.200.1.1"));
    sort.proxyListSort(&list, 1, false);
    QCOMPARE(full(), QStringLiteral("10.0.0.9,10.200.1.1,9.0.0.1"));
    // A missing ping equals a ping of 32, so all three keys tie and the order of the previous sort
    // has to survive.
    sort.proxyListSort(&list, 2, true); // all ping 32
    QCOMPARE(full(), QStringLiteral("10.0.0.9,10.200.1.1,9.0.0.1"));
    sort.proxyListSort(&list, 6, false); // two missing postal codes stay in order after the present one
    QCOMPARE(full(), QStringLiteral("9.0.0.1,10.0.0.9,10.200.1.1"));
}

// A header cell passes the negation of its column's ascending flag.
void TstListSort::clicksAlternateAndMoveBetweenColumns()
{
    ProxyListSortViewModel sort;
    GadgetListModel<LineModel> list;
    list.reset(proxyLines());
    // isAscending() is false for a column that is not the sorted one, so the first click on any
    // column sorts it ascending.
    const auto click = [&](int column) { sort.proxyListSort(&list, column, !sort.isAscending(column)); };

    click(2);
    QVERIFY(sort.isAscending(2));
    click(2);
    QVERIFY(sort.isDescending(2));
    click(2);
    QVERIFY(sort.isAscending(2));
    click(3);
    QVERIFY(sort.isAscending(3));
    QVERIFY(!sort.isAscending(2) && !sort.isDescending(2));
    // Column 2 was ascending before the click on column 3. Had its flag outlived that click, this
    // one would sort descending.
    click(2);
    QVERIFY(sort.isAscending(2));
    QCOMPARE(sort.sortedColumn(), 2);
    // The same holds for clearSort(): column 2 is ascending at this point, and a flag left over
    // would turn the next click into a descending sort.
    sort.clearSort();
    click(2);
    QVERIFY(sort.isAscending(2));
}

void TstListSort::shortListsAndUnknownColumnsChangeNothing()
{
    TodayListSortViewModel sort;
    QSignalSpy changed(&sort, &ListSortViewModel::sortChanged);
    GadgetListModel<TodayListModel> list;
    // From here to the null list, each call must be ignored completely: an empty list, a single
    // entry, columns 0 and 10, a list of another entry type, and no list. If the state changed for
    // one of them, a header would show a sort that never took place.
    sort.todayListSort(&list, 1, true);
    list.reset({todayEntry("5.0.0.1", "1", true, QString("Online"))});
    QSignalSpy layout(&list, &QAbstractItemModel::layoutChanged);
    sort.todayListSort(&list, 1, true);
    list.reset(todayEntries());
    sort.todayListSort(&list, 0, true);
    sort.todayListSort(&list, 10, true);
    GadgetListModel<LineModel> otherKind;
    otherKind.reset(proxyLines());
    // The slot takes a ListModelBase, so a list of proxy lines can be passed to the sort for
    // today's entries. It has to be recognised and left in its order.
    sort.todayListSort(&otherKind, 1, true);
    sort.todayListSort(nullptr, 1, true);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(layout.count(), 0);
    QCOMPARE(sort.sortedColumn(), 0);
    QCOMPARE(ips(otherKind), QStringLiteral("10,9,100,x"));
}

void TstListSort::clearSortKeepsOrderAndHover()
{
    ProxyListSortViewModel sort;
    GadgetListModel<LineModel> list;
    list.reset(proxyLines());
    // Set before the sort, so the checks below show that neither sorting nor clearing the sort
    // touches the hovered column.
    sort.setHovered(4, true);
    sort.proxyListSort(&list, 1, true);
    QCOMPARE(sort.hoveredColumn(), 4);
    sort.clearSort();
    // Clearing drops the sorted column but does not bring the original order back.
    QCOMPARE(ips(list), QStringLiteral("x,9,10,100"));
    QCOMPARE(sort.sortedColumn(), 0);
    for (int column = 1; column <= 7; ++column)
        QVERIFY(!sort.isAscending(column) && !sort.isDescending(column));
    QVERIFY(sort.isHovered(4));
    sort.setHovered(5, false); // leaving another cell does not clear it
    QVERIFY(sort.isHovered(4));
    sort.setHovered(4, false);
    QCOMPARE(sort.hoveredColumn(), 0);
}

// "Extract Time", "BindPort" and "Online" each keep a direction of their
// own: a click on one after another sorts ascending.
void TstListSort::favouriteTimePortAndStatusAreColumnsOfTheirOwn()
{
    FavoriteListSortViewModel sort;
    GadgetListModel<FavoriteListModel> list;
    list.reset(favorites());
    // Columns 7, 8 and 6 are each new when clicked and sort ascending; the second click on 6 finds
    // it ascending and turns it round.
    for (int column : {7, 8, 6, 6}) {
        const bool ascending = !sort.isAscending(column);
        sort.favoriteListSort(&list, column, ascending);
        QCOMPARE(sort.sortedColumn(), column);
    }
    QVERIFY(sort.isDescending(6));
    // The row in favoriteList_data() has "1,4,3,2" for this sort. Here the clicks before it left 4
    // ahead of 1, first by bind time (3,4,2,1), then by postal code (4,2,3,1), and the two Online
    // entries keep that order.
    QCOMPARE(ips(list), QStringLiteral("4,1,3,2"));
    sort.favoriteListSort(&list, 7, !sort.isAscending(7));
    QVERIFY(sort.isAscending(7));
    QCOMPARE(ips(list), QStringLiteral("3,4,2,1"));
}

void TstListSort::viewsAreToldOnce()
{
    ProxyListSortViewModel sort;
    GadgetListModel<LineModel> list;
    // Watches the model's signals for the rest of the test and turns a breach of the item model
    // rules, such as a layout change without its announcement, into a test failure.
    QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::QtTest);
    list.reset(proxyLines());
    // The spies are attached after the list is filled, so the reset that filled it is not counted.
    QSignalSpy layout(&list, &QAbstractItemModel::layoutChanged);
    QSignalSpy reset(&list, &QAbstractItemModel::modelReset);
    QSignalSpy state(&sort, &ListSortViewModel::sortChanged);
    sort.proxyListSort(&list, 5, true);
    // A sort has to arrive as one layout change and not as a reset: a reset invalidates persistent
    // indexes, and with them a view's selection and current row.
    QCOMPARE(layout.count(), 1);
    QCOMPARE(reset.count(), 0);
    QCOMPARE(state.count(), 1);
}

QEV_TEST_MAIN(TstListSort)
#include "tst_list_sort.moc"
