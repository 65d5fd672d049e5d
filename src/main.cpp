#include "common/config.h"
#include "common/macro.h"
#include "my_app.h"
#include "quit_signals.h"
#include "utils/credential_store.h"
#include "utils/launch_at_login.h"
#include "store/list_database.h"
#include "store/local_storage.h"
#include "utils/single_instance.h"
#include "utils/window_utils.h"

#include <QDir>
#include <QFileInfo>
#include <QDebug>
#include <QGuiApplication>
#include <QQuickStyle>
#include <QScopeGuard>
#include <QSettings>

#include <csignal>
#include <optional>

int main(int argc, char *argv[])
{
    // The guard of the settings folder outlives the application object,
    // whose end writes and closes the preference file and the lists
    // database: the folder is let go only after their last write.
    std::optional<SingleInstance> single;
    // The user-interface bindings, and the package information.
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QString::fromUtf8(Macro::kAppName));
    QGuiApplication::setApplicationVersion(QString::fromUtf8(Macro::kAppVersion));
    QGuiApplication::setOrganizationName(QStringLiteral("QEV"));
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    // A desktop session's logout or a `kill` ends the program the way
    // closing the window does: through the event loop, so the proxy core is
    // stopped and the settings are written before it exits.
    QuitSignals::install({SIGTERM, SIGINT, SIGHUP});

    // One client per settings folder: a second start shows the first one's
    // window and ends here, before it signs in, starts a core or writes.
    single.emplace(QFileInfo(QSettings().fileName()).absolutePath());
    QString whyNot;
    if (!single->claim(&whyNot)) {
        if (single->refusal() == SingleInstance::Refusal::NoLock) {
            const QString text =
                QStringLiteral("%1 does not start: %2; without a lock another client could run with the same settings.")
                    .arg(QGuiApplication::applicationName(), whyNot);
            qCritical().noquote() << text;
            WindowUtil::showRefusal(text);
            return 1;
        }
        const bool shown = single->askToShow();
        qInfo().noquote() << QStringLiteral("%1: %2; %3").arg(QGuiApplication::applicationName(), whyNot,
                                                              shown ? QStringLiteral("its window was brought to the front")
                                                                    : QStringLiteral("it did not answer"));
        return 0;
    }
    QObject::connect(&*single, &SingleInstance::showRequested, &app, &WindowUtil::bringToFront);
    // The quit writes what is still pending once the root and its views
    // have gone, and answers no later start; then the lists database makes
    // its last write (waiting a while for another program that holds it),
    // while the application object and with it the database connections
    // are still there; the preference file's last write follows as the
    // application object ends, and only then the lock goes.
    const auto letGo = qScopeGuard([&single] {
        config::writeSettingsNow();
        single->stopListening();
        local_storage::closeDatabase();
    });

    // Launch at login: only the name and the executable are recorded here.
    LaunchAtLogin::shared().setup(QGuiApplication::applicationName(),
                                  QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath());

    WindowUtil::chooseSceneGraphBackend();
    // What the settings have to say at start (a damaged file) waits for the
    // window.
    config::holdToasts(true);
    // The stored lists are opened and read on the database's own thread
    // while the frame is being built.
    ListDatabase::instance();
    MyApp root(MyApp::startLocale());
    // The window is prepared while the frame is being built and shown when
    // the root view has made it.
    WindowUtil::setWindowSize(&root.engine());
    // The stored login's secrets are read once, before anything needs them;
    // then the frame is built.
    std::optional<bool> built;
    CredentialStore::shared().load(config::loginSecretKey()).then([&root, &built] {
        built = root.build();
        if (!*built)
            QCoreApplication::exit(1);
    });
    if (built == false)
        return 1;
    return app.exec();
}
