#include "utils/credential_store.h"

#include "common/macro.h"
#include "utils/logger_utils.h"

#include <QEventLoop>

#include <qt6keychain/keychain.h>

namespace {

// Every job is set up here.  The keychain library's plain-file fallback is
// left at its default, off: a secret is never written to a file.
void prepare(QKeychain::Job &job, const QString &key)
{
    job.setAutoDelete(false);
    job.setKey(key);
}

// Runs one keychain job to its end.
QKeychain::Error run(QKeychain::Job &job, const QString &key)
{
    prepare(job, key);
    bool finished = false;
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    job.start();
    if (!finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    return job.error();
}

} // namespace

bool CredentialStore::plainFileFallback()
{
    QKeychain::ReadPasswordJob job(QString::fromUtf8(Macro::kAppName));
    prepare(job, QString());
    return job.insecureFallback();
}

CredentialStore::CredentialStore(QString service) : m_service(std::move(service)) {}

CredentialStore &CredentialStore::shared()
{
    static CredentialStore store(QString::fromUtf8(Macro::kAppName));
    return store;
}

std::optional<QString> CredentialStore::read(const QString &key)
{
    if (const auto known = m_known.constFind(key); known != m_known.cend())
        return *known;
    QKeychain::ReadPasswordJob job(m_service);
    const QKeychain::Error error = run(job, key);
    std::optional<QString> secret;
    if (error == QKeychain::NoError)
        secret = job.textData();
    else if (error != QKeychain::EntryNotFound)
        reportUnavailable(job);
    m_known.insert(key, secret);
    return secret;
}

bool CredentialStore::write(const QString &key, const QString &secret)
{
    m_known.insert(key, secret);
    QKeychain::WritePasswordJob job(m_service);
    job.setTextData(secret);
    if (run(job, key) == QKeychain::NoError)
        return true;
    reportUnavailable(job);
    return false;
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

void CredentialStore::remove(const QString &key)
{
    m_known.insert(key, std::nullopt);
    QKeychain::DeletePasswordJob job(m_service);
    const QKeychain::Error error = run(job, key);
    if (error != QKeychain::NoError && error != QKeychain::EntryNotFound)
        reportUnavailable(job);
}
