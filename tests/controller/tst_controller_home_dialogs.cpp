// What the messages overlay, the update notice and the partner panel do
// through the controller, against the fake service: reading messages (one or
// all) in place, the read flags carried over a reload, the forced-update
// test and the download link, the partner list fetched again when empty.
#include "controller_fixture.h"
#include "url_catcher.h"

#include <QAbstractItemModelTester>

using namespace controller_test;
using qev::test::FakeReply;

namespace {

Json message(int id, const char *title, const Json &describe)
{
    Json m{{"been_read", 0}, {"id", id}, {"subtitle", "Sub"}, {"title", title}, {"top", 0}};
    if (!describe.is_null())
        m["describe"] = describe;
    return m;
}

} // namespace

class TstControllerHomeDialogs : public QObject
{
    Q_OBJECT

private slots:
    void init() { QVERIFY(m_world.setUp()); }
    void cleanup() { m_world.tearDown(); }

    void readingMessagesChangesRowsInPlace();
    void reloadCarriesReadFlagsById();
    void forcedUpdate_data();
    void forcedUpdate();
    void updateButtons_data();
    void updateButtons();
    void emptyPartnerListIsFetchedAgain();
    void batchConfirmationNeedsARange();

private:
    // Loads `messages` as the service's messages; true once they are held.
    bool loadMessages(HomePageController *c, const Json &messages);

    World m_world;
};

bool TstControllerHomeDialogs::loadMessages(HomePageController *c, const Json &messages)
{
    m_world.fake->setReply(QStringLiteral("/api/bulletin"), FakeReply::ok(messages));
    const int before = int(m_world.fake->received(QStringLiteral("/api/bulletin")).size());
    c->GetHomeMeeage();
    return QTest::qWaitFor(
               [&] { return m_world.fake->received(QStringLiteral("/api/bulletin")).size() == before + 1; },
               qev::test::scaled(5000))
           && QTest::qWaitFor([&] { return c->messageList()->count() == int(messages.size()); },
                              qev::test::scaled(5000));
}

void TstControllerHomeDialogs::readingMessagesChangesRowsInPlace()
{
    HomePageController *c = m_world.signedIn();
    QVERIFY(loadMessages(c, Json::array({message(1, "One", "<p>first</p>"), message(2, "Two", nullptr),
                                         message(3, "Three", "<p>third</p>")})));
    GadgetListModel<HomeMessageModel> &list = *c->messageList();
    QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy changed(&list, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(&list, &QAbstractItemModel::modelReset);
    m_world.fake->clearReceived();

    c->chooseMessage(0);
    QCOMPARE(c->selectedMessageText(), QStringLiteral("<p>first</p>"));
    QVERIFY(list.at(0).isRead);
    QVERIFY(!list.at(1).isRead);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.first().at(0).toModelIndex().row(), 0);
    QCOMPARE(changed.first().at(1).toModelIndex().row(), 0);

    // A message without a body shows an empty pane; choosing a read one
    // again changes no row.
    c->chooseMessage(1);
    QCOMPARE(c->selectedMessageText(), QString());
    QVERIFY(list.at(1).isRead);
    c->chooseMessage(1);
    QCOMPARE(changed.size(), 2);
    // Rows out of range change nothing.
    c->chooseMessage(3);
    c->chooseMessage(-1);
    QCOMPARE(c->selectedMessageText(), QString());

    // One-Click Read: the rest, in place; the pane stays.
    c->chooseMessage(0);
    c->readAllMessages();
    QCOMPARE(c->selectedMessageText(), QStringLiteral("<p>first</p>"));
    for (int row = 0; row < list.count(); ++row)
        QVERIFY(list.at(row).isRead);
    QCOMPARE(changed.size(), 3);
    QCOMPARE(reset.size(), 0);
    // Reading is the client's own: nothing went to the service.
    QTest::qWait(100);
    QCOMPARE(m_world.fake->received().size(), 0);

    // With no messages it does nothing.
    list.clear();
    c->readAllMessages();
    QCOMPARE(c->selectedMessageText(), QStringLiteral("<p>first</p>"));
}

void TstControllerHomeDialogs::reloadCarriesReadFlagsById()
{
    HomePageController *c = m_world.signedIn();
    QVERIFY(loadMessages(c, Json::array({message(1, "One", "a"), message(2, "Two", "b")})));
    c->readAllMessages();
    c->chooseMessage(1);

    // The service sends one new message first and drops message 1; the
    // service's own been_read is not taken.
    Json next = Json::array({message(7, "New", "n"), message(2, "Two", "b"), message(1, "One", "a")});
    next[0]["been_read"] = 1;
    QVERIFY(loadMessages(c, next));
    const GadgetListModel<HomeMessageModel> &list = *c->messageList();
    QCOMPARE(list.at(0).id, std::optional<qint64>(7));
    QVERIFY(!list.at(0).isRead);
    QVERIFY(list.at(1).isRead);
    QVERIFY(list.at(2).isRead);
    QCOMPARE(c->selectedMessageText(), QStringLiteral("b"));

    // A failed reload leaves the list as it was.
    m_world.fake->setReply(QStringLiteral("/api/bulletin"), FakeReply::envelope(1, QStringLiteral("busy")));
    ToastLog toasts;
    c->GetHomeMeeage();
    QTRY_COMPARE(toasts.count(FeedbackOverlay::Error, QStringLiteral("busy")), 1);
    QCOMPARE(list.count(), 3);
    QVERIFY(list.at(1).isRead);
}

void TstControllerHomeDialogs::forcedUpdate_data()
{
    QTest::addColumn<Json>("force");
    QTest::addColumn<bool>("forced");
    QTest::newRow("true") << Json("true") << true;
    QTest::newRow("True, blanks") << Json("  True ") << true;
    QTest::newRow("TRUE") << Json("TRUE") << true;
    QTest::newRow("false") << Json("false") << false;
    QTest::newRow("missing") << Json() << false;
    QTest::newRow("empty") << Json("") << false;
    QTest::newRow("yes") << Json("yes") << false;
    QTest::newRow("1") << Json("1") << false;
    QTest::newRow("truely") << Json("truely") << false;
}

void TstControllerHomeDialogs::forcedUpdate()
{
    QFETCH(Json, force);
    QFETCH(bool, forced);
    Json update{{"desc", "<p>Faster.</p>"}, {"down_url", "https://down.qev.example/qev.dmg"}, {"version", 9}};
    if (!force.is_null())
        update["force_update"] = force;
    m_world.fake->setReply(QStringLiteral("/api/check_update"), FakeReply::ok(update));
    HomePageController *c = m_world.bare();
    c->startup().checkUpdateRequest();
    QTRY_VERIFY(c->showUpdate());
    QCOMPARE(c->isForcedUpdate(), forced);

    ToastLog toasts;
    c->remindUpdateLater();
    QCOMPARE(c->showUpdate(), forced);
    QCOMPARE(toasts.count(FeedbackOverlay::Info, QStringLiteral("Please update it before using")), forced ? 1 : 0);
}

void TstControllerHomeDialogs::updateButtons_data()
{
    QTest::addColumn<QString>("force");
    QTest::addColumn<QString>("downUrl");
    QTest::addColumn<bool>("opens");
    QTest::newRow("not forced") << "false" << "https://down.qev.example/qev.dmg" << true;
    QTest::newRow("forced") << "true" << "https://down.qev.example/qev.dmg" << true;
    QTest::newRow("plain http") << "false" << "http://down.qev.example/qev.dmg" << true;
    QTest::newRow("empty link") << "false" << "" << false;
    QTest::newRow("a local file") << "false" << "file:///tmp/qev.dmg" << false;
    QTest::newRow("a script") << "true" << "javascript:alert(1)" << false;
    QTest::newRow("no host") << "false" << "https:///qev.dmg" << false;
}

void TstControllerHomeDialogs::updateButtons()
{
    QFETCH(QString, force);
    QFETCH(QString, downUrl);
    QFETCH(bool, opens);
    qev::test::UrlCatcher browser;
    HomePageController *c = m_world.bare();
    UpdateModel update;
    update.force_update = force;
    update.down_url = downUrl;
    c->setUpdateModel(update);
    c->setShowUpdate(true);
    ToastLog toasts;

    c->updateAndRestart();
    const bool forced = force == u"true";
    QCOMPARE(c->showUpdate(), forced);
    QCOMPARE(toasts.count(FeedbackOverlay::Info, QStringLiteral("Please update it before using")), forced ? 1 : 0);
    QCOMPARE(browser.opened, opens ? QList<QUrl>{QUrl(downUrl)} : QList<QUrl>{});
    // Nothing is fetched: the link is the browser's.
    QCOMPARE(m_world.fake->received().size(), 0);
}

void TstControllerHomeDialogs::emptyPartnerListIsFetchedAgain()
{
    HomePageController *c = m_world.bare();
    c->partnerPanelShown();
    QTRY_COMPARE(c->partnerList()->count(), 2);
    QCOMPARE(m_world.fake->received(QStringLiteral("/api/get_partner_info")).size(), 1);
    // A list held is shown as it is.
    c->partnerPanelShown();
    QTest::qWait(100);
    QCOMPARE(m_world.fake->received(QStringLiteral("/api/get_partner_info")).size(), 1);
}

void TstControllerHomeDialogs::batchConfirmationNeedsARange()
{
    // Without a range row chosen there is nothing to bind: "Confirm" only
    // closes.
    HomePageController *c = m_world.signedIn();
    c->setShowBatchForwardTip(true);
    c->confirmBatchForward();
    QVERIFY(!c->showBatchForwardTip());
    QTest::qWait(200);
    QCOMPARE(m_world.fake->received(QStringLiteral("/i/get_line_list")).size(), 0);
}

QEV_TEST_MAIN(TstControllerHomeDialogs)
#include "tst_controller_home_dialogs.moc"
