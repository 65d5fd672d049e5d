#pragma once

#include <QHash>
#include <QString>

#include <optional>

namespace QKeychain {
class Job;
}

// Secrets (the account's password and session) in the system credential
// store: the Keychain on macOS, the Secret Service on Linux.  Secrets never
// go to the preference file: the store's plain-file fallback stays off.
//
// Calls are synchronous, so that the accessors built on them stay plain
// functions: each waits for its keychain job in a local event loop that
// leaves user input queued.  What the store has answered is also held in
// memory, so only the first read of a key, and each write or removal, wait.
// When no credential store answers, a written secret is kept in memory for
// this run only, and one console line (the first failure of the run) says so.
class CredentialStore
{
public:
    // `service` names this program's entries in the system store.
    explicit CredentialStore(QString service);

    // The process's store, under the application's name.
    static CredentialStore &shared();

    // The secret under `key`, or none.
    std::optional<QString> read(const QString &key);
    // Stores the secret; false when the system store did not take it and it
    // is held in memory only.
    bool write(const QString &key, const QString &secret);
    void remove(const QString &key);

    // Whether the store's keychain jobs may fall back to a plain file when
    // no credential store answers: never.
    static bool plainFileFallback();

private:
    void reportUnavailable(const QKeychain::Job &job);

    QString m_service;
    // What is known of each key: its secret, or none when it has none.
    QHash<QString, std::optional<QString>> m_known;
    bool m_reportedUnavailable = false;
};
