#include "data_fixtures.h"

#include "common/config.h"
#include "common/macro.h"
#include "utils/credential_store.h"

#include <QSettings>
#include <QTimer>
#include <QUuid>

using Json = nlohmann::ordered_json;

using namespace data_test;

// Against the Secret Service of the session bus (scripts/test starts a
// keyring daemon of its own).  A fresh CredentialStore knows nothing from
// memory, so what it reads comes from the system store, as in the next run.
class TstCredentialStore : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init() { qev::test::clearSettings(); }
    void cleanup() { config::saveLoginModel(std::nullopt); }

    void secretsOutliveTheRun();
    void loginSecretsGoToTheSystemStore();
    void storingALoginRunsNothingElse();
    void secretsOfAnotherAccountAreNotTaken();

private:
    // Entries of this run only, so that runs side by side never meet.
    QString m_service;
};

void TstCredentialStore::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        QSKIP("needs a D-Bus session with a Secret Service; scripts/test provides one");
    m_service = QStringLiteral("qev-test-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

void TstCredentialStore::secretsOutliveTheRun()
{
    CredentialStore store(m_service);
    QVERIFY(finished(store.load(QStringLiteral("absent"))));
    QVERIFY(!store.read(QStringLiteral("absent")));
    const std::optional<bool> taken = resultOf(store.write(QStringLiteral("k"), QStringLiteral("s3cret-ü")));
    QVERIFY2(taken == true, "the Secret Service did not take it");
    QCOMPARE(store.read(QStringLiteral("k")), std::optional(QStringLiteral("s3cret-ü")));
    QCOMPARE(nextRunReads(m_service, QStringLiteral("k")), std::optional(QStringLiteral("s3cret-ü")));

    // Changes reach the system store in the order they were made; each is
    // known at once.
    store.write(QStringLiteral("k"), QStringLiteral("second"));
    store.remove(QStringLiteral("k"));
    const std::optional<bool> third = resultOf(store.write(QStringLiteral("k"), QStringLiteral("third")));
    QCOMPARE(store.read(QStringLiteral("k")), std::optional(QStringLiteral("third")));
    QCOMPARE(third, std::optional(true));
    QCOMPARE(nextRunReads(m_service, QStringLiteral("k")), std::optional(QStringLiteral("third")));

    QVERIFY(finished(store.remove(QStringLiteral("k"))));
    QVERIFY(!store.read(QStringLiteral("k")));
    QCOMPARE(nextRunReads(m_service, QStringLiteral("k")), std::nullopt);
    QVERIFY(finished(store.remove(QStringLiteral("k")))); // removing twice is harmless
    QCOMPARE(filesHolding(QStringLiteral("s3cret")), QStringList());

    // A load does not undo a change made while it waits.
    CredentialStore later(m_service);
    later.load(QStringLiteral("k"));
    const std::optional<bool> fourth = resultOf(later.write(QStringLiteral("k"), QStringLiteral("fourth")));
    QCOMPARE(fourth, std::optional(true));
    QCOMPARE(later.read(QStringLiteral("k")), std::optional(QStringLiteral("fourth")));
    QVERIFY(finished(later.remove(QStringLiteral("k"))));
}

void TstCredentialStore::loginSecretsGoToTheSystemStore()
{
    const LoginModel login = sampleLogin();
    config::saveLoginModel(login);
    QCOMPARE(config::getLoginModel(), std::optional(login));

    // The next run finds the secrets in the system store.
    const QString app = QString::fromUtf8(Macro::kAppName);
    std::optional<QString> secrets;
    QVERIFY(QTest::qWaitFor([&] {
        secrets = nextRunReads(app, config::loginSecretKey());
        return secrets.has_value();
    }, qev::test::scaled(5000)));
    QVERIFY(secrets->contains(login.info->pwd));
    QVERIFY(secrets->contains(*login.session_id));
    QCOMPARE(filesHolding(login.info->pwd), QStringList());
    QCOMPARE(filesHolding(*login.session_id), QStringList());

    config::saveLoginModel(std::nullopt);
    QVERIFY(!config::getLoginModel());
    QVERIFY(QTest::qWaitFor([&] { return !nextRunReads(app, config::loginSecretKey()); }, qev::test::scaled(5000)));
}

void TstCredentialStore::storingALoginRunsNothingElse()
{
    const LoginModel alice = sampleLogin(QStringLiteral("alice"));
    LoginModel bob = sampleLogin(QStringLiteral("bob"));
    bob.session_id = QStringLiteral("session-of-bob");
    bob.info->pwd = QStringLiteral("scrambled-pwd-of-bob");
    config::saveLoginModel(alice);
    config::saveIsLogin(true);

    // Timers, replies and datagrams wait until the accessors are done; a
    // reader then finds one account whole.
    std::optional<std::optional<LoginModel>> seen;
    QTimer::singleShot(0, [&] { seen = config::getLoginModel(); });
    config::saveLoginModel(bob);
    QCOMPARE(config::getLoginModel(), std::optional(bob));
    QVERIFY(config::getIsLogin());
    QVERIFY(!seen);
    QTRY_VERIFY(seen);
    QCOMPARE(*seen, std::optional(bob));
}

void TstCredentialStore::secretsOfAnotherAccountAreNotTaken()
{
    // A crash after the preference file took Bob's login but before the
    // credential store took his secrets leaves Alice's secrets stored.
    config::saveLoginModel(sampleLogin(QStringLiteral("alice")));
    config::saveIsLogin(true);
    Json bob = sampleLogin(QStringLiteral("bob")).toJson();
    bob["info"].erase("pwd");
    bob.erase("session_id");
    QSettings().setValue(QStringLiteral("LoginModel"), QString::fromStdString(bob.dump()));
    QVERIFY(!config::getLoginModel());
    QVERIFY(!config::getIsLogin());
}

QEV_TEST_MAIN(TstCredentialStore)
#include "tst_credential_store.moc"
