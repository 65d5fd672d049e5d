/*
 * Keeps secrets in memory and passes each change on to the system keychain, one job at a time.
 * Reads answer from m_known alone; load, write and remove are coroutines that queue their job
 * through runInTurn and look at its error once it has ended. A store must outlive the coroutines
 * it has started, since they use its members after each wait.
 */
#include "utils/credential_store.h"

#include "common/macro.h"
#include "utils/logger_utils.h"

#include <QPromise>

#include <QCoroFuture>
#include <QCoroSignal>

#include <qt6keychain/keychain.h>

#include <utility>

namespace {

// Every job is set up here.  The keychain library's plain-file fallback is
// left at its default, off: a secret is never written to a file.
void prepare(QKeychain::Job &job, const QString &key)
{
    // The jobs are locals of the coroutines, and their error is read after they finish, so the
    // library must not delete them itself.
    job.setAutoDelete(false);
    job.setKey(key);
}

} // namespace

bool CredentialStore::plainFileFallback()
{
    // This job is never started; it is set up like the others only to read its flag.
    QKeychain::ReadPasswordJob job(QString::fromUtf8(Macro::kAppName));
    prepare(job, QString());
    return job.insecureFallback();
}

CredentialStore::CredentialStore(QString service)
    : m_service(std::move(service)), m_last(QtFuture::makeReadyFuture())
{
}

CredentialStore &CredentialStore::shared()
{
    static CredentialStore store(QString::fromUtf8(Macro::kAppName));
    return store;
}

QCoro::Task<> CredentialStore::runInTurn(QKeychain::Job &job, QString key)
{
    QPromise<void> turn;
    turn.start();
    // The place in the queue is taken before the first wait, so call order decides. With A, B and
    // C asked for in turn, B waits for A's future and C for B's.
    const QFuture<void> previous = std::exchange(m_last, turn.future());
    co_await previous;
    prepare(job, key);
    // A job that fails at once finishes inside start().
    bool finished = false;
    // Connected before start(), because waiting for a signal that has already been sent would
    // never end.
    QObject::connect(&job, &QKeychain::Job::finished, &job, [&finished] { finished = true; });
    job.start();
    if (!finished)
        co_await qCoro(&job, &QKeychain::Job::finished);
    // Reached whether the job succeeded or failed, so a failure does not hold up the jobs behind
    // it.
    turn.finish();
}

QCoro::Task<> CredentialStore::load(QString key)
{
    if (m_known.contains(key))
        co_return;
    QKeychain::ReadPasswordJob job(m_service);
    co_await runInTurn(job, key);
    // Checked again because a write or remove may have set the key during the wait, and that newer
    // value must stay.
    if (m_known.contains(key))
        co_return;
    const QKeychain::Error error = job.error();
    std::optional<QString> secret;
    if (error == QKeychain::NoError)
        secret = job.textData();
    else if (error != QKeychain::EntryNotFound)
        reportUnavailable(job);
    // A missing entry or a failed read is recorded as none, so a later load of this key does not
    // ask the keychain again.
    m_known.insert(key, secret);
}

std::optional<QString> CredentialStore::read(const QString &key) const { return m_known.value(key); }

QCoro::Task<bool> CredentialStore::write(QString key, QString secret)
{
    // Set before the first wait, so read() gives the new secret while the job is still queued.
    m_known.insert(key, secret);
    QKeychain::WritePasswordJob job(m_service);
    job.setTextData(secret);
    co_await runInTurn(job, key);
    if (job.error() == QKeychain::NoError)
        co_return true;
    reportUnavailable(job);
    co_return false;
}

QCoro::Task<> CredentialStore::remove(QString key)
{
    // Records none instead of erasing the key; with the key erased, a load under way could put the
    // old secret back.
    m_known.insert(key, std::nullopt);
    QKeychain::DeletePasswordJob job(m_service);
    co_await runInTurn(job, key);
    const QKeychain::Error error = job.error();
    if (error != QKeychain::NoError && error != QKeychain::EntryNotFound)
        reportUnavailable(job);
}

void CredentialStore::reportUnavailable(const QKeychain::Job &job)
{
    if (m_reportedUnavailable)
        return;
    m_reportedUnavailable = true;
    Logger::write(QStringLiteral("Credential store unavailable (%1): secrets are kept in memory for this run only")
                      .arg(job.errorString()),
                  true);
}
