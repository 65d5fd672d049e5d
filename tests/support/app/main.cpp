// The fake service as a program: start it, point the client at it, and use
// the client on one machine without the real service.
#include "fake_service.h"

#include "common/config.h"
#include "common/macro.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QSettings>
#include <QTextStream>

// Works in a fixed order: options first, then account, exit and line count on the fake, then the
// listening socket, and only after that the client's settings, since the address written there
// contains the port that listen() obtained.
int main(int argc, char *argv[])
{
    // A GUI application for the fonts of the pictures it serves; it shows
    // no window, so it needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // The client's names, so that the settings and the credential store
    // written below are the client's own.
    QCoreApplication::setOrganizationName(QStringLiteral("QEV"));
    // Must precede the first QSettings built without arguments, here and in pointClientHere(),
    // because such an object takes its storage location from these two names.
    QCoreApplication::setApplicationName(QString::fromUtf8(Macro::kAppName));
    QCommandLineParser cli;
    cli.setApplicationDescription(QStringLiteral("A fake of the proxy service's client and resource APIs on 127.0.0.1."));
    cli.addHelpOption();
    const QCommandLineOption port({"p", "port"}, QStringLiteral("Port to listen on (default: a free one)."),
                                  QStringLiteral("port"), QStringLiteral("0"));
    const QCommandLineOption exit({"e", "exit"}, QStringLiteral("SOCKS5 exit the lines point at."),
                                  QStringLiteral("host:port"), QStringLiteral("127.0.0.1:1080"));
    const QCommandLineOption user({"u", "user"}, QStringLiteral("Account name to accept."), QStringLiteral("name"),
                                  QStringLiteral("demo@qev.example"));
    const QCommandLineOption password({"w", "password"}, QStringLiteral("Account password to accept."),
                                      QStringLiteral("password"), QStringLiteral("demo-pass"));
    const QCommandLineOption pointClient(QStringLiteral("point-client"),
                                         QStringLiteral("Write the client's settings so that it uses this fake."));
    const QCommandLineOption signIn(QStringLiteral("sign-in"),
                                    QStringLiteral("With --point-client: store a login of the account, as an earlier "
                                                   "run of the client would, so that the client signs in at start."));
    const QCommandLineOption lines(QStringLiteral("lines"),
                                   QStringLiteral("Answer every line-list request with all of this many lines that "
                                                  "match its filter, whatever number it asks for (default: up to 40, "
                                                  "no more than asked)."),
                                   QStringLiteral("count"));
    const QCommandLineOption logRequests(QStringLiteral("log-requests"),
                                         QStringLiteral("Print a line \"request <path>\" for every request received."));
    cli.addOptions({port, exit, user, password, pointClient, signIn, lines, logRequests});
    cli.process(app);

    qev::test::FakeService fake;
    fake.setAccount(cli.value(user), cli.value(password));
    const QString exitAddress = cli.value(exit);
    fake.setExit(exitAddress.section(u':', 0, 0), exitAddress.section(u':', 1).toUShort());
    // Without the option the fake keeps its own default. A negative count, or text that is no
    // number, ends up as 0, which gives empty line lists.
    if (cli.isSet(lines))
        fake.setLineCount(qMax(0, cli.value(lines).toInt()));
    // Port 0 lets the system pick, and text that is no valid port number also converts to 0; the
    // port really obtained appears in baseUrl().
    if (!fake.listen(cli.value(port).toUShort())) {
        QTextStream(stderr) << "cannot listen on 127.0.0.1:" << cli.value(port) << "\n";
        return 1;
    }
    QTextStream out(stdout);
    out << "fake service on " << fake.baseUrl() << "\n"
        << "account " << fake.username() << " (password given with --password)\n";
    if (cli.isSet(pointClient)) {
        fake.pointClientHere();
        // Looked at only inside this branch, so --sign-in without --point-client stores nothing.
        if (cli.isSet(signIn)) {
            config::saveLoginModel(fake.accountLogin());
            config::saveIsLogin(true);
        }
        QSettings client;
        client.sync();
        out << "client settings point here: " << client.fileName() << "\n";
    }
    // exec() below does not return while the fake runs, so without this the buffered text would
    // stay unseen until the end.
    out.flush();
    if (cli.isSet(logRequests)) {
        // The signal comes before a handler is chosen, so unknown paths and requests that are held
        // get logged too.
        QObject::connect(&fake, &qev::test::FakeService::requestReceived, &fake, [](const QString &path) {
            QTextStream log(stdout);
            log << "request " << path << "\n";
            log.flush();
        });
    }
    return app.exec();
}
