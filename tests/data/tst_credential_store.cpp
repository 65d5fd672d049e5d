#include "data_fixtures.h"

#include "common/config.h"
#include "common/macro.h"
#include "utils/credential_store.h"

#include <QSettings>
#include <QUuid>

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
    QVERIFY(!store.read(QStringLiteral("absent")));
    QVERIFY2(store.write(QStringLiteral("k"), QStringLiteral("s3cret-ü")), "the Secret Service did not take it");
    QCOMPARE(store.read(QStringLiteral("k")), std::optional(QStringLiteral("s3cret-ü")));
    QCOMPARE(CredentialStore(m_service).read(QStringLiteral("k")), std::optional(QStringLiteral("s3cret-ü")));

    QVERIFY(store.write(QStringLiteral("k"), QStringLiteral("second")));
    QCOMPARE(CredentialStore(m_service).read(QStringLiteral("k")), std::optional(QStringLiteral("second")));

    store.remove(QStringLiteral("k"));
    QVERIFY(!store.read(QStringLiteral("k")));
    QVERIFY(!CredentialStore(m_service).read(QStringLiteral("k")));
    store.remove(QStringLiteral("k")); // removing twice is harmless
    QCOMPARE(filesHolding(QStringLiteral("s3cret")), QStringList());
}

void TstCredentialStore::loginSecretsGoToTheSystemStore()
{
    const LoginModel login = sampleLogin();
    config::saveLoginModel(login);
    QCOMPARE(config::getLoginModel(), std::optional(login));

    // The next run finds the secrets in the system store.
    CredentialStore nextRun(QString::fromUtf8(Macro::kAppName));
    const std::optional<QString> secrets = nextRun.read(config::loginSecretKey());
    QVERIFY(secrets);
    QVERIFY(secrets->contains(login.info->pwd));
    QVERIFY(secrets->contains(*login.session_id));
    QCOMPARE(filesHolding(login.info->pwd), QStringList());
    QCOMPARE(filesHolding(*login.session_id), QStringList());

    config::saveLoginModel(std::nullopt);
    QVERIFY(!CredentialStore(QString::fromUtf8(Macro::kAppName)).read(config::loginSecretKey()));
    QVERIFY(!config::getLoginModel());
}

QEV_TEST_MAIN(TstCredentialStore)
#include "tst_credential_store.moc"
