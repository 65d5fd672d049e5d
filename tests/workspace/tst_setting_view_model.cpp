// The settings state: every check of the port range and of the country
// limit with the toast it shows, what each stores, loading the saved
// settings and switching the language.
#include "workspace_fixtures.h"

#include "common/config.h"
#include "lang/translation_mgr.h"
#include "pages/home/viewModel/home_search_viewModel.h"
#include "pages/home/viewModel/home_setting_viewModel.h"

#include <QSettings>

using namespace workspace_test;

namespace {
// Ports in table order, a bound one marked with "*", so a bound 30001 gives "30001*". One list
// comparison thus checks order, content and binding together.
QStringList portsOf(const QList<PortForwardModel> &table)
{
    QStringList ports;
    for (const PortForwardModel &entry : table)
        ports << entry.port + (entry.isBound() ? QStringLiteral("*") : QString());
    return ports;
}

// Tells a key that was never stored apart from one stored as empty text. For the country limit
// these differ: refused against saved without a limit.
const QString kUnset = QStringLiteral("(unset)");
QString stored(const char *key) { return config::storedText(QString::fromLatin1(key)).value_or(kUnset); }
} // namespace

// Each test builds its own view model, but the settings, the toast overlay and the translation
// manager are shared by all tests in the process. cleanup() resets the first two; the language is
// not reset there, so a test that switches it has to switch it back.
class TstSettingViewModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void portRange_data();
    void portRange();
    void portRangeKeepsBoundPortsOutsideIt();
    void portRangeAtStartIsSilent();
    void countryLimit_data();
    void countryLimit();
    void countryLimitChecksTheWholeTable();
    void initializeSettings();
    void languages();
};

// Runs once, before the first test. The expected toasts are English texts, so the locale has to be
// English before any is shown.
void TstSettingViewModel::initTestCase() { TranslationMgr::instance().setLocale("en", ""); }

// Qt Test calls this after each test function and after each data row, so a row that expects an
// unset key never sees what the row before it saved.
void TstSettingViewModel::cleanup()
{
    FeedbackOverlay::instance().dismiss();
    qev::test::clearSettings();
}

// The toast column has the "kind:text" form of ToastRecorder. An empty table column means that the
// range is refused and nothing may be stored.
void TstSettingViewModel::portRange_data()
{
    QTest::addColumn<QString>("begin");
    QTest::addColumn<QString>("count");
    QTest::addColumn<QString>("toast");
    // The rebuilt table's first and last port, or nothing.
    QTest::addColumn<QStringList>("table");

    const QString below = "info:Start port not less than 1025!";
    const QString tooMany = "info:The port range cannot exceed 500!";
    const QString occupied = "plain:The port you entered is occupied, please change another port to input!";
    const QString applied = "success:Port Set succeeded";
    // The last port is begin + count - 1, here 40000 + 100 - 1 = 40099.
    QTest::newRow("empty fields take 40000 and 100") << "" << "" << applied << QStringList{"40000", "40099"};
    QTest::newRow("1024 refused") << "1024" << "10" << below << QStringList{};
    QTest::newRow("1025 with one port") << "1025" << "1" << applied << QStringList{"1025", "1025"};
    QTest::newRow("500 ports") << "40000" << "500" << applied << QStringList{"40000", "40499"};
    QTest::newRow("501 ports refused") << "40000" << "501" << tooMany << QStringList{};
    // This number overflows even 64 bits. It has to count as too many ports; a failed conversion
    // read as 0 would show the toast of the next row instead.
    QTest::newRow("count too long for a number") << "40000" << "99999999999999999999999" << tooMany
                                                 << QStringList{};
    QTest::newRow("no port at all refused") << "40000" << "0" << "info:Please enter the number of ports"
                                            << QStringList{};
    // 65036 + 500 - 1 = 65535, the highest port there is. The next row starts one higher and would
    // end at 65536, so it is refused.
    QTest::newRow("last port exactly 65535") << "65036" << "500" << applied << QStringList{"65036", "65535"};
    QTest::newRow("last port past 65535") << "65037" << "500" << occupied << QStringList{};
    // The zeros do not make the number octal: the ports run from 4000 to 4000 + 10 - 1 = 4009.
    QTest::newRow("leading zeros stored as typed") << "04000" << "010" << applied << QStringList{"4000", "4009"};
    QTest::newRow("begin not a number") << "4x" << "10" << below << QStringList{};
}

void TstSettingViewModel::portRange()
{
    QFETCH(QString, begin);
    QFETCH(QString, count);
    QFETCH(QStringList, table);
    HomeSettingViewModel model;
    model.setBeginPortController(begin);
    model.setPortNumController(count);
    // The recorder sees only what is shown after it is built, so it must exist before the call
    // under test.
    ToastRecorder toasts;

    const std::optional<QList<PortForwardModel>> rebuilt = model.portUpdateUsed();
    QCOMPARE(toasts.shown().size(), 1);
    QTEST(toasts.shown().first(), "toast");
    QCOMPARE(rebuilt.has_value(), !table.isEmpty());
    // A refusal must leave both keys untouched, not just the one with the bad value.
    if (table.isEmpty()) {
        QCOMPARE(stored(config::kBeginPort), kUnset);
        QCOMPARE(stored(config::kPortNum), kUnset);
        return;
    }
    // Compared with the model's fields and not with the row's text, because empty input is stored
    // as 40000 and 100.
    QCOMPARE(stored(config::kBeginPort), model.beginPortController());
    QCOMPARE(stored(config::kPortNum), model.portNumController());
    const QStringList ports = portsOf(*rebuilt);
    QCOMPARE(QStringList({ports.first(), ports.last()}), table);
    // With both ends checked above, the count shows a port missing or added in between: 40099 -
    // 40000 + 1 = 100.
    QCOMPARE(ports.size(), table.last().toInt() - table.first().toInt() + 1);
    QCOMPARE(portsOf(local_storage::getPortForwardList()), ports);
}

// A rebuild drops the unbound ports of the old range but keeps bound ones, inside or outside the
// new range.
void TstSettingViewModel::portRangeKeepsBoundPortsOutsideIt()
{
    config::saveBeginPort("30000");
    config::savePortNum("5");
    local_storage::getPortForwardList();
    local_storage::updatePortForwardList(1, "30001", QString("1.2.3.4"), QString("LA"), QString("US"));
    // 40001 lies outside the saved range of 30000 to 30004 but inside the new one of 40000 to
    // 40002, while 30001 is the reverse case.
    local_storage::updatePortForwardList(1, "40001", QString("5.6.7.8"), QString("LA"), QString("US"));

    HomeSettingViewModel model;
    model.setBeginPortController("40000");
    model.setPortNumController("3");
    const auto rebuilt = model.portUpdateUsed();
    QVERIFY(rebuilt);
    // 30000 and 30002 to 30004 are gone, and 40001 appears once, with its binding, instead of
    // being added again as a free port.
    QCOMPARE(portsOf(*rebuilt), QStringList({"30001*", "40000", "40001*", "40002"}));
}

// Passing false silences only the success toast; a refusal is still shown.
void TstSettingViewModel::portRangeAtStartIsSilent()
{
    HomeSettingViewModel model;
    ToastRecorder toasts;
    QVERIFY(model.portUpdateUsed(false));
    QVERIFY(toasts.shown().isEmpty());
    QCOMPARE(stored(config::kBeginPort), QStringLiteral("40000"));
    QCOMPARE(stored(config::kPortNum), QStringLiteral("100"));

    model.setBeginPortController("80");
    QVERIFY(!model.portUpdateUsed(false));
    // The recorder has been running since before the first call, so a single entry also proves
    // that the accepted range showed nothing.
    QCOMPARE(toasts.shown(), QStringList{"info:Start port not less than 1025!"});
}

void TstSettingViewModel::countryLimit_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("countries");
    QTest::addColumn<QString>("toast");
    // What Limit Country holds afterwards; the field then shows it too.
    QTest::addColumn<QString>("limit");

    const QString saved = "success:Limit Country save succeeded";
    const QString refused = "plain:Save failed, please enter the country code correctly!";
    QTest::newRow("upper-cased, repeats dropped") << "us,ca,US" << "US,CA,DE" << saved << "US,CA";
    QTest::newRow("All means no limit") << "All" << "US" << saved << "";
    QTest::newRow("ALL means no limit") << "ALL" << "" << saved << "";
    QTest::newRow("All beside a code refused") << "all,US" << "US" << refused << kUnset;
    // Codes are not trimmed, so " US" differs from "US".
    QTest::newRow("blank before a code refused") << " US" << "US" << refused << kUnset;
    // The comma leaves an empty piece that matches no country, and that refuses the whole text.
    // With commas alone, as in the next row, no code is left and the limit is cleared.
    QTest::newRow("trailing comma refused") << "US," << "US" << refused << kUnset;
    QTest::newRow("only commas store no limit") << ",,," << "US" << saved << "";
    QTest::newRow("empty text always stored") << "" << "" << saved << "";
    QTest::newRow("no country known refused") << "US" << "" << refused << kUnset;
    // One unknown code refuses everything; US is not saved on its own.
    QTest::newRow("unknown code refused") << "US,XX" << "US,DE" << refused << kUnset;
}

void TstSettingViewModel::countryLimit()
{
    QFETCH(QString, typed);
    QFETCH(QString, countries);
    QFETCH(QString, limit);
    QList<CountryModel> table;
    // Splitting an empty text would otherwise give one empty part, and the table would hold a
    // country without a code instead of being empty.
    for (const QString &code : countries.split(u',', Qt::SkipEmptyParts))
        table << country(code, {});
    HomeSettingViewModel model;
    model.setLimitCountryController(typed);
    ToastRecorder toasts;

    model.limitCountryUsed(table);
    QCOMPARE(toasts.shown().size(), 1);
    QTEST(toasts.shown().first(), "toast");
    QCOMPARE(stored(config::kLimitCountry), limit);
    // After a refusal the field keeps what was typed; after a save it shows the stored form, so
    // "us,ca,US" turns into "US,CA".
    QCOMPARE(model.limitCountryController(), limit == kUnset ? typed : limit);
}

// The dropdown may show only the limited countries; the save still knows
// every country of the table.
void TstSettingViewModel::countryLimitChecksTheWholeTable()
{
    config::saveLimitCountry("DE");
    HomeSearchViewModel search;
    search.setAllCountryModels(locations());
    search.searchCountry("");
    // Confirms the setup: the dropdown holds DE alone, so neither gb nor us below could be found
    // in it.
    QCOMPARE(search.countryModels()->count(), 1);

    HomeSettingViewModel model;
    model.setLimitCountryController("gb,us");
    ToastRecorder toasts;
    model.limitCountryUsed(&search);
    QCOMPARE(toasts.shown(), QStringList{"success:Limit Country save succeeded"});
    QCOMPARE(stored(config::kLimitCountry), QStringLiteral("GB,US"));
}

void TstSettingViewModel::initializeSettings()
{
    HomeSettingViewModel model;
    model.initializeSettings();
    QCOMPARE(model.beginPortController(), QStringLiteral("40000"));
    QCOMPARE(model.portNumController(), QStringLiteral("100"));
    QCOMPARE(model.limitCountryController(), QString());
    // Loading also writes the defaults back when nothing was saved.
    QCOMPARE(stored(config::kBeginPort), QStringLiteral("40000"));
    QCOMPARE(stored(config::kPortNum), QStringLiteral("100"));
    for (int row = 0; row < 2; ++row)
        QVERIFY(!model.languageList()->at(row).isSelected);

    // An empty start port counts as missing and becomes 40000, whereas "0" is loaded and kept as
    // it is: loading does not apply the check that makes portUpdateUsed() refuse a count of 0.
    config::saveBeginPort("");
    config::savePortNum("0");
    config::saveLimitCountry("DE,US");
    SettingLanguageModel chinese;
    chinese.name = u"中文繁體"_qs;
    chinese.languageCode = "zh";
    chinese.countryCode = "tw";
    config::saveLanguageModel(chinese);
    model.initializeSettings();
    QCOMPARE(model.beginPortController(), QStringLiteral("40000"));
    QCOMPARE(model.portNumController(), QStringLiteral("0"));
    QCOMPARE(stored(config::kPortNum), QStringLiteral("0"));
    QCOMPARE(model.limitCountryController(), QStringLiteral("DE,US"));
    QVERIFY(!model.languageList()->at(0).isSelected);
    QVERIFY(model.languageList()->at(1).isSelected);
}

void TstSettingViewModel::languages()
{
    HomeSettingViewModel model;
    QCOMPARE(model.languageList()->count(), 2);
    const SettingLanguageModel english = model.languageList()->at(0);
    const SettingLanguageModel chinese = model.languageList()->at(1);
    QCOMPARE(english.name, QStringLiteral("English"));
    QCOMPARE(english.languageCode, QStringLiteral("en"));
    QCOMPARE(english.countryCode, QString());
    QCOMPARE(chinese.name, u"中文繁體"_qs);
    QCOMPARE(chinese.languageCode, QStringLiteral("zh"));
    QCOMPARE(chinese.countryCode, QStringLiteral("tw"));

    model.selectLanguage(chinese);
    QCOMPARE(TranslationMgr::instance().languageCode(), QStringLiteral("zh"));
    QCOMPARE(TranslationMgr::instance().countryCode(), QStringLiteral("tw"));
    QCOMPARE(config::getLanguageModel()->languageCode, QStringLiteral("zh"));
    // Selecting switches the translation and saves the choice but leaves the mark in the list
    // alone; initializeSettings() sets the mark from the saved language.
    QVERIFY(!model.languageList()->at(1).isSelected);

    // Also puts the translation manager back to English, which cleanup() does not do.
    model.selectLanguage(english);
    QCOMPARE(TranslationMgr::instance().languageCode(), QStringLiteral("en"));
    QCOMPARE(config::getLanguageModel()->name, QStringLiteral("English"));
}

QEV_TEST_MAIN(TstSettingViewModel)
#include "tst_setting_view_model.moc"
