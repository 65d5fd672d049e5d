// The soft location filters of the today list and the favourites: criteria
// in order, criteria that fit nothing, empty boxes, and which list the today
// search publishes.
#include "workspace_fixtures.h"

#include "pages/home/controller/home_controller.h"
#include "pages/home/manager_utils/favoriteList_filter_utils.h"
#include "pages/home/manager_utils/todayList_filter_utils.h"
#include "store/local_storage.h"

#include <QSignalSpy>

using namespace workspace_test;

namespace {

// A template because the favourites and the today list use different types that share these five
// field names.
template <typename T>
T entry(const QString &ip, const QString &country, const QString &state, const QString &city,
        const QString &postal)
{
    T e;
    e.ip = ip;
    e.country = country;
    e.state = state;
    e.city = city;
    e.postal = postal;
    return e;
}

// The ip serves as the entry's number in the expected results. Entry 4 equals entry 1 except for
// its empty state, so only a state criterion can separate the two.
template <typename T>
QList<T> entries()
{
    return {entry<T>("1", "US", "CA", "LA", "90001"), entry<T>("2", "US", "NY", "NYC", "10001"),
            entry<T>("3", "DE", "BY", "MUC", "80331"), entry<T>("4", "US", "", "LA", "90001")};
}

TodayListModel boundAt(TodayListModel e, qint64 bindTime)
{
    e.bind_time = QString::number(bindTime);
    return e;
}

template <typename T>
QString ipsOf(const QList<T> &list)
{
    return joined(list, &T::ip);
}

} // namespace

// Both filters run over the same four entries and must keep the same ones. They differ in their
// source: favourites are read from the controller's list, the today list from the store.
class TstSoftFilters : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void criteria_data();
    void criteria();
    void todaySearchPublishesTheStoredList();
    void todaySearchWithNothingStored();
};

// todaySearchWithNothingStored() relies on this, since earlier tests save a today list.
void TstSoftFilters::cleanup() { qev::test::clearSettings(); }

void TstSoftFilters::criteria_data()
{
    // "-" is an absent criterion.
    QTest::addColumn<QString>("country");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("city");
    QTest::addColumn<QString>("zip");
    QTest::addColumn<QString>("kept");

    QTest::newRow("no criteria") << "-" << "-" << "-" << "-" << "1,2,3,4";
    // Taken literally, the empty state would match entry 4 and leave only that one.
    QTest::newRow("empty boxes never narrow") << "" << "" << "" << "" << "1,2,3,4";
    QTest::newRow("country") << "US" << "-" << "-" << "-" << "1,2,4";
    // XX fits no entry, so all four pass on to the state step, where NY leaves entry 2.
    QTest::newRow("unmatched country skipped, state applies") << "XX" << "NY" << "-" << "-" << "2";
    // US leaves 1, 2 and 4, then CA leaves 1. MUC belongs only to entry 3, which is already gone,
    // so the step is skipped instead of emptying the list.
    QTest::newRow("city matching only removed entries skipped") << "US" << "CA" << "MUC" << "-" << "1";
    QTest::newRow("city after country") << "US" << "-" << "LA" << "-" << "1,4";
    QTest::newRow("zip narrows last") << "US" << "-" << "-" << "10001" << "2";
    QTest::newRow("unmatched zip skipped") << "US" << "-" << "LA" << "99999" << "1,4";
    QTest::newRow("letter case differs: skipped") << "us" << "ca" << "-" << "-" << "1,2,3,4";
    QTest::newRow("every step applies in turn") << "US" << "CA" << "LA" << "90001" << "1";
}

void TstSoftFilters::criteria()
{
    QFETCH(QString, country);
    QFETCH(QString, state);
    QFETCH(QString, city);
    QFETCH(QString, zip);
    FilterModel filter;
    filter.country = optionalCell(country);
    filter.state = optionalCell(state);
    filter.city = optionalCell(city);
    filter.zip = optionalCell(zip);
    // Neither value fits an entry. The expected results hold only if these filters ignore the ISP
    // and the start address.
    filter.ispCode = "nothing";
    filter.startIp = "9.9.9.9";

    HomePageController controller;
    controller.favoriteIpList()->reset(entries<FavoriteListModel>());
    QTEST(ipsOf(FavoriteListFilterUtils::filterFavoriteList(&controller, filter)), "kept");
    // Filtering returns a new list and must leave the favourites themselves whole.
    QCOMPARE(controller.favoriteIpList()->count(), 4);

    const qint64 now = local_storage::nowSeconds();
    QList<TodayListModel> stored;
    // A minute old is well within the last day, so the age limit drops nothing and both filters
    // can share the "kept" column.
    for (const TodayListModel &e : entries<TodayListModel>())
        stored << boundAt(e, now - 60);
    local_storage::updateTodayList(stored);
    QTEST(ipsOf(TodayListFilterUtils::filterTodayList(&controller, filter)), "kept");
}

void TstSoftFilters::todaySearchPublishesTheStoredList()
{
    const qint64 now = local_storage::nowSeconds();
    const QList<TodayListModel> all = entries<TodayListModel>();
    // A day has 86400 seconds, so entry 2 is ten seconds too old. It fits the country searched for
    // below, so only its age can remove it.
    local_storage::updateTodayList({boundAt(all[0], now - 10), boundAt(all[1], now - 86400 - 10),
                                    boundAt(all[2], now - 20), boundAt(all[3], now - 30)});
    HomePageController controller;
    controller.todayIpList()->reset({entry<TodayListModel>("old", "", "", "", "")});
    // Built after the reset above, so that one is not counted.
    QSignalSpy published(controller.todayIpList(), &QAbstractItemModel::modelReset);

    FilterModel filter;
    filter.country = "US";
    const QList<TodayListModel> found = TodayListFilterUtils::filterTodayList(&controller, filter);
    QCOMPARE(ipsOf(found), QStringLiteral("1,4"));
    // The whole list of the last day is shown first; the caller shows the result.
    QCOMPARE(published.count(), 1);
    QCOMPARE(ipsOf(controller.todayIpList()->items()), QStringLiteral("1,3,4"));
}

void TstSoftFilters::todaySearchWithNothingStored()
{
    HomePageController controller;
    controller.todayIpList()->reset(entries<TodayListModel>());
    FilterModel filter;
    filter.country = "US";
    // The shown list has three US entries, yet the result is empty because the search reads the
    // store. With nothing stored, the shown list also stays as it was.
    QVERIFY(TodayListFilterUtils::filterTodayList(&controller, filter).isEmpty());
    QCOMPARE(controller.todayIpList()->count(), 4);
}

QEV_TEST_MAIN(TstSoftFilters)
#include "tst_soft_filters.moc"
