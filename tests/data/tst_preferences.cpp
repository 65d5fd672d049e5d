/*
 * Checks that preferences saved through config and local_storage come back as they were, that an
 * empty store gives fixed defaults, and that stored text which cannot be parsed reads as absent.
 * Tests act through those functions and then look at the raw QSettings values or the file's bytes,
 * so both the interface and the stored form are pinned. The later tests follow the login, whose
 * secrets must stay out of the stored text and whose user name becomes the suffix of account keys.
 * A slot ending in _data supplies rows, and its namesake runs once for each.
 */
#include "data_fixtures.h"

#include "common/config.h"
#include "common/json_fields.h"
#include "store/local_storage.h"

#include <QFile>
#include <QSettings>

#include <functional>

// Reads one value; true when it read something.
using Reader = std::function<bool()>;
// Lets a std::function be a test data column, since addColumn and QFETCH handle values by their
// meta-type.
Q_DECLARE_METATYPE(Reader)

using namespace data_test;

class TstPreferences : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before every data row too, so rows do not depend on each other's stored
    // keys.
    void init() { qev::test::clearSettings(); }
    // Goes through config because the preference value holds only part of a login.
    void cleanup() { config::saveLoginModel(std::nullopt); }

    void freshStoreDefaults();
    void valuesReadBack();
    void unreadableModelsReadAsNone_data();
    void unreadableModelsReadAsNone();
    void unreadableValuesAreDropped_data();
    void unreadableValuesAreDropped();
    void loginSecretsStayOutOfThePreferenceFile();
    void removingTheLogin();
    void unreadableLoginIsNoLogin();
    void accountKeys_data();
    void accountKeys();
};

void TstPreferences::freshStoreDefaults()
{
    // Getters that return an optional report a missing value as none; the others fall back to a
    // fixed value, so a caller cannot tell a stored 100 from no count at all.
    QVERIFY(!config::getLanguageModel());
    QVERIFY(!config::getStorageUUID());
    QCOMPARE(config::getEXNum(), 100);
    QVERIFY(!config::getLoginModel());
    QCOMPARE(config::getIsLogin(), false);
    QVERIFY(config::getBeginPort().isEmpty());
    QCOMPARE(config::getPortNum(), QStringLiteral("0"));
    QVERIFY(!config::getAutoRefreshModel());
    QVERIFY(!config::getLimitCountry());
    QCOMPARE(local_storage::LocaGetDefualDM(), 0);
    // Without a login there is no user name to append, so the key comes back bare.
    QCOMPARE(config::accountKey(QStringLiteral("TodayListData")), QStringLiteral("TodayListData"));
    QVERIFY(!local_storage::getPostalJsonMap());
    // Reading stores nothing.
    QVERIFY(QSettings().allKeys().isEmpty());
}

void TstPreferences::valuesReadBack()
{
    SettingLanguageModel chinese;
    chinese.name = QStringLiteral("中文繁體");
    chinese.languageCode = QStringLiteral("zh");
    chinese.countryCode = QStringLiteral("tw");
    chinese.isSelected = true; // never stored
    config::saveLanguageModel(chinese);
    config::saveUUID(QStringLiteral("5c1e-uuid"));
    config::saveEXNum(500);
    config::saveIsLogin(true);
    config::saveBeginPort(QStringLiteral("40000"));
    config::savePortNum(QStringLiteral("100"));
    config::saveAutoRefreshModel(AutoRefreshModel(false, 10));
    config::saveLimitCountry(QStringLiteral("US,CA"));
    local_storage::LocaAddDefualDM(1);

    // The model read back is built from JSON that lacks isSelected, so it differs from the saved
    // one in that flag alone.
    SettingLanguageModel expected = chinese;
    expected.isSelected = false;
    QCOMPARE(config::getLanguageModel(), std::optional(expected));
    QCOMPARE(config::getStorageUUID(), std::optional(QStringLiteral("5c1e-uuid")));
    QCOMPARE(config::getEXNum(), 500);
    QCOMPARE(config::getBeginPort(), QStringLiteral("40000"));
    QCOMPARE(config::getPortNum(), QStringLiteral("100"));
    QCOMPARE(config::getAutoRefreshModel(), std::optional(AutoRefreshModel(false, 10)));
    QCOMPARE(config::getLimitCountry(), std::optional(QStringLiteral("US,CA")));
    QCOMPARE(local_storage::LocaGetDefualDM(), 1);
    // No login is stored, so the flag alone does not make one.
    QCOMPARE(config::getIsLogin(), false);

    // The stored forms: models as their JSON text, numbers as integers.
    const char *language = R"({"name":"中文繁體","languageCode":"zh","countryCode":"tw"})";
    const char *autoRefresh = R"({"isAutoRefresh":false,"refreshTime":10})";
    QSettings settings;
    // The whole text is compared, so field order, spacing and the unescaped Chinese characters are
    // all part of the stored form.
    QCOMPARE(settings.value("LanguageModel").toString(), QString::fromUtf8(language));
    QCOMPARE(settings.value("AutoRefreshModel").toString(), QString::fromUtf8(autoRefresh));
    QCOMPARE(settings.value("Exnum").toInt(), 500);
    QCOMPARE(settings.value("DefualDM").toInt(), 1);
    // This key contains a space; spelling it differently would leave values already stored under
    // it unread.
    QCOMPARE(settings.value("Limit Country").toString(), QStringLiteral("US,CA"));
}

// Rows cover text that does not parse and text that parses to the wrong shape: `true` and `[]` are
// valid JSON, but not objects.
void TstPreferences::unreadableModelsReadAsNone_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("text");
    QTest::newRow("language not JSON") << "LanguageModel" << "{broken";
    QTest::newRow("language of another shape") << "LanguageModel" << R"({"languageCode":"zh"})";
    QTest::newRow("auto refresh not JSON") << "AutoRefreshModel" << "true";
    QTest::newRow("auto refresh without flag") << "AutoRefreshModel" << R"({"refreshTime":5})";
    QTest::newRow("login not JSON") << "LoginModel" << "{{";
    QTest::newRow("login a list") << "LoginModel" << "[]";
}

void TstPreferences::unreadableModelsReadAsNone()
{
    QFETCH(QString, key);
    QFETCH(QString, text);
    QSettings().setValue(key, text);
    // After init only the row's key exists, so the two getters it does not concern must find
    // nothing either.
    QVERIFY(!config::getLanguageModel());
    QVERIFY(!config::getAutoRefreshModel());
    QVERIFY(!config::getLoginModel());
}

void TstPreferences::unreadableValuesAreDropped_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<Reader>("read");
    QTest::newRow("language") << "LanguageModel" << "{broken-language"
                              << Reader([] { return config::getLanguageModel().has_value(); });
    QTest::newRow("auto refresh") << "AutoRefreshModel" << "{broken-refresh"
                                  << Reader([] { return config::getAutoRefreshModel().has_value(); });
    QTest::newRow("today list") << "TodayListData" << "{broken-today"
                                << Reader([] { return local_storage::getTodayList().has_value(); });
    // Valid JSON, but a string instead of a list.
    QTest::newRow("API history") << "ApiHistoryList" << "\"broken-history\""
                                 << Reader([] { return local_storage::hasApiHistoryList(); });
}

void TstPreferences::unreadableValuesAreDropped()
{
    QFETCH(QString, key);
    QFETCH(QString, text);
    QFETCH(Reader, read);
    const auto fileHolds = [&text] {
        // Changes wait in memory, so without this write the search would see the file's earlier
        // contents.
        config::writeSettingsNow();
        QFile file(QSettings().fileName());
        // Skips the leading brace or quote, which the file may escape, and searches for ten plain
        // characters: "{broken-language" gives "roken-lang".
        return file.open(QIODevice::ReadOnly) && file.readAll().contains(text.toUtf8().mid(2, 10));
    };
    QSettings().setValue(key, text);
    // Shows that the search can find the text; otherwise the negative check below would prove
    // nothing.
    QVERIFY(fileHolds());

    // Read once, the value is gone from the store and from the file at its
    // next write, instead of being written back unread.
    QVERIFY(!read());
    QVERIFY(!QSettings().contains(key));
    QVERIFY(!fileHolds());
    // This read meets a missing key and must give the same answer as the one that met broken text.
    QVERIFY(!read());
}

void TstPreferences::loginSecretsStayOutOfThePreferenceFile()
{
    const LoginModel login = sampleLogin();
    config::saveLoginModel(login);
    config::saveIsLogin(true);

    // Equality includes the password and session id, although the stored text checked below has
    // neither.
    QCOMPARE(config::getLoginModel(), std::optional(login));
    QVERIFY(config::getIsLogin());
    const QString stored = QSettings().value("LoginModel").toString();
    const char *withoutSecrets =
        R"({"info":{"areas":"","email":"alice@example.com","ip_nums":3,"level":0,"username":"alice",)"
        R"("total_money":12.5},"inviter_url":null,"ip":null,"pay_desk_url":"https://pay.example","s":null,)"
        R"("referral_url":null,"balance":null})";
    // pwd and session_id are left out entirely, whereas fields such as ip are written as null.
    QCOMPARE(stored, QString::fromUtf8(withoutSecrets));
    QCOMPARE(filesHolding(login.info->pwd), QStringList());
    QCOMPARE(filesHolding(*login.session_id), QStringList());
}

void TstPreferences::removingTheLogin()
{
    config::saveLoginModel(sampleLogin());
    config::saveIsLogin(true);
    config::saveLoginModel(std::nullopt);
    QVERIFY(!config::getLoginModel());
    QVERIFY(!QSettings().contains("LoginModel"));
    // Logout stores the flag itself; removing the login leaves it.
    QVERIFY(QSettings().value("IsLogin").toBool());
    // The stored flag is still true, so the false comes from the missing login: getIsLogin needs
    // both.
    QCOMPARE(config::getIsLogin(), false);
    QCOMPARE(config::accountKey(QStringLiteral("kAPITodayList")), QStringLiteral("kAPITodayList"));

    // A new login after the removal comes back whole, with its own secrets.
    LoginModel bob = sampleLogin(QStringLiteral("bob"));
    // The removed login had a session id and this one has none, so a leftover would show as a
    // difference.
    bob.session_id.reset();
    config::saveLoginModel(bob);
    QCOMPARE(config::getLoginModel(), std::optional(bob));
}

void TstPreferences::unreadableLoginIsNoLogin()
{
    // A login whose account part lacks its user name cannot be read: no
    // login, no per-account keys, and the login flag reads false.
    QSettings().setValue("LoginModel", R"({"info":{"email":"e","pwd":"p","ip_nums":1},"session_id":"s"})");
    // Set to true so that only the unreadable login can make getIsLogin false.
    QSettings().setValue("IsLogin", true);
    QVERIFY(!config::getLoginModel());
    QCOMPARE(config::getIsLogin(), false);
    QCOMPARE(config::accountKey(QStringLiteral("TodayListData")), QStringLiteral("TodayListData"));
}

void TstPreferences::accountKeys_data()
{
    QTest::addColumn<QString>("username");
    QTest::addColumn<QString>("key");
    QTest::newRow("plain name") << "alice" << "TodayListDataalice";
    QTest::newRow("e-mail") << "bob@example.com" << "TodayListDatabob@example.com";
    // QSettings takes a slash in a key as a group separator, hence the escape.
    QTest::newRow("slash") << "a/b" << "TodayListDataa%2Fb";
    QTest::newRow("backslash") << "a\\b" << "TodayListDataa%5Cb";
    // Escaping the percent sign itself keeps names apart: a/b gives a%2Fb, while a%2Fb gives
    // a%252Fb.
    QTest::newRow("percent stays apart from an escape") << "a%2Fb" << "TodayListDataa%252Fb";
}

void TstPreferences::accountKeys()
{
    QFETCH(QString, username);
    QFETCH(QString, key);
    config::saveLoginModel(sampleLogin(username));
    QCOMPARE(config::accountKey(QStringLiteral("TodayListData")), key);

    // The list is the account's own, and no key of the preference file.
    TodayListModel entry(QStringLiteral("sn"), QStringLiteral("srv"), QStringLiteral("1.2.3.4"),
                         QString::number(local_storage::nowSeconds()), QStringLiteral("US"), QStringLiteral("CA"),
                         QStringLiteral("LA"), QStringLiteral("9"));
    local_storage::addTodayList(entry);
    // Cutting the 13-character prefix leaves the escaped user name, such as a%2Fb, under which the
    // account's rows are filed.
    QCOMPARE(qev::test::storedRows(QStringLiteral("today_list"), key.mid(qstrlen("TodayListData"))).size(), 1);
    QSettings settings;
    QVERIFY(!settings.childKeys().contains(key));
    // An unescaped slash would show up here: TodayListDataa/b would create the group
    // TodayListDataa.
    QVERIFY(settings.childGroups().isEmpty());
    QCOMPARE(local_storage::getTodayList().value_or(QList<TodayListModel>()).size(), 1);
}

// The Q_OBJECT class is defined in a .cpp, so moc's output has to be included after it.
QEV_TEST_MAIN(TstPreferences)
#include "tst_preferences.moc"
