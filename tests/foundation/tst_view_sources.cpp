// The rules the client's views keep, checked on the QML files the client
// ships: every view the window opens by name has its file, the layers name
// only those views, and colours and font sizes come from the Theme.
#include "test_env.h"

#include "pages/home/controller/home_controller.h"
#include "utils/dialog_stack.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

namespace {

struct QmlFile
{
    QString path;
    QString text;
};

// Every QML file of the client's module, as shipped.
QList<QmlFile> clientQml()
{
    QList<QmlFile> files;
    QDirIterator it(QStringLiteral(":/qt/qml/QevS5Proxy"), {QStringLiteral("*.qml")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            files.append({path, QString::fromUtf8(file.readAll())});
    }
    return files;
}

// A line without its trailing comment ("//" after a blank or at the start,
// so that addresses in strings stay).
QString codeOf(const QString &line)
{
    static const QRegularExpression comment(QStringLiteral("(^|\\s)//.*$"));
    return QString(line).remove(comment);
}

} // namespace

class TstViewSources : public QObject
{
    Q_OBJECT

private slots:
    void everyViewOpenedByNameHasItsFile();
    void layersNameOnlyViewsTheWindowKnows();
    void coloursAndFontSizesComeFromTheTheme();
};

void TstViewSources::everyViewOpenedByNameHasItsFile()
{
    QCOMPARE(DialogStack::missingViews(), QStringList());
    for (const dialogs::View &view : dialogs::kStackViews)
        QVERIFY2(DialogStack::isKnownView(QString::fromLatin1(view.name)), view.name);

    // One file per view name: a view that replaces its stand-in takes the
    // stand-in's place.
    QMultiHash<QString, QString> byName;
    for (const QmlFile &file : clientQml())
        byName.insert(QFileInfo(file.path).completeBaseName(), file.path);
    QVERIFY(byName.size() > 20);
    for (const QString &name : byName.uniqueKeys())
        QVERIFY2(byName.count(name) == 1, qPrintable(QStringList(byName.values(name)).join(QStringLiteral(", "))));
}

void TstViewSources::layersNameOnlyViewsTheWindowKnows()
{
    static const QRegularExpression named(
        QStringLiteral("(?:viewName:\\s*|DialogStack\\.open\\(\\s*)\"(\\w+)\""));
    QStringList used;
    for (const QmlFile &file : clientQml()) {
        for (auto match = named.globalMatch(file.text); match.hasNext();) {
            const QString name = match.next().captured(1);
            used << name;
            QVERIFY2(DialogStack::isKnownView(name), qPrintable(file.path + QStringLiteral(": ") + name));
        }
    }
    // The page area's pages and the home page's panels are all among them.
    QVERIFY(used.contains(QStringLiteral("IspProxyRightView")));
    QVERIFY(used.contains(QStringLiteral("HomePartnerView")));
}

void TstViewSources::coloursAndFontSizesComeFromTheTheme()
{
    const QList<QRegularExpression> literals{
        QRegularExpression(QStringLiteral("\"#[0-9A-Fa-f]{3,8}\"")),
        QRegularExpression(QStringLiteral("\\bQt\\.(rgba?|hsla?|hsva?|darker|lighter|tint)\\(")),
        QRegularExpression(QStringLiteral("[cC]olor:\\s*\"(?!transparent\")[A-Za-z]+\"")),
        QRegularExpression(QStringLiteral("\\b(pixelSize|pointSize):\\s*[0-9]")),
    };
    QStringList found;
    for (const QmlFile &file : clientQml()) {
        if (file.path.endsWith(QLatin1String("/widget/Theme.qml")))
            continue;
        const QStringList lines = file.text.split(u'\n');
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QString code = codeOf(lines.at(i));
            for (const QRegularExpression &literal : literals)
                if (literal.match(code).hasMatch())
                    found << QStringLiteral("%1:%2: %3").arg(file.path).arg(i + 1).arg(code.trimmed());
        }
    }
    QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
}

QEV_TEST_MAIN(TstViewSources)
#include "tst_view_sources.moc"
