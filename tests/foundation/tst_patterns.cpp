// The shared building blocks: holders, the gadget list model, the service
// container, the event bus and the logger.
#include "insert_log.h"
#include "test_env.h"

#include "common/holder.h"
#include "common/list_model.h"
#include "controller_inject.h"
#include "utils/event_bus.h"
#include "utils/logger_utils.h"

#include <QAbstractItemModelTester>
#include <QPersistentModelIndex>
#include <QSignalSpy>

// A plain value type for the models under test. They take their roles from its Q_GADGET
// properties, which is why the tests look a role up by the name "name".
struct Row
{
    Q_GADGET
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(int port MEMBER port)

public:
    QString name;
    int port = 0;
    bool operator==(const Row &) const = default;
};

// Each macro takes the type, the property and getter name, the setter and the initial value, and
// adds a change signal such as isLoginChanged.
class Holders : public QObject
{
    Q_OBJECT
    QEV_HOLDER(bool, isLogin, setIsLogin, false)
    QEV_HOLDER(QString, title, setTitle, QStringLiteral("start"))
    QEV_READONLY_HOLDER(int, balance, setBalance, 7)
};

namespace {

// Puts three rows into a model of two at row `at`, and checks that the
// insertion announces the rows it puts and no other.
template <typename Model>
void insertThree(int at, int first, const QStringList &after)
{
    Model model;
    model.reset({{"a", 1}, {"b", 2}});
    // Attached after reset(), so that the log holds the insertion alone.
    const qev::test::InsertLog log(&model);
    model.insertAll(at, {{"x", 7}, {"y", 8}, {"z", 9}});
    // The announced range is inclusive, so three rows from `first` end at first + 2. Position 7 in
    // a model of two counts as the end: the rows announced are 2 to 4.
    QCOMPARE(log.inserted(), (QList<std::pair<int, int>>{{first, first + 2}}));
    QCOMPARE(model.rowCount(), 5);
    const int nameRole = model.roleNames().key("name");
    QStringList names;
    for (int row = 0; row < model.rowCount(); ++row)
        names << model.data(model.index(row), nameRole).toString();
    QCOMPARE(names, after);
}

} // namespace

// The Inject container and the event bus live as long as the process, so the slots that use them
// clear them at their end. The models and holders are local to each slot.
class TstPatterns : public QObject
{
    Q_OBJECT

private slots:
    void holderSignalsOnlyOnChange();
    void listModelEdits();
    void listModelSortIsStableAndKeepsIndexes();
    void listModelInsertAnnouncesTheRowsItPuts_data();
    void listModelInsertAnnouncesTheRowsItPuts();
    void containerCreatesOnFirstLookup();
    void eventBusDeliversLaterToItsType();
    void loggerWritesAfterTheCurrentStep();
};

void TstPatterns::holderSignalsOnlyOnChange()
{
    Holders h;
    QCOMPARE(h.isLogin(), false);
    QCOMPARE(h.title(), QStringLiteral("start"));
    QSignalSpy spy(&h, &Holders::isLoginChanged);
    h.setIsLogin(false);
    QCOMPARE(spy.count(), 0);
    // Two calls but one change of value, so one signal.
    h.setIsLogin(true);
    h.setIsLogin(true);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(h.property("isLogin").toBool(), true);
    QVERIFY(h.setProperty("title", QStringLiteral("other")));
    QCOMPARE(h.title(), QStringLiteral("other"));

    // A read-only holder: readable and notified, written only by its setter.
    QCOMPARE(h.property("balance").toInt(), 7);
    QVERIFY(!h.metaObject()->property(h.metaObject()->indexOfProperty("balance")).isWritable());
    QVERIFY(!h.setProperty("balance", 9));
    QSignalSpy balance(&h, &Holders::balanceChanged);
    // One signal from two calls also shows that the refused setProperty() above left the value at
    // 7; had it stored 9, neither call would be a change.
    h.setBalance(9);
    h.setBalance(9);
    QCOMPARE(balance.count(), 1);
    QCOMPARE(h.property("balance").toInt(), 9);
}

void TstPatterns::listModelEdits()
{
    GadgetListModel<Row> model;
    // The tester follows the model's signals and fails the test on any inconsistency, so each edit
    // below is checked beyond the explicit comparisons.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy count(&model, &ListModelBase::countChanged);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    model.reset({{"a", 1}, {"b", 2}});
    model.append({"c", 3});
    model.prepend({"z", 0});
    QCOMPARE(model.count(), 4);
    QCOMPARE(model.property("count").toInt(), 4);
    // One signal each for reset(), append() and prepend(), even though reset() brought two rows.
    QCOMPARE(count.count(), 3);

    const QHash<int, QByteArray> roles = model.roleNames();
    const int nameRole = roles.key("name");
    QCOMPARE(model.data(model.index(0), nameRole).toString(), QStringLiteral("z"));
    // The order is now z, a, b, c, so row 3 is c with port 3. A row out of range gives an invalid
    // QVariant.
    QCOMPARE(model.get(3).value<Row>().port, 3);
    QVERIFY(!model.get(9).isValid());

    // Replacing a row reports dataChanged for that row and leaves the count alone.
    model.set(1, {"a", 10});
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.first().at(0).toModelIndex().row(), 1);
    QCOMPARE(model.at(1).port, 10);

    model.remove(0);
    model.remove(7); // out of range: nothing happens
    QCOMPARE(model.count(), 3);
    QCOMPARE(model.at(0).name, QStringLiteral("a"));
    model.clear();
    QCOMPARE(model.count(), 0);
}

void TstPatterns::listModelSortIsStableAndKeepsIndexes()
{
    GadgetListModel<Row> model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.reset({{"x", 2}, {"a", 1}, {"y", 2}, {"b", 1}, {"z", 2}});
    QPersistentModelIndex held(model.index(2)); // "y"
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    // Compares ports only, so the order among equal ports depends on the sort being stable: x, y,
    // z stay in that order behind a and b.
    model.sort([](const Row &l, const Row &r) { return l.port < r.port; });
    QStringList names;
    for (const Row &row : model.items())
        names << row.name;
    QCOMPARE(names, QStringList({"a", "b", "x", "y", "z"}));
    // The persistent index follows its row: y moves from row 2 to row 3.
    QCOMPARE(held.row(), 3);
    // A reset would have invalidated the held index, so the sort has to announce itself as a
    // layout change or as moves.
    QCOMPARE(reset.count(), 0);
}

void TstPatterns::listModelInsertAnnouncesTheRowsItPuts_data()
{
    QTest::addColumn<bool>("deque");
    QTest::addColumn<int>("at");
    QTest::addColumn<int>("first");
    QTest::addColumn<QStringList>("after");
    // Both model types get the same four positions, so they must agree on where rows go and what
    // is announced.
    for (const bool deque : {false, true}) {
        const char *kind = deque ? "deque" : "list";
        QTest::addRow("%s, at the front", kind) << deque << 0 << 0 << QStringList({"x", "y", "z", "a", "b"});
        QTest::addRow("%s, in the middle", kind) << deque << 1 << 1 << QStringList({"a", "x", "y", "z", "b"});
        QTest::addRow("%s, at the end", kind) << deque << 2 << 2 << QStringList({"a", "b", "x", "y", "z"});
        QTest::addRow("%s, past the end", kind) << deque << 7 << 2 << QStringList({"a", "b", "x", "y", "z"});
    }
}

void TstPatterns::listModelInsertAnnouncesTheRowsItPuts()
{
    QFETCH(bool, deque);
    QFETCH(int, at);
    QFETCH(int, first);
    QFETCH(QStringList, after);
    // The model type is a template argument, fixed at compile time, so the row's flag has to
    // choose between two instantiations.
    if (deque)
        insertThree<DequeListModel<Row>>(at, first, after);
    else
        insertThree<GadgetListModel<Row>>(at, first, after);
}

void TstPatterns::containerCreatesOnFirstLookup()
{
    int made = 0;
    // A type local to this slot cannot have been registered by other code, so the container does
    // not know it at first.
    struct Service
    {
        int id;
    };
    QVERIFY(!Inject::isRegistered<Service>());
    QCOMPARE(Inject::find<Service>(), nullptr);
    // Only the factory is stored here; `made` stays 0 until the first find(). The lambda refers to
    // a local variable, so the registration must not outlive the slot.
    Inject::lazyPut<Service>([&] { return new Service{++made}; });
    QCOMPARE(made, 0);
    QVERIFY(!Inject::isCreated<Service>());
    Service *a = Inject::find<Service>();
    Service *b = Inject::find<Service>();
    QCOMPARE(made, 1);
    QCOMPARE(a, b);
    QCOMPARE(a->id, 1);
    Inject::clear();
    QVERIFY(!Inject::isRegistered<Service>());
}

void TstPatterns::eventBusDeliversLaterToItsType()
{
    struct OtherEvent
    {
        int n;
    };
    int history = 0;
    int other = 0;
    // Made on the heap so that it can be deleted halfway through, while the bus lives on.
    auto *listener = new QObject;
    QObject gone;
    eventBus().on<ApiHistoryListEvent>(listener, [&](const ApiHistoryListEvent &) { ++history; });
    eventBus().on<OtherEvent>(listener, [&](const OtherEvent &e) { other += e.n; });

    eventBus().fire(ApiHistoryListEvent{});
    eventBus().fire(OtherEvent{5});
    QCOMPARE(history, 0); // not while the firing code runs
    // The event loop runs during this wait and delivers the events that fire() only queued.
    QTRY_COMPARE(history, 1);
    QTRY_COMPARE(other, 5);

    // Deleting the listener ends its subscriptions, so the next event must leave the count at 1.
    delete listener;
    eventBus().fire(ApiHistoryListEvent{});
    // Gives a wrongly kept subscription the chance to run before the count is checked.
    QCoreApplication::processEvents();
    QCOMPARE(history, 1);
    eventBus().clear();
}

void TstPatterns::loggerWritesAfterTheCurrentStep()
{
    QCOMPARE(Logger::format(QStringLiteral("hello"), false), QStringLiteral("** hello. isError: [false]"));
    QStringList before;
    QStringList after;
    {
        // Console output is captured only inside this block. The lines are copied out and compared
        // after it, so the messages of a failed check are not captured themselves.
        const qev::test::ConsoleLines console;
        Logger::write(QStringLiteral("hello"));
        Logger::write(QStringLiteral("hello"), true);
        before = console.lines();
        // write() leaves its output to the event loop; this pass writes both lines, in the order
        // of the calls.
        QCoreApplication::processEvents();
        after = console.lines();
    }
    QVERIFY(before.isEmpty());
    QCOMPARE(after, QStringList({"** hello. isError: [false]", "** hello. isError: [true]"}));
}

QEV_TEST_MAIN(TstPatterns)
#include "tst_patterns.moc"
