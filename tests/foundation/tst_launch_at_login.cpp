// Both launch-at-login writers, against a temporary home folder.
#include "test_env.h"

#include "utils/launch_at_login.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using Kind = LaunchAtLogin::Kind;
// Makes the enum known to Qt's meta-type system, through which the Kind column is stored and
// fetched.
Q_DECLARE_METATYPE(LaunchAtLogin::Kind)

class TstLaunchAtLogin : public QObject
{
    Q_OBJECT

private slots:
    void enableDisableQuery_data();
    void enableDisableQuery();
    void nothingWithoutSetup();
};

void TstLaunchAtLogin::enableDisableQuery_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("appPath");
    QTest::addColumn<QString>("relativeFile");
    QTest::addColumn<QStringList>("expectedLines");

    // The ampersand in the path must be written as &amp; in the XML of the plist, while the spaces
    // stay as they are.
    QTest::newRow("launch agent") << Kind::LaunchAgent
                                  << QStringLiteral("/Applications/QEV S5 Proxy.app/Contents/MacOS/QEV & co")
                                  << QStringLiteral("Library/LaunchAgents/QEV S5 Proxy.plist")
                                  << QStringList{"  <string>QEV S5 Proxy</string>",
                                                 "    <string>/Applications/QEV S5 Proxy.app/Contents/MacOS/QEV &amp; co</string>",
                                                 "  <key>RunAtLoad</key>", "  <true/>"};
    // The path ends in "$x% after the program's name. In the Exec line the quote becomes \", the
    // dollar sign \$ and the percent sign %%, and quotes around the whole path keep its space from
    // splitting it.
    QTest::newRow("xdg autostart") << Kind::XdgAutostart
                                   << QStringLiteral("/opt/qev s5/bin/qev-s5-proxy\"$x%")
                                   << QStringLiteral(".config/autostart/qev-s5-proxy.desktop")
                                   << QStringList{"[Desktop Entry]", "Type=Application", "Name=QEV S5 Proxy",
                                                  "Exec=\"/opt/qev s5/bin/qev-s5-proxy\\\"\\$x%%\""};
}

// Takes one writer through its full cycle, with the file on disk as the evidence beside
// isEnabled().
void TstLaunchAtLogin::enableDisableQuery()
{
    QFETCH(Kind, kind);
    QFETCH(QString, appPath);
    QFETCH(QString, relativeFile);
    QFETCH(QStringList, expectedLines);

    QTemporaryDir home;
    LaunchAtLogin facility(kind, home.path());
    facility.setup(QStringLiteral("QEV S5 Proxy"), appPath);
    // The path is known from setup() on, before the file exists.
    QCOMPARE(facility.filePath(), home.path() + u'/' + relativeFile);
    QVERIFY(!facility.isEnabled());

    // The home folder starts empty, so enable() also has to create the folders that lead to the
    // file.
    QVERIFY(facility.enable());
    QVERIFY(facility.isEnabled());
    QFile file(facility.filePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Whole lines are compared, so indentation counts; the order of the lines does not.
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    for (const QString &expected : expectedLines)
        QVERIFY2(lines.contains(expected), qPrintable(expected));
    file.close();

    QVERIFY(facility.enable()); // again: same file, still enabled
    QVERIFY(facility.disable());
    QVERIFY(!facility.isEnabled());
    QVERIFY(!QFile::exists(facility.filePath()));
    QVERIFY(facility.disable()); // disabling twice is fine
}

// The facility has a kind and a home folder but neither name nor program path, so enable() must
// report failure.
void TstLaunchAtLogin::nothingWithoutSetup()
{
    QTemporaryDir home;
    LaunchAtLogin facility(Kind::XdgAutostart, home.path());
    QVERIFY(!facility.enable());
    QVERIFY(!facility.isEnabled());
    QVERIFY(QDir(home.path()).isEmpty());
}

QEV_TEST_MAIN(TstLaunchAtLogin)
#include "tst_launch_at_login.moc"
