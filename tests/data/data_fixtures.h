#pragma once

#include "task_wait.h"
#include "test_env.h"

#include "pages/login/model/login_model.h"
#include "utils/credential_store.h"

#include <QDirIterator>
#include <QFile>

#include <optional>

namespace data_test {

// A login as the service returns it, with a password and a session id that
// the tests look for in files.
inline LoginModel sampleLogin(const QString &username = QStringLiteral("alice"))
{
    LoginInfoModel info;
    info.email = QStringLiteral("alice@example.com");
    info.username = username;
    info.pwd = QStringLiteral("scrambled-pwd-4f1c");
    info.ip_nums = 3;
    info.total_money = 12.5;
    // As the stored form writes them, so that a stored login reads back equal.
    info.areas = QString(QLatin1String(""));
    info.level = 0;
    LoginModel login;
    login.info = info;
    login.session_id = QStringLiteral("session-9d2e");
    login.pay_desk_url = QStringLiteral("https://pay.example");
    return login;
}

using qev::test::finished;
using qev::test::resultOf;

// What the next run of the program finds in the system store under `key`.
inline std::optional<QString> nextRunReads(const QString &service, const QString &key)
{
    CredentialStore nextRun(service);
    if (!finished(nextRun.load(key)))
        return QStringLiteral("(no answer)");
    return nextRun.read(key);
}

// The files under the test's private home, configuration and data folders
// that contain `needle`.
inline QStringList filesHolding(const QString &needle)
{
    QStringList found;
    QDirIterator it(qev::test::sandboxDir(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(needle.toUtf8()))
            found << file.fileName();
    }
    return found;
}

} // namespace data_test
