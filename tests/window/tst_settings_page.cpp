// The settings page in the started window, used as a person does: typing
// into its fields and pressing its buttons, by pointer and by keyboard.
// Each setting saves with its toast or is refused with its own; launch at
// login writes and removes the autostart entry in the test's home; the
// language switch changes every text of the page.
#include "test_env.h"
#include "toast_log.h"
#include "window_fixture.h"

#include "common/config.h"
#include "common/macro.h"
#include "lang/translation_mgr.h"
#include "pages/home/controller/home_controller.h"
#include "utils/launch_at_login.h"
#include "store/local_storage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>

using qev::test::ToastLog;
using qev::test::WindowFixture;

namespace {

// Fills in the code alone; the other fields keep the model's defaults, which is enough for
// checking typed country codes against the known list.
CountryModel country(const char *code)
{
    CountryModel model;
    model.code = QString::fromLatin1(code);
    return model;
}

// The keys of every text the page's rows show.
const QStringList kPageKeys = {
    "Automatically launch QevS5Proxy when you turn on your device:",
    "Begin Port:",
    "Port Num:",
    "Used",
    "Limit Country selection in ProxyList:",
    "(e.g: US,JP,SG or All for no limit)",
    "all",
    "Save",
    "Set proxy line freeze time: ",
    "(After setting the time, the extraced IP will no longer be displayed within the set time,[Unit:hour])",
    "CHE",
    "IP billing",
};

} // namespace

// One window serves all the tests, so init() brings fields, autostart entry and billing choice
// back to known values and opens the page, and cleanup() undoes what could reach the next test. A
// test acts through m_app, then compares three places: what the page shows, what the controller's
// view model holds, and what is stored. Most tests store or set a value first that differs from
// the expected one, so that a refused save can be told from a successful one.
class TstSettingsPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void portRange_data();
    void portRange();
    void portFieldsRuleWhatIsTyped();
    void countryLimit_data();
    void countryLimit();
    void freezeTimeIsStored();
    void defaultBillingThroughItsMenu();
    void launchAtLoginWritesAndRemovesTheEntry();
    void launchToggleShowsWhatTheSystemReports();
    void everyControlByKeyboard();
    void languageSwitchChangesEveryText();
    void windowImages();

private:
    // Types into a field as a person does: click it, select what it holds,
    // type the text.
    void typeInto(const QString &field, const QString &text);
    QString text(const QString &objectName) const { return m_app.textOf(objectName); }
    bool visible(const QString &objectName) const { return m_app.shows(objectName); }
    // The texts the page's rows show (the top bar left out).
    QStringList shownTexts() const;
    // Gives an empty string both when nothing has the focus and when the focused item has no
    // object name, so a control without a name shows up as a gap in the Tab order.
    QString focusedName() const
    {
        QQuickItem *focused = m_app.window()->activeFocusItem();
        return focused ? focused->objectName() : QString();
    }

    WindowFixture m_app;
    // Null until initTestCase() has started the window; it is taken from m_app and not deleted
    // here.
    HomePageController *c = nullptr;
};

void TstSettingsPage::initTestCase()
{
    // Nothing can run without the window: when initTestCase() fails, Qt Test skips the test
    // functions.
    QVERIFY(m_app.start());
    c = m_app.controller();
    // As the program does at start; the entry goes to the test's home.
    LaunchAtLogin::shared().setup(QString::fromUtf8(Macro::kAppName), QStringLiteral("/opt/qev/qev-s5-proxy"));
    // The tests delete this entry, and one removes its whole folder, so the path must lie in the
    // test's home before any of them runs.
    QVERIFY(LaunchAtLogin::shared().filePath().startsWith(qev::test::sandboxDir()));
    // The codes the country limit accepts in these tests; XX is refused in countryLimit() because
    // it is not among them.
    c->searchViewModel()->setAllCountryModels({country("US"), country("CA"), country("JP")});
}

void TstSettingsPage::init()
{
    m_app.reset();
    // Removes an entry that is still there, and setLaunchEnabled(false) below brings the view
    // model in line with it; the launch tests start from "no file, box unchecked".
    LaunchAtLogin::shared().disable();
    HomeSettingViewModel *settings = c->settingViewModel();
    settings->setBeginPortController(QStringLiteral("40000"));
    settings->setPortNumController(QStringLiteral("100"));
    settings->setLimitCountryController(QString());
    settings->setFreezeTimeController(QString());
    settings->setLaunchEnabled(false);
    c->chooseDefaultBilling(0);
    QVERIFY(m_app.click(QStringLiteral("navItem_2")));
    // Waits for the page, since the tests look up its items by name and click them straight away.
    QTRY_VERIFY(visible(QStringLiteral("settingsPage")));
}

void TstSettingsPage::cleanup()
{
    // Runs after a failed test too, so neither the autostart entry nor a switched language reaches
    // the next test, which compares English texts.
    LaunchAtLogin::shared().disable();
    c->chooseLanguage(0);
}

// Keys go one at a time, so the rules of a field act after every character, as
// portFieldsRuleWhatIsTyped() needs. An empty text only clears the field. Characters must be
// Latin-1, because each is turned into a single byte for the key event.
void TstSettingsPage::typeInto(const QString &field, const QString &text)
{
    QVERIFY2(m_app.click(field), qPrintable(field));
    QTest::keyClick(m_app.window(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(m_app.window(), Qt::Key_Backspace);
    for (const QChar ch : text)
        QTest::keyClick(m_app.window(), ch.toLatin1());
}

QStringList TstSettingsPage::shownTexts() const
{
    QStringList texts;
    // A std::function rather than auto, because the lambda calls itself by name for the children.
    const std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
        // Returning here leaves out the item with everything below it, so the top bar's texts and
        // those of hidden parts never reach the list.
        if (!item->isVisible() || item->objectName() == QLatin1String("topBar"))
            return;
        // Matched by class name, which also covers QML types derived from Text. Input fields are
        // of another class, so what is typed in them is not collected.
        if (item->inherits("QQuickText")) {
            const QString shown = item->property("text").toString();
            // Trimming only decides whether a text is blank. The text is kept as shown, since the
            // language test compares exactly and one key ends in a space.
            if (!shown.trimmed().isEmpty())
                texts << shown;
        }
        for (QQuickItem *child : item->childItems())
            walk(child);
    };
    walk(m_app.item(QStringLiteral("settingsPage")));
    return texts;
}

void TstSettingsPage::portRange_data()
{
    QTest::addColumn<QString>("begin");
    QTest::addColumn<QString>("count");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("toast");
    // One below the lowest begin port that is accepted, 1025.
    QTest::newRow("begin 1024") << "1024" << "10" << int(FeedbackOverlay::Info) << "Start port not less than 1025!";
    // Ports 40000 to 40500 would all exist, so only the count is at fault; 500 itself passes in
    // the "end 65535" row.
    QTest::newRow("501 ports") << "40000" << "501" << int(FeedbackOverlay::Info) << "The port range cannot exceed 500!";
    // The count is typed first: a begin port typed after it does not
    // shorten it, so the range ends at 65536.
    QTest::newRow("end 65536") << "65037" << "500" << int(FeedbackOverlay::Plain)
                               << "The port you entered is occupied, please change another port to input!";
    // The last port is begin + count - 1: 65036 + 500 - 1 = 65535, the highest there is. One port
    // further, in the row above, gives 65536 and is refused.
    QTest::newRow("end 65535") << "65036" << "500" << int(FeedbackOverlay::Success) << "Port Set succeeded";
    QTest::newRow("both empty: the defaults") << "" << "" << int(FeedbackOverlay::Success) << "Port Set succeeded";
}

void TstSettingsPage::portRange()
{
    QFETCH(QString, begin);
    QFETCH(QString, count);
    QFETCH(int, kind);
    QFETCH(QString, toast);
    // A stored range that no row asks for: if a save is refused, 41000 and 10 must still be there.
    // The list is reset to the same range, 41000 to 41009, both ends included.
    config::saveBeginPort(QStringLiteral("41000"));
    config::savePortNum(QStringLiteral("10"));
    c->portForwardList()->reset(local_storage::updateBeginPortAndEndPort(41000, 41009));
    // The begin field still holds 40000 from init() here, so even 501 is not cut down: 40000 + 501
    // stays far below 65535.
    typeInto(QStringLiteral("settingPortNum"), count);
    typeInto(QStringLiteral("settingBeginPort"), begin);
    ToastLog toasts;

    QVERIFY(m_app.click(QStringLiteral("settingPortUsed")));
    QCOMPARE(toasts.count(FeedbackOverlay::Kind(kind), toast), 1);
    // Only a Success toast goes with a stored range; the Info and Plain rows must leave storage
    // and list as they were.
    const bool applied = kind == FeedbackOverlay::Success;
    // An empty field stands for its default, 40000 or 100, and the default is what must be stored,
    // not an empty text.
    const QString first = begin.isEmpty() ? QStringLiteral("40000") : begin;
    const QString ports = count.isEmpty() ? QStringLiteral("100") : count;
    QCOMPARE(config::getBeginPort(), applied ? first : QStringLiteral("41000"));
    QCOMPARE(config::getPortNum(), applied ? ports : QStringLiteral("10"));
    // The port-forward list shows the new table at once.
    QCOMPARE(c->portForwardList()->count(), applied ? ports.toInt() : 10);
    QCOMPARE(c->portForwardList()->at(0).port, applied ? first : QStringLiteral("41000"));
    // The defaults are also written back into the two fields, so the page shows what was saved.
    if (begin.isEmpty()) {
        QCOMPARE(text(QStringLiteral("settingBeginPort")), QStringLiteral("40000"));
        QCOMPARE(text(QStringLiteral("settingPortNum")), QStringLiteral("100"));
    }
}

void TstSettingsPage::portFieldsRuleWhatIsTyped()
{
    // A sixth digit, or anything but digits, leaves 65535; above 65535, 0.
    typeInto(QStringLiteral("settingBeginPort"), QStringLiteral("123456"));
    // 12345 stands until the sixth digit arrives and turns it into 65535.
    QCOMPARE(text(QStringLiteral("settingBeginPort")), QStringLiteral("65535"));
    typeInto(QStringLiteral("settingBeginPort"), QStringLiteral("4a"));
    // The 4 is accepted, then the letter replaces the whole value; it is not merely ignored.
    QCOMPARE(text(QStringLiteral("settingBeginPort")), QStringLiteral("65535"));
    typeInto(QStringLiteral("settingBeginPort"), QStringLiteral("70000"));
    // 7000 is still in range; the last zero makes 70000, which is too high and gives 0.
    QCOMPARE(text(QStringLiteral("settingBeginPort")), QStringLiteral("0"));
    // A count that would pass 65535 stops at it.
    typeInto(QStringLiteral("settingBeginPort"), QStringLiteral("65300"));
    // The begin port has to be in place first, because the limit for the count is worked out from
    // it.
    typeInto(QStringLiteral("settingPortNum"), QStringLiteral("4x00"));
    // 65535 - 65300 = 235. This rule holds begin + count at 65535, one stricter than the check on
    // saving, which looks at the last port. That is why portRange() types the count first: after
    // 65036, a count of 500 would be cut to 499.
    QCOMPARE(text(QStringLiteral("settingPortNum")), QStringLiteral("235"));
    // The view model must hold the corrected value too, not the keys as they were typed.
    QCOMPARE(c->settingViewModel()->portNumController(), QStringLiteral("235"));
    QCOMPARE(c->settingViewModel()->beginPortController(), QStringLiteral("65300"));
}

void TstSettingsPage::countryLimit_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("saved");
    // The field's text after saving; in the saved rows it is also the value expected in storage.
    QTest::addColumn<QString>("shown");
    // Codes are put in upper case and a repeated one is dropped, the first keeping its place: us,
    // ca, US becomes US,CA.
    QTest::newRow("us,ca,US") << "us,ca,US" << true << "US,CA";
    // "All" is stored as an empty text, and the field is emptied with it.
    QTest::newRow("All: no limit") << "All" << true << "";
    QTest::newRow("unknown code") << "US,XX" << false << "US,XX";
    // Codes are not trimmed: CA is known, but with a blank before it the entry is refused and
    // stays in the field for correction.
    QTest::newRow("blank beside a code") << "US, CA" << false << "US, CA";
}

void TstSettingsPage::countryLimit()
{
    QFETCH(QString, typed);
    QFETCH(bool, saved);
    QFETCH(QString, shown);
    // JP appears in no row, so finding it afterwards proves that a refused entry stored nothing.
    config::saveLimitCountry(QStringLiteral("JP"));
    typeInto(QStringLiteral("settingLimitCountry"), typed);
    ToastLog toasts;

    QVERIFY(m_app.click(QStringLiteral("settingLimitSave")));
    if (saved)
        QCOMPARE(toasts.count(FeedbackOverlay::Success, QStringLiteral("Limit Country save succeeded")), 1);
    else
        QCOMPARE(toasts.count(FeedbackOverlay::Plain,
                              QStringLiteral("Save failed, please enter the country code correctly!")),
                 1);
    // An optional: a stored empty text, meaning no limit, is not the same as nothing stored.
    QCOMPARE(config::getLimitCountry(), std::optional<QString>(saved ? shown : QStringLiteral("JP")));
    QCOMPARE(text(QStringLiteral("settingLimitCountry")), shown);
}

void TstSettingsPage::freezeTimeIsStored()
{
    // Digits only, as typed.
    typeInto(QStringLiteral("settingFreezeTime"), QStringLiteral("0a12h"));
    // The value is handled as text, not as a number, so the leading zero stays and is stored as
    // well.
    QCOMPARE(text(QStringLiteral("settingFreezeTime")), QStringLiteral("012"));
    ToastLog toasts;
    QVERIFY(m_app.click(QStringLiteral("settingFreezeSave")));
    QCOMPARE(toasts.count(FeedbackOverlay::Success, QStringLiteral("Saved successfully")), 1);
    QCOMPARE(config::getFreezeTime(), std::optional<QString>(QStringLiteral("012")));

    // An empty field is saved as empty, with the same toast (once the
    // first one, which holds the input, is gone).
    FeedbackOverlay::instance().dismiss();
    typeInto(QStringLiteral("settingFreezeTime"), QString());
    QVERIFY(m_app.click(QStringLiteral("settingFreezeSave")));
    // The same log still counts, so this is the first toast plus the second.
    QCOMPARE(toasts.count(FeedbackOverlay::Success, QStringLiteral("Saved successfully")), 2);
    QCOMPARE(config::getFreezeTime(), std::optional<QString>(QString()));
}

void TstSettingsPage::defaultBillingThroughItsMenu()
{
    QCOMPARE(text(QStringLiteral("settingBillingButton")), QStringLiteral("IP billing"));
    QVERIFY(m_app.click(QStringLiteral("settingBillingButton")));
    QTRY_VERIFY(visible(QStringLiteral("defaultBillingMenu")));
    QCOMPARE(m_app.item(QStringLiteral("settingBillingArrow"))->property("name").toString(),
             QStringLiteral("images/home_personup.png"));
    // The menu opens at its button, however wide the window is.
    QQuickItem *button = m_app.item(QStringLiteral("settingBillingButton"));
    QQuickItem *menu = m_app.item(QStringLiteral("defaultBillingMenu"));
    // Compared in scene coordinates, because the two items' own x values may refer to different
    // parents.
    QCOMPARE(menu->mapToScene(QPointF(0, 0)).x(), button->mapToScene(QPointF(0, 0)).x());

    QVERIFY(m_app.click(QStringLiteral("defaultBillingMenu_1")));
    QTRY_VERIFY(!visible(QStringLiteral("defaultBillingMenu")));
    QCOMPARE(text(QStringLiteral("settingBillingButton")), QStringLiteral("Data billing"));
    // Choosing in the menu changes only the button's text; the stored value stays 0 until Save is
    // pressed.
    QCOMPARE(local_storage::LocaGetDefualDM(), 0);

    ToastLog toasts;
    QVERIFY(m_app.click(QStringLiteral("settingBillingSave")));
    QCOMPARE(toasts.count(FeedbackOverlay::Success, QStringLiteral("Saved successfully")), 1);
    QCOMPARE(local_storage::LocaGetDefualDM(), 1);
    // Stored for the next start; this run keeps IP billing.
    QVERIFY(c->isIpBilling());
    // init() resets only the choice, and choosing does not store anything, so the stored value has
    // to be put back here.
    local_storage::LocaAddDefualDM(0);
}

void TstSettingsPage::launchAtLoginWritesAndRemovesTheEntry()
{
    const QString entry = LaunchAtLogin::shared().filePath();
    QVERIFY(!QFile::exists(entry));
    QQuickItem *icon = m_app.item(QStringLiteral("settingLaunchToggle_icon"));
    QVERIFY(m_app.hover(QStringLiteral("settingLaunchToggle")));
    QTRY_VERIFY(c->settingViewModel()->launchHover());
    QCOMPARE(icon->property("name").toString(), QStringLiteral("images/launch_unselect_hov.png"));

    QVERIFY(m_app.click(QStringLiteral("settingLaunchToggle")));
    // Checked without waiting: the file must be there by the time the click has been handled.
    QVERIFY(QFile::exists(entry));
    QVERIFY(c->settingViewModel()->launchEnabled());
    // The toggle clears the hover flag; the picture shows "on".
    QCOMPARE(icon->property("name").toString(), QStringLiteral("images/launch_select_nor.png"));

    QVERIFY(m_app.click(QStringLiteral("settingLaunchToggle")));
    QVERIFY(!QFile::exists(entry));
    QVERIFY(!c->settingViewModel()->launchEnabled());
    // The pointer still rests on the toggle after the click; only moving it away brings back the
    // picture without hover.
    m_app.moveTo(WindowFixture::emptyGround());
    QTRY_VERIFY(!c->settingViewModel()->launchHover());
    QCOMPARE(icon->property("name").toString(), QStringLiteral("images/launch_unselect_nor.png"));
}

void TstSettingsPage::launchToggleShowsWhatTheSystemReports()
{
    // A file where the entry's folder belongs: the entry cannot be written,
    // and the box stays unchecked whether a click, Space or Return asked.
    const QString folder = QFileInfo(LaunchAtLogin::shared().filePath()).absolutePath();
    // The folder has to go before a plain file can take its name.
    QVERIFY(QDir(folder).removeRecursively());
    QFile blocker(folder);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The next test finds the folder free, also after a failure here.
    const auto restore = qScopeGuard([&] { QFile::remove(folder); });
    QQuickItem *toggle = m_app.item(QStringLiteral("settingLaunchToggle"));
    QVERIFY(m_app.click(QStringLiteral("settingLaunchToggle")));
    QVERIFY(!c->settingViewModel()->launchEnabled());
    // Both are compared because a checkable control can flip its own state on a press, even when
    // the setting behind it did not change.
    QCOMPARE(toggle->property("checked").toBool(), false);
    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return}) {
        // Key events go to the focused item, so the toggle gets the focus before each key.
        toggle->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(m_app.window(), key);
        QVERIFY(!c->settingViewModel()->launchEnabled());
        QCOMPARE(toggle->property("checked").toBool(), false);
    }
    // From here the folder can be created again. The focus is still on the toggle from the loop,
    // so the next Return reaches it.
    QVERIFY(QFile::remove(folder));

    // Once it can be written, Return turns it on and the box says so.
    QTest::keyClick(m_app.window(), Qt::Key_Return);
    QVERIFY(c->settingViewModel()->launchEnabled());
    QCOMPARE(toggle->property("checked").toBool(), true);
    QTest::keyClick(m_app.window(), Qt::Key_Space);
    QVERIFY(!c->settingViewModel()->launchEnabled());
    QCOMPARE(toggle->property("checked").toBool(), false);
}

void TstSettingsPage::everyControlByKeyboard()
{
    m_app.item(QStringLiteral("settingLaunchToggle"))->forceActiveFocus(Qt::TabFocusReason);
    QStringList order{focusedName()};
    // Nine Tabs from the first control give ten names, the whole order down to the last Save.
    for (int i = 0; i < 9; ++i) {
        QTest::keyClick(m_app.window(), Qt::Key_Tab);
        order << focusedName();
    }
    QCOMPARE(order, QStringList({"settingLaunchToggle", "settingBeginPort", "settingPortNum", "settingPortUsed",
                                 "settingLimitCountry", "settingLimitSave", "settingFreezeTime", "settingFreezeSave",
                                 "settingBillingButton", "settingBillingSave"}));
    QVERIFY(visible(QStringLiteral("settingBillingSave_focusRing")));

    // Space on the toggle, Return on the billing button and in its menu.
    m_app.item(QStringLiteral("settingLaunchToggle"))->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(m_app.window(), Qt::Key_Space);
    QVERIFY(QFile::exists(LaunchAtLogin::shared().filePath()));
    m_app.item(QStringLiteral("settingBillingButton"))->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(m_app.window(), Qt::Key_Return);
    QTRY_VERIFY(visible(QStringLiteral("defaultBillingMenu")));
    // The menu takes the focus on its first entry; waiting for that keeps Down from going to the
    // button instead.
    QTRY_COMPARE(focusedName(), QStringLiteral("defaultBillingMenu_0"));
    QTest::keyClick(m_app.window(), Qt::Key_Down);
    QTest::keyClick(m_app.window(), Qt::Key_Return);
    QTRY_VERIFY(!visible(QStringLiteral("defaultBillingMenu")));
    // The index of the chosen entry as text: Down moved from entry 0 to entry 1.
    QCOMPARE(c->defaultBillingModeText(), QStringLiteral("1"));
    // Closing the menu must hand the focus back to its button, or a keyboard user would lose their
    // place on the page.
    QTRY_COMPARE(focusedName(), QStringLiteral("settingBillingButton"));
}

void TstSettingsPage::languageSwitchChangesEveryText()
{
    TranslationMgr &tables = TranslationMgr::instance();
    // Read before the switch, since text() answers in the language that is current when it is
    // called.
    QStringList english;
    for (const QString &key : kPageKeys)
        english << tables.text(key);
    // Every text the rows show is one of these, or typed.
    const QStringList before = shownTexts();
    // Each text must be on the page now; otherwise its absence after the switch would prove
    // nothing.
    for (const QString &text : english)
        QVERIFY2(before.contains(text), qPrintable(text));

    // Through the personal centre's language menu.
    m_app.showSignedIn(QStringLiteral("demo"), QStringLiteral("demo@qev.example"));
    QVERIFY(m_app.click(QStringLiteral("userButton")));
    // The personal centre is built when it first opens.
    QTRY_VERIFY_WITH_TIMEOUT(m_app.click(QStringLiteral("personalLanguage")), 15000);
    QTRY_VERIFY(m_app.click(QStringLiteral("languageMenu_1")));
    QTRY_COMPARE(c->languageCode(), QStringLiteral("zh"));
    // Closes the personal centre and its menu, so that they do not cover the page in the saved
    // image.
    c->closeAllPopupView();

    const QStringList after = shownTexts();
    for (int i = 0; i < kPageKeys.size(); ++i) {
        const QString chinese = tables.text(kPageKeys[i]);
        // Were both languages the same for a key, the two checks below could not both hold; this
        // one names the key.
        QVERIFY2(chinese != english[i], qPrintable(kPageKeys[i]));
        QVERIFY2(after.contains(chinese), qPrintable(chinese));
        QVERIFY2(!after.contains(english[i]), qPrintable(english[i]));
    }
    // Taken here because cleanup() switches the language back.
    QVERIFY(!qev::test::saveWindowImage(m_app.window(), QStringLiteral("settings-zh.png")).isEmpty());
}

void TstSettingsPage::windowImages()
{
    // Set through the view model rather than typed: the images only need filled fields, and typing
    // has its own tests.
    c->settingViewModel()->setLimitCountryController(QStringLiteral("US,CA"));
    c->settingViewModel()->setFreezeTimeController(QStringLiteral("12"));
    QVERIFY(m_app.savePageInBothThemes(QStringLiteral("settings"), 2));
}

// The class with Q_OBJECT is defined in this source file, so the generated moc code has to be
// included after it.
QEV_TEST_MAIN(TstSettingsPage)
#include "tst_settings_page.moc"
