// The rules that rewrite a field's text as it is typed, called the way the
// views call them.
#include "test_env.h"

#include "pages/home/manager_utils/input_rules.h"

#include <QQmlComponent>
#include <QQmlEngine>

// Compares the text each InputRules function returns with the text a box should then show, without
// any view. Qt Test runs rules_data() and portCount_data() first, then calls rules() and
// portCount() once per row, so a new case is just a new row. viewsCallTheRules() takes three of
// the functions through a QML engine instead, because direct C++ calls cannot show that QML finds
// them under the QevS5Proxy import.
class TstInputRules : public QObject
{
    Q_OBJECT

private slots:
    void rules_data();
    void rules();
    void portCount_data();
    void portCount();
    void viewsCallTheRules();
};

void TstInputRules::rules_data()
{
    QTest::addColumn<QString>("rule");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");

    QTest::newRow("cjk typed mid-text") << "cjk" << u"ab中cd"_qs << "abcd";
    QTest::newRow("cjk pasted with Latin") << "cjk" << u"東京Tokyo 9"_qs << "Tokyo 9";
    QTest::newRow("cjk range ends dropped") << "cjk" << u"\u4e00x\u9fa5"_qs << "x";
    // The code units next to both ends of the range stay, as do U+3007 and an accented letter: the
    // rule drops one block, not whatever lies outside ASCII.
    QTest::newRow("cjk outside range kept") << "cjk" << u"\u4dff\u9fa6\u3007é"_qs << u"\u4dff\u9fa6\u3007é"_qs;

    // A fourth digit in a row is replaced by the dot, not carried over: 1 typed after 192 leaves
    // "192." and has to be typed again.
    QTest::newRow("ip fourth digit becomes dot") << "ip" << "1921" << "192.";
    QTest::newRow("ip letter dropped") << "ip" << "19a2" << "192";
    QTest::newRow("ip later group") << "ip" << "192.1681" << "192.168.";
    QTest::newRow("ip with dots stays") << "ip" << "10.0.0.1" << "10.0.0.1";

    QTest::newRow("begin port five digits") << "begin" << "12345" << "12345";
    QTest::newRow("begin port sixth digit") << "begin" << "123456" << "65535";
    QTest::newRow("begin port letter") << "begin" << "12a" << "65535";
    // The two fallbacks differ: a letter or a sixth digit gives 65535, while five digits that read
    // as more than 65535 give 0.
    QTest::newRow("begin port above range") << "begin" << "70000" << "0";
    QTest::newRow("begin port 65536") << "begin" << "65536" << "0";
    QTest::newRow("begin port 65535") << "begin" << "65535" << "65535";
    QTest::newRow("begin port emptied") << "begin" << "" << "";

    // Above 1000 the count falls back to 1; it is not cut to 1000.
    QTest::newRow("count 1001") << "count" << "1001" << "1";
    QTest::newRow("count 1000") << "count" << "1000" << "1000";
    QTest::newRow("count 0") << "count" << "0" << "0";
    QTest::newRow("count letter dropped") << "count" << "12a3" << "123";
    QTest::newRow("count too long for a number") << "count" << "99999999999999999999999" << "1";
    QTest::newRow("count emptied") << "count" << "" << "";

    QTest::newRow("digits only") << "digits" << "1a2 b3" << "123";
}

void TstInputRules::rules()
{
    QFETCH(QString, rule);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QString result;
    // A name without a branch of its own runs digitsOnly(), so a new rule needs a branch here as
    // well as its rows.
    if (rule == QLatin1String("cjk"))
        result = InputRules::refuseCjk(typed);
    else if (rule == QLatin1String("ip"))
        result = InputRules::ipField(typed);
    else if (rule == QLatin1String("begin"))
        result = InputRules::beginPort(typed);
    else if (rule == QLatin1String("count"))
        result = InputRules::extractCount(typed);
    else
        result = InputRules::digitsOnly(typed);
    QCOMPARE(result, shown);
}

void TstInputRules::portCount_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("begin");
    QTest::addColumn<QString>("shown");

    // The bound is 65535 less the begin port: 65535 - 65000 = 535, so 1000 shrinks to 535.
    QTest::newRow("past the last port") << "1000" << "65000" << "535";
    QTest::newRow("exactly to the last port") << "535" << "65000" << "535";
    QTest::newRow("within range") << "10" << "40000" << "10";
    QTest::newRow("empty begin port: no bound") << "99999" << "" << "99999";
    QTest::newRow("count emptied") << "" << "65000" << "";
    QTest::newRow("letters dropped first") << "1x0" << "40000" << "10";
    // Twenty nines exceed a 64-bit integer, yet the count still ends at the bound, 65535 - 1 =
    // 65534.
    QTest::newRow("too long for a number") << "99999999999999999999" << "1" << "65534";
    QTest::newRow("begin port at the last port") << "5" << "65535" << "0";
}

void TstInputRules::portCount()
{
    QFETCH(QString, typed);
    QFETCH(QString, begin);
    QFETCH(QString, shown);
    QCOMPARE(InputRules::portCount(typed, begin), shown);
}

void TstInputRules::viewsCallTheRules()
{
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(R"(
import QtQml
import QevS5Proxy
QtObject {
    property string port: InputRules.beginPort("123456")
    property string count: InputRules.portCount("1000", "65000")
    property string location: InputRules.refuseCjk("U中S")
}
)",
                      QUrl());
    // create() gives its caller the object, or null if the QML does not compile. Declared after
    // the engine, the object is destroyed before it.
    std::unique_ptr<QObject> object(component.create());
    QVERIFY2(object, qPrintable(component.errorString()));
    QCOMPARE(object->property("port").toString(), QStringLiteral("65535"));
    QCOMPARE(object->property("count").toString(), QStringLiteral("535"));
    QCOMPARE(object->property("location").toString(), QStringLiteral("US"));
}

QEV_TEST_MAIN(TstInputRules)
#include "tst_input_rules.moc"
