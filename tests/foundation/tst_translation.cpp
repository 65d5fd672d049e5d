// The translation tables, the lookup rules and live locale switching.
#include "test_env.h"

#include "lang/translation_mgr.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QSet>

// Checks the translation tables and how a key becomes the text shown, from a direct lookup up to a
// live QML view. The table and lookup tests read the tables without setting a locale, while the
// later ones go through the manager's current locale. That manager is one shared instance that
// keeps its locale from one test to the next, so each test that depends on the locale sets or
// clears it first. The last two tests also attach a QML engine of their own before they choose a
// language.
class TstTranslation : public QObject
{
    Q_OBJECT

private slots:
    void tablesHaveTheirKeySets();
    void lookupRules_data();
    void lookupRules();
    void keyShownWithoutLocale();
    void qsTrAndTrGoThroughTheTables();
    void localeSwitchRetranslatesLoadedViews();
};

void TstTranslation::tablesHaveTheirKeySets()
{
    const auto &tables = TranslationMgr::instance().keys();
    QStringList names;
    QList<qsizetype> sizes;
    // The union of the keys of all tables; a key found in several tables counts once.
    QSet<QString> all;
    for (const auto &[name, table] : tables) {
        names << name;
        sizes << table.size();
        for (auto it = table.begin(); it != table.end(); ++it)
            all.insert(it.key());
    }
    // The comparison includes the order, and the sizes below go by the same positions: 380 belongs
    // to en, 451 to zh_tw.
    QCOMPARE(names, QStringList({"en", "zh_tw", "vi", "id"}));
    QCOMPARE(sizes, QList<qsizetype>({380, 451, 417, 418}));
    // With 463 different keys and 380 in en, 83 keys have no English entry.
    QCOMPARE(all.size(), 463);
    int inAll = 0;
    // Each key found in every table adds one, since the bool from all_of converts to 0 or 1.
    for (const QString &key : all)
        inAll += std::all_of(tables.begin(), tables.end(),
                             [&](const auto &t) { return t.second.contains(key); });
    QCOMPARE(inAll, 336);
}

void TstTranslation::lookupRules_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("country");
    QTest::addColumn<QString>("shown");

    QTest::newRow("en differs from key") << "Exhibition" << "en" << "" << "Show";
    QTest::newRow("en StartAutoProxy") << "StartAutoProxy" << "en" << "" << "Start Auto Proxy";
    QTest::newRow("en lower state") << "state" << "en" << "" << "State";
    QTest::newRow("en upper State") << "State" << "en" << "" << "State";
    QTest::newRow("en free vs Free") << "free" << "en" << "" << "free";
    // The blank belongs to the key but not to the text, so a lookup that merely gave the key back
    // would fail here.
    QTest::newRow("en trailing blank key") << "Local IP " << "en" << "" << "Local IP";
    // The reverse case: the blank at the end of the text must survive the lookup.
    QTest::newRow("en trailing blank text") << "General Setting" << "en" << "" << "General Setting ";
    QTest::newRow("en line breaks")
        << "Update error:\n\rFailed to start updater.Please download and install again from the official website."
        << "en" << ""
        << "Update error:\n\rFailed to start updater.Please download and install again from the official website.";
    QTest::newRow("en typographic apostrophe")
        << QStringLiteral("Drag the application\u2019s EXE file to the list that want to use proxy:") << "en" << ""
        << QStringLiteral("Drag the application\u2019s EXE file to the list that want to use proxy:");
    // With no English entry to fall back on, the key itself is shown.
    QTest::newRow("en key without en entry") << "Proxy List" << "en" << "" << "Proxy List";
    QTest::newRow("unknown key") << "No such key anywhere" << "en" << "" << "No such key anywhere";
    QTest::newRow("zh tw rule 1") << "Log Out" << "zh" << "tw" << QStringLiteral("退出");
    QTest::newRow("zh tw short key") << "login_timeout" << "zh" << "tw" << QStringLiteral("登錄超時");
    // Without a country, zh still has to reach the zh_tw table; the next row expects the same for
    // a country that has no table.
    QTest::newRow("zh without country rule 2") << "(free)" << "zh" << "" << QStringLiteral("(空閒)");
    QTest::newRow("zh other country rule 2") << "Log Out" << "zh" << "hk" << QStringLiteral("退出");
    QTest::newRow("zh key only in others") << "Proxy List" << "zh" << "tw" << QStringLiteral("代理列表");
    QTest::newRow("vi falls back to en") << "Exhibition" << "vi" << "" << "Show";
    QTest::newRow("id falls back to en") << "Exhibition" << "id" << "" << "Show";
    QTest::newRow("vi sample") << "(free)" << "vi" << "" << QStringLiteral("(miễn phí)");
    QTest::newRow("id sample") << "Proxy List" << "id" << "" << QStringLiteral("Daftar Proxy");
    // A language without a table gets the English text, not the key.
    QTest::newRow("unknown language") << "Exhibition" << "fr" << "" << "Show";
}

void TstTranslation::lookupRules()
{
    QFETCH(QString, key);
    QFETCH(QString, language);
    QFETCH(QString, country);
    QFETCH(QString, shown);
    QCOMPARE(TranslationMgr::lookup(TranslationMgr::instance().keys(), key, language, country), shown);
}

void TstTranslation::keyShownWithoutLocale()
{
    // An English fallback would give "Show" here, so this key tells a cleared locale from en.
    TranslationMgr::instance().clearLocale();
    QCOMPARE(TranslationMgr::instance().text(QStringLiteral("Exhibition")), QStringLiteral("Exhibition"));
}

void TstTranslation::qsTrAndTrGoThroughTheTables()
{
    QQmlEngine engine;
    TranslationMgr::instance().attach(&engine);
    TranslationMgr::instance().setLocale(QStringLiteral("en"), {});
    // The two calls use different contexts, "Any" and QObject's own, so the text must be found by
    // its key alone.
    QCOMPARE(QCoreApplication::translate("Any", "Exhibition"), QStringLiteral("Show"));
    QCOMPARE(QObject::tr("BindPort"), QStringLiteral("Bind Port"));
}

void TstTranslation::localeSwitchRetranslatesLoadedViews()
{
    QQmlEngine engine;
    TranslationMgr &mgr = TranslationMgr::instance();
    mgr.attach(&engine);
    mgr.setLocale(QStringLiteral("en"), {});
    QQmlComponent component(&engine);
    // "Log Out" reads the same in English with or without a table; "Exhibition" becoming "Show"
    // proves that the table was used.
    component.setData("import QtQuick\nText { text: qsTr(\"Log Out\") + \"|\" + qsTr(\"Exhibition\") }",
                      QUrl(QStringLiteral("qrc:/probe/Probe.qml")));
    // Declared after the engine and the component, so the object is destroyed before both.
    std::unique_ptr<QObject> text(component.create());
    QVERIFY2(text, qPrintable(component.errorString()));
    QCOMPARE(text->property("text").toString(), QStringLiteral("Log Out|Show"));

    mgr.setLocale(QStringLiteral("zh"), QStringLiteral("tw"));
    // The same object is read again without being recreated, so its binding must have been
    // evaluated anew by the switch.
    QCOMPARE(text->property("text").toString(), QStringLiteral("退出|展示"));
    mgr.setLocale(QStringLiteral("en"), {});
    QCOMPARE(text->property("text").toString(), QStringLiteral("Log Out|Show"));
}

QEV_TEST_MAIN(TstTranslation)
#include "tst_translation.moc"
