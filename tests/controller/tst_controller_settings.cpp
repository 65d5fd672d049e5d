// What the settings page asks of the controller, against real settings in
// the test's folder and a real autostart entry in its home: the range, the
// country limit, the freeze time, the default billing mode and launch at
// login each keep what was saved across a restart of the controller on the
// same settings, and the default billing mode is applied only then.
#include "controller_fixture.h"

#include "my_app.h"
#include "utils/launch_at_login.h"
#include "store/local_storage.h"

#include <QDir>
#include <QFile>

using namespace controller_test;

class TstControllerSettings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void launchToggleWritesAndRemovesTheEntry();
    void defaultBillingIsStoredForTheNextStart();
    void restartKeepsEverySetting();

private:
    // A new controller on the settings the last one left.
    HomePageController *restarted()
    {
        m_world.controller.reset();
        return m_world.started();
    }

    World m_world;
};

void TstControllerSettings::initTestCase()
{
    // As the program does at start; the entry goes to the sandbox's home.
    LaunchAtLogin::shared().setup(QString::fromUtf8(Macro::kAppName), QStringLiteral("/opt/qev/qev-s5-proxy"));
    QVERIFY(LaunchAtLogin::shared().filePath().startsWith(QDir::homePath()));
    QVERIFY(QDir::homePath().startsWith(qev::test::sandboxDir()));
}

void TstControllerSettings::init()
{
    QVERIFY(m_world.setUp());
    LaunchAtLogin::shared().disable();
}

void TstControllerSettings::cleanup()
{
    LaunchAtLogin::shared().disable();
    m_world.tearDown();
}

void TstControllerSettings::launchToggleWritesAndRemovesTheEntry()
{
    HomePageController *c = m_world.started();
    HomeSettingViewModel *settings = c->settingViewModel();
    const QString entry = LaunchAtLogin::shared().filePath();
    QVERIFY(!settings->launchEnabled());
    ToastLog toasts;

    settings->setLaunchHover(true);
    c->switchLaunchAtLogin();
    QVERIFY(QFile::exists(entry));
    QVERIFY(settings->launchEnabled());
    QVERIFY(!settings->launchHover());
    QFile file(entry);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(QString::fromUtf8(file.readAll()).contains(QStringLiteral("/opt/qev/qev-s5-proxy")));

    // The toggle asks the system, not its own flag: an entry removed behind
    // its back is written again.
    QVERIFY(QFile::remove(entry));
    c->switchLaunchAtLogin();
    QVERIFY(QFile::exists(entry));
    QVERIFY(settings->launchEnabled());

    c->switchLaunchAtLogin();
    QVERIFY(!QFile::exists(entry));
    QVERIFY(!settings->launchEnabled());
    QCOMPARE(toasts.lastText(), QString());
}

void TstControllerSettings::defaultBillingIsStoredForTheNextStart()
{
    HomePageController *c = m_world.started();
    QVERIFY(c->isIpBilling());
    ToastLog toasts;

    c->switchDefaultBillingMenu();
    QVERIFY(c->showDefaultBillingMenu());
    c->chooseDefaultBilling(1);
    QVERIFY(!c->showDefaultBillingMenu());
    QCOMPARE(c->defaultBillingModeText(), QStringLiteral("1"));
    // Chosen, not yet saved.
    QCOMPARE(local_storage::LocaGetDefualDM(), 0);

    c->saveDefaultBillingMode();
    QCOMPARE(toasts.count(FeedbackOverlay::Success, QStringLiteral("Saved successfully")), 1);
    QCOMPARE(local_storage::LocaGetDefualDM(), 1);
    // The mode in use stays until the next start.
    QVERIFY(c->isIpBilling());
    QCOMPARE(c->balanceUnit(), QStringLiteral("IPS"));

    c = restarted();
    QVERIFY(c->isTrafficBilling());
    QCOMPARE(c->defaultBillingModeText(), QStringLiteral("1"));
    QCOMPARE(c->defaultBillingMode(), 1);
}

void TstControllerSettings::restartKeepsEverySetting()
{
    HomePageController *c = m_world.started();
    HomeSettingViewModel *settings = c->settingViewModel();
    CountryModel us;
    us.code = QStringLiteral("US");
    CountryModel canada;
    canada.code = QStringLiteral("CA");
    c->searchViewModel()->setAllCountryModels({us, canada});
    ToastLog toasts;

    // Every setting of the page, saved as typed (a leading zero included).
    settings->setBeginPortController(QStringLiteral("041000"));
    settings->setPortNumController(QStringLiteral("20"));
    c->applyPortRange();
    QCOMPARE(c->portForwardList()->count(), 20);
    QCOMPARE(c->portForwardList()->at(0).port, QStringLiteral("41000"));
    settings->setLimitCountryController(QStringLiteral("us,ca,US"));
    c->saveLimitCountry();
    QCOMPARE(settings->limitCountryController(), QStringLiteral("US,CA"));
    settings->setFreezeTimeController(QStringLiteral("012"));
    c->saveFreezeTime();
    c->chooseDefaultBilling(1);
    c->saveDefaultBillingMode();
    c->switchLaunchAtLogin();
    c->chooseLanguage(1);
    QCOMPARE(toasts.count(FeedbackOverlay::Success, QStringLiteral("Port Set succeeded")), 1);
    QCOMPARE(toasts.count(FeedbackOverlay::Success, QStringLiteral("Limit Country save succeeded")), 1);
    // The freeze time and the billing mode.
    QCOMPARE(toasts.count(FeedbackOverlay::Success, QStringLiteral("Saved successfully")), 2);

    TranslationMgr::instance().setLocale(QStringLiteral("en"), {});
    c = restarted();
    settings = c->settingViewModel();
    QCOMPARE(settings->beginPortController(), QStringLiteral("041000"));
    QCOMPARE(settings->portNumController(), QStringLiteral("20"));
    QCOMPARE(c->portForwardList()->count(), 20);
    QCOMPARE(c->portForwardList()->at(0).port, QStringLiteral("41000"));
    QCOMPARE(c->portForwardList()->at(19).port, QStringLiteral("41019"));
    QCOMPARE(settings->limitCountryController(), QStringLiteral("US,CA"));
    QCOMPARE(settings->freezeTimeController(), QStringLiteral("012"));
    QCOMPARE(c->defaultBillingModeText(), QStringLiteral("1"));
    QVERIFY(c->isTrafficBilling());
    QVERIFY(settings->launchEnabled());
    QCOMPARE(c->languageCode(), QStringLiteral("zh"));
    const MyApp::Locale start = MyApp::startLocale();
    QCOMPARE(start.languageCode, QStringLiteral("zh"));
    QCOMPARE(start.countryCode, QStringLiteral("tw"));
    // The restart applies the range silently.
    QCOMPARE(toasts.count(FeedbackOverlay::Success, QStringLiteral("Port Set succeeded")), 1);
}

QEV_TEST_MAIN(TstControllerSettings)
#include "tst_controller_settings.moc"
