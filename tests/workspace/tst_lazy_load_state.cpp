// The paging state of the lazily loading list: where the end counts as
// reached, one report per stay in STABLE, and the owner's end of loading.
#include "test_env.h"

#include "pages/home/viewModel/lazy_load_scrollview_state.h"

#include <QSignalSpy>

// Feeds scroll and overscroll reports straight into a LazyLoadScrollViewState and counts the
// nearEnd signals that come out. reports() takes a fresh state for each row, so a row shows what
// one report does from STABLE. oneReportUntilTheOwnerIsDone() keeps a single state through a
// series of calls, where a report moves it to LOADING and setIsLoading(false) has to bring it back
// before the next one can fire.
class TstLazyLoadState : public QObject
{
    Q_OBJECT

private slots:
    void reports_data();
    void reports();
    void oneReportUntilTheOwnerIsDone();
};

void TstLazyLoadState::reports_data()
{
    QTest::addColumn<bool>("overscroll");
    QTest::addColumn<int>("axis");
    QTest::addColumn<double>("maxExtent");
    // The position of an update, the amount of an overscroll.
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("handled");
    QTest::addColumn<bool>("fires");

    // The default offset is 20: 100 - 80 = 20 still counts as near the end, 100 - 79.5 = 20.5 does
    // not.
    QTest::newRow("exactly offset short of the end") << false << int(Qt::Vertical) << 100.0 << 80.0 << true << true;
    QTest::newRow("20.5 short") << false << int(Qt::Vertical) << 100.0 << 79.5 << true << false;
    QTest::newRow("list shorter than its view") << false << int(Qt::Vertical) << 0.0 << 0.0 << true << true;
    // The distance is 100 - 101 = -1. The update is handled but does not fire, so past the end it
    // is the overscroll that reports.
    QTest::newRow("bounce past the end") << false << int(Qt::Vertical) << 100.0 << 101.0 << true << false;
    QTest::newRow("overscroll past the end") << true << int(Qt::Vertical) << 0.0 << 3.0 << true << true;
    QTest::newRow("overscroll past the start") << true << int(Qt::Vertical) << 0.0 << -3.0 << true << false;
    QTest::newRow("other axis update") << false << int(Qt::Horizontal) << 100.0 << 100.0 << false << false;
    QTest::newRow("other axis overscroll") << true << int(Qt::Horizontal) << 0.0 << 3.0 << false << false;
}

void TstLazyLoadState::reports()
{
    QFETCH(bool, overscroll);
    QFETCH(int, axis);
    QFETCH(double, maxExtent);
    QFETCH(double, value);
    LazyLoadScrollViewState state;
    QSignalSpy nearEnd(&state, &LazyLoadScrollViewState::nearEnd);
    const auto reportAxis = Qt::Orientation(axis);
    const bool handled =
        overscroll ? state.overscroll(reportAxis, value) : state.scrollUpdate(reportAxis, maxExtent, value);
    QTEST(handled, "handled");
    QTEST(nearEnd.count() == 1, "fires");
    QFETCH(bool, fires);
    // Status and signal must agree: whatever fires also leaves STABLE, and whatever does not fire
    // stays there.
    QCOMPARE(state.status(), fires ? LazyLoadScrollViewState::LOADING : LazyLoadScrollViewState::STABLE);
}

void TstLazyLoadState::oneReportUntilTheOwnerIsDone()
{
    LazyLoadScrollViewState state;
    QSignalSpy nearEnd(&state, &LazyLoadScrollViewState::nearEnd);
    QCOMPARE(state.statusText(), QStringLiteral("LoadingStatus.STABLE"));

    // Each of these three reports would fire from STABLE, at distances 10 and 5 and by an
    // overscroll of 4. The first moves the state to LOADING, which swallows the other two.
    state.scrollUpdate(Qt::Vertical, 500, 490);
    state.scrollUpdate(Qt::Vertical, 500, 495);
    state.overscroll(Qt::Vertical, 4);
    QCOMPARE(nearEnd.count(), 1);
    QCOMPARE(state.statusText(), QStringLiteral("LoadingStatus.LOADING"));

    state.setIsLoading(true); // a load under way keeps it loading
    state.scrollUpdate(Qt::Vertical, 500, 500);
    QCOMPARE(nearEnd.count(), 1);
    QCOMPARE(state.status(), LazyLoadScrollViewState::LOADING);

    state.setIsLoading(false);
    QCOMPARE(state.status(), LazyLoadScrollViewState::STABLE);
    state.scrollUpdate(Qt::Vertical, 500, 500);
    QCOMPARE(nearEnd.count(), 2);

    // The owner writes false again: that too ends the loading.
    state.setIsLoading(false);
    // The flag was already false before that write, so a setter that returned early on an
    // unchanged value would leave the state in LOADING and lose this report.
    state.scrollUpdate(Qt::Vertical, 500, 500);
    QCOMPARE(nearEnd.count(), 3);

    // With no offset a distance of 500 - 499 = 1 is too far. Loading is ended first, so that the
    // distance alone holds the report back.
    state.setOffset(0);
    state.setIsLoading(false);
    state.scrollUpdate(Qt::Vertical, 500, 499);
    QCOMPARE(nearEnd.count(), 3);
}

QEV_TEST_MAIN(TstLazyLoadState)
#include "tst_lazy_load_state.moc"
