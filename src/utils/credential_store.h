#pragma once

#include <QFuture>
#include <QHash>
#include <QString>

#include <QCoroTask>

#include <optional>

namespace QKeychain {
class Job;
}

// Secrets (the account's password and session) in the system credential
// store: the Keychain on macOS, the Secret Service on Linux.  Secrets never
// go to the preference file: the store's plain-file fallback stays off.
//
// Reading never waits: the secrets this run needs are loaded into memory
// once, before anything reads them (the application loads the login's
// secrets before its controller starts), and what this run writes or
// removes is held in memory at once.  The system store takes the changes
// in the order they were made, one after another, while the program goes
// on.  When no credential store answers, a written secret is kept in memory
// for this run only, and one console line (the first failure of the run)
// says so.
class CredentialStore
{
public:
    // `service` names this program's entries in the system store.
    explicit CredentialStore(QString service);

    // The process's store, under the application's name.
    static CredentialStore &shared();

    // Reads the secret under `key` from the system store into memory,
    // after the changes asked for before; a key this run has written or
    // removed meanwhile keeps what this run gave it.
    QCoro::Task<> load(QString key);
    // The secret under `key` as this run knows it (loaded, written or
    // removed); none otherwise.
    std::optional<QString> read(const QString &key) const;
    // Holds the secret at once and hands it to the system store in turn;
    // gives false when the system store did not take it (it is then held
    // in memory for this run only).
    QCoro::Task<bool> write(QString key, QString secret);
    QCoro::Task<> remove(QString key);

    // Whether the store's keychain jobs may fall back to a plain file when
    // no credential store answers: never.
    static bool plainFileFallback();

private:
    // Runs the job once every job asked for before it has ended.
    QCoro::Task<> runInTurn(QKeychain::Job &job, QString key);
    void reportUnavailable(const QKeychain::Job &job);

    QString m_service;
    // What is known of each key: its secret, or none when it has none.
    QHash<QString, std::optional<QString>> m_known;
    // Ends with the job asked for last.
    QFuture<void> m_last;
    bool m_reportedUnavailable = false;
};
