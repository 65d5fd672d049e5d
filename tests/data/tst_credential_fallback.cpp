#include "data_fixtures.h"

#include "common/config.h"
#include "common/macro.h"
#include "common/json_fields.h"
#include "utils/credential_store.h"

#include <QSettings>

using namespace data_test;

namespace {
// The console lines written by `step` and what it started, once one came.
QStringList linesOf(const std::function<void()> &step)
{
    const qev::test::ConsoleLines console;
    step();
    (void)QTest::qWaitFor([&console] { return !console.lines().isEmpty(); }, qev::test::scaled(5000));
    QCoreApplication::processEvents();
    return console.lines();
}
} // namespace

// With no credential store at all (CTest points the session bus at nothing):
// secrets last for this run only and never fall back to a plain file.
class TstCredentialFallback : public QObject
{
    Q_OBJECT

private slots:
    void init() { qev::test::clearSettings(); }

    void secretsLastForThisRunOnly();
    void loginWorksForThisRunWithoutSecretsOnDisk();
};

void TstCredentialFallback::secretsLastForThisRunOnly()
{
    CredentialStore store(QStringLiteral("qev-fallback-test"));
    std::optional<bool> taken;
    const QStringList lines = linesOf([&] { taken = resultOf(store.write(QStringLiteral("k"), QStringLiteral("s3cret-42"))); });
    QCOMPARE(taken, std::optional(false));
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().contains(QStringLiteral("kept in memory for this run only")), qPrintable(lines.first()));
    QVERIFY(!lines.first().contains(QStringLiteral("s3cret")));

    QCOMPARE(store.read(QStringLiteral("k")), std::optional(QStringLiteral("s3cret-42")));
    QCOMPARE(nextRunReads(QStringLiteral("qev-fallback-test"), QStringLiteral("k")), std::nullopt);
    // The plain-file fallback of the keychain library stays off.
    QVERIFY(!CredentialStore::plainFileFallback());
    QCOMPARE(filesHolding(QStringLiteral("s3cret-42")), QStringList());

    QVERIFY(finished(store.remove(QStringLiteral("k"))));
    QVERIFY(!store.read(QStringLiteral("k")));
}

void TstCredentialFallback::loginWorksForThisRunWithoutSecretsOnDisk()
{
    const LoginModel login = sampleLogin();
    const QStringList lines = linesOf([&] {
        config::saveLoginModel(login);
        config::saveIsLogin(true);
    });
    QCOMPARE(lines.size(), 1);
    QVERIFY(!lines.first().contains(login.info->pwd));
    QVERIFY(!lines.first().contains(*login.session_id));

    QCOMPARE(config::getLoginModel(), std::optional(login));
    QVERIFY(config::getIsLogin());
    QCOMPARE(config::accountKey(QStringLiteral("TodayListData")), QStringLiteral("TodayListDataalice"));
    QCOMPARE(filesHolding(login.info->pwd), QStringList());
    QCOMPARE(filesHolding(*login.session_id), QStringList());

    // The next run finds the login without its password, which reads as no
    // login: no automatic re-login.
    const std::optional<json_fields::Json> stored = json_fields::parse(QSettings().value("LoginModel").toString());
    QVERIFY(stored);
    QVERIFY(!LoginModel::fromJson(*stored));
    QCOMPARE(nextRunReads(QString::fromUtf8(Macro::kAppName), config::loginSecretKey()), std::nullopt);

    config::saveLoginModel(std::nullopt);
    QVERIFY(!config::getLoginModel());
    QCOMPARE(config::getIsLogin(), false);
}

QEV_TEST_MAIN(TstCredentialFallback)
#include "tst_credential_fallback.moc"
