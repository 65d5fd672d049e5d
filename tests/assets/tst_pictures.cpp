// The client's pictures: every name the views use shows a drawing of ours
// through AppImage, at the size the views give it and sharp at any other,
// visible on the background of its theme; the drawings are self-contained
// SVG files.  Also writes two contact sheets of all pictures, on the light
// and on the dark background, for a person to look over.
#include "picture_table.h"
#include "test_env.h"

#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSet>
#include <QSvgRenderer>

#include <cmath>
#include <memory>

namespace {

// Resource path in the form QFile and QDirIterator take. It ends with a slash because fileOf
// appends the base name directly.
const QString kFolder = QStringLiteral(":/qt/qml/QevS5Proxy/assets/images/");
// The two grounds serve twice: as the background in the visibility check and as the window colour
// of the contact sheets.
const QColor kLightBackground(0xF3, 0xF5, 0xF9);
const QColor kDarkBackground(0x15, 0x17, 0x1C);

// QQuickImage::Status
enum { Null = 0, Ready = 1, Error = 3 };

// The item starts without a name; probe() sets it afterwards, which is how one source text serves
// for every picture.
const char *kProbe = R"(
import QtQuick
import QevS5Proxy
AppImage {}
)";

// A cell shows the drawing enlarged to fit 140 by 60, at most four times, and again at its own
// size if the enlargement is at least 1.5. An 8 by 5 arrow is drawn at 32 by 20. A 260 by 120
// banner gets min(4, 0.54, 0.5) = 0.5, so its second copy is hidden. The 16 by 16 shop picture
// with a plate gets 60 / 32 = 1.875, which makes a 30 pixel drawing on a 60 pixel disc.
const char *kSheet = R"(
import QtQuick
import QtQuick.Window
import QevS5Proxy
Window {
    id: sheet
    property color background
    property color ink
    property var pictures: []
    readonly property int columns: 8
    width: columns * 150 + 16
    height: Math.ceil(pictures.length / columns) * 112 + 16
    color: background
    visible: true

    Grid {
        x: 8; y: 8
        columns: sheet.columns
        Repeater {
            model: sheet.pictures
            Item {
                id: cell
                width: 150; height: 112
                // A white drawing on a coloured base is shown on a disc of
                // that colour twice its size, as the views place it.
                readonly property real grow: modelData.plate !== "" ? 2 : 1
                readonly property real zoom: Math.min(4, 140 / (modelData.width * grow),
                                                      60 / (modelData.height * grow))

                Rectangle {
                    anchors.fill: large
                    anchors.margins: -large.width * (cell.grow - 1) / 2
                    radius: width / 2
                    color: modelData.plate
                    visible: modelData.plate !== ""
                }
                AppImage {
                    id: large
                    name: modelData.name
                    width: modelData.width * cell.zoom
                    height: modelData.height * cell.zoom
                    x: (cell.width - width) / 2
                    y: 4 + (60 - height) / 2
                }
                Row {
                    x: 4; y: 70
                    spacing: 6
                    Item {
                        width: visible ? modelData.width : 0
                        height: modelData.height
                        visible: cell.zoom >= 1.5
                        Rectangle {
                            anchors.fill: parent
                            anchors.margins: -parent.width * (cell.grow - 1) / 2
                            radius: width / 2
                            color: modelData.plate
                            visible: modelData.plate !== ""
                        }
                        AppImage {
                            anchors.fill: parent
                            name: modelData.name
                        }
                    }
                    Text {
                        width: 142 - (x > 0 ? x : 0)
                        text: modelData.name.replace("images/", "") + "\n"
                              + modelData.width + " × " + modelData.height + "  " + modelData.theme
                        textFormat: Text.PlainText
                        wrapMode: Text.WrapAnywhere
                        font.pixelSize: 10
                        color: sheet.ink
                    }
                }
            }
        }
    }
}
)";

// Turns "images/home_relod.png" into the resource path of home_relod.svg. The name needs an
// extension: without a dot lastIndexOf gives -1 and truncate leaves nothing of the base.
QString fileOf(const char *name)
{
    // Section -1 is the part after the last slash, or the whole name when it has none.
    QString base = QString::fromLatin1(name).section(u'/', -1);
    base.truncate(base.lastIndexOf(u'.'));
    return kFolder + base + QStringLiteral(".svg");
}

QString themeName(pictures::Theme theme)
{
    // There is no default branch, so that a compiler can warn when a new theme is not handled
    // here.
    switch (theme) {
    case pictures::Theme::Light: return QStringLiteral("light");
    case pictures::Theme::Dark: return QStringLiteral("dark");
    case pictures::Theme::Both: return QStringLiteral("both");
    }
    return {};
}

// Share of the pixels that stand out from the ground: some channel differs
// by at least 24 of 255.
double visibleShare(const QString &file, const QColor &ground, double scale)
{
    // Draws the file with Qt's SVG renderer directly, so the result does not depend on AppImage.
    QSvgRenderer renderer(file);
    // The drawing's own size times the scale, rounded: 8 by 5 at scale 4 gives 32 by 20 pixels.
    const QSize size = (QSizeF(renderer.defaultSize()) * scale).toSize();
    QImage image(size, QImage::Format_ARGB32);
    // Filling with the ground first makes transparent parts count as ground, and soft edges count
    // by how they look on it.
    image.fill(ground);
    QPainter painter(&image);
    renderer.render(&painter);
    painter.end();
    qint64 standing = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The largest of the three channel differences decides. On the light ground F3F5F9 a
            // pixel E0F0F0 differs by 19, 5 and 9, so with 19 it does not stand out.
            const int diff = std::max({std::abs(c.red() - ground.red()), std::abs(c.green() - ground.green()),
                                       std::abs(c.blue() - ground.blue())});
            standing += diff >= 24;
        }
    }
    // The cast makes this a floating-point division. A file that cannot be drawn gives an empty
    // image and 0 / 0, which is NaN; the caller's "at least" comparison is then false and its test
    // fails.
    return double(standing) / (image.width() * image.height());
}

} // namespace

class TstPictures : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs this before the other tests. Without the import path the QML texts above could
    // not find the QevS5Proxy module in the resources.
    void initTestCase() { m_engine.addImportPath(QStringLiteral("qrc:/qt/qml")); }
    void everyPictureLoads_data();
    void everyPictureLoads();
    void namesResolve_data();
    void namesResolve();
    void drawingsAreListedAndSelfContained();
    void contactSheets();

private:
    std::unique_ptr<QQuickItem> probe(const QString &name);
    // Shared by all tests of the class. The items and windows made from it are locals of the test
    // functions, so they are gone before the engine is.
    QQmlEngine m_engine;
};

// Creates one AppImage and hands it to the caller, who owns it. A QML error gives a null pointer
// and a warning with the reason, so callers check the result before they use it.
std::unique_ptr<QQuickItem> TstPictures::probe(const QString &name)
{
    QQmlComponent component(&m_engine);
    // Nothing is loaded from this address; it just gives the source text a base URL and a name for
    // error messages.
    component.setData(kProbe, QUrl(QStringLiteral("qrc:/probe/Probe.qml")));
    std::unique_ptr<QQuickItem> item(qobject_cast<QQuickItem *>(component.create()));
    if (!item)
        qWarning() << component.errorString();
    else
        item->setProperty("name", name);
    return item;
}

void TstPictures::everyPictureLoads_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSizeF>("size");
    // The theme travels as an int, and the test casts the enumerators to int to compare. The type
    // here must match the one in QFETCH.
    QTest::addColumn<int>("theme");
    QTest::addColumn<QString>("plate");
    for (const pictures::Picture &picture : pictures::kAll) {
        QTest::newRow(picture.name) << QString::fromLatin1(picture.name) << QSizeF(picture.width, picture.height)
                                    << int(picture.theme) << QString::fromLatin1(picture.plate);
    }
}

// Checks one row in three steps: the natural size, the redraw at three times that size, and the
// contrast with its background.
void TstPictures::everyPictureLoads()
{
    QFETCH(QString, name);
    QFETCH(QSizeF, size);
    QFETCH(int, theme);
    QFETCH(QString, plate);

    std::unique_ptr<QQuickItem> image = probe(name);
    QVERIFY(image);
    // Read at once, without waiting, so the test also requires that the picture is loaded by the
    // time the name is set.
    QCOMPARE(image->property("status").toInt(), int(Ready));
    // Unsized, it takes the size the views show it at.
    QVERIFY(std::abs(image->implicitWidth() - size.width()) <= 1);
    // One pixel of play, since an image of whole pixels cannot match a height such as 7.5 exactly.
    QVERIFY(std::abs(image->implicitHeight() - size.height()) <= 1);
    QCOMPARE(image->property("fillMode").toInt(), 1); // Image.PreserveAspectFit
    QVERIFY(image->smooth());

    // Sized larger, it is drawn again at that size rather than blown up.
    image->setSize(size * 3);
    // Again without a wait: the larger drawing has to be there as soon as the size is set.
    QCOMPARE(image->property("status").toInt(), int(Ready));
    // The requested size is rounded up to whole pixels: 5 by 7.5 becomes 15 by 22.5 and then 15 by
    // 23.
    QCOMPARE(image->property("sourceSize").toSize(), QSize(std::ceil(size.width() * 3), std::ceil(size.height() * 3)));
    // The play is wider than above because rounding up and keeping the proportions can both shift
    // the size.
    QVERIFY(std::abs(image->implicitWidth() - size.width() * 3) <= 1.5);
    QVERIFY(std::abs(image->implicitHeight() - size.height() * 3) <= 1.5);

    // It stands out from the background it is drawn for.
    const QString file = fileOf(name.toLatin1().constData());
    // A plate comes before the theme: home_shop is marked Both, yet it is checked on its blue base
    // alone, as a white drawing would vanish on the light ground.
    QList<QColor> grounds;
    if (!plate.isEmpty())
        grounds = {QColor(plate)};
    else if (theme == int(pictures::Theme::Light))
        grounds = {kLightBackground};
    else if (theme == int(pictures::Theme::Dark))
        grounds = {kDarkBackground};
    else
        grounds = {kLightBackground, kDarkBackground};
    for (const QColor &ground : grounds) {
        // Drawn at four times its size, so that thin lines cover whole pixels instead of being
        // blurred into the ground.
        const double share = visibleShare(file, ground, 4);
        // Three percent is a low bar that line drawings can pass: of 32 by 20 = 640 pixels, 20
        // have to stand out.
        QVERIFY2(share >= 0.03, qPrintable(QStringLiteral("%1 of the pixels stand out from %2")
                                               .arg(share).arg(ground.name())));
    }
}

void TstPictures::namesResolve_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("status");
    // The URL form of a path in kFolder: "qrc:/" for QML where QFile takes ":/".
    const QString drawing = QStringLiteral("qrc:/qt/qml/QevS5Proxy/assets/images/home_expand.svg");
    QTest::newRow("as the views write it") << "images/home_expand.png" << drawing << int(Ready);
    QTest::newRow("without the folder") << "home_expand.png" << drawing << int(Ready);
    QTest::newRow("another extension") << "images/home_expand.svg" << drawing << int(Ready);
    // An empty name must leave the source empty, so that the item stays in the Null state rather
    // than failing to load a file.
    QTest::newRow("no name") << "" << "" << int(Null);
    // An unknown name is still turned into a URL; it is the loading that fails, which keeps the
    // wrong name visible in the message.
    QTest::newRow("unknown picture") << "images/no_such_picture.png"
                                     << "qrc:/qt/qml/QevS5Proxy/assets/images/no_such_picture.svg" << int(Error);
}

void TstPictures::namesResolve()
{
    QFETCH(QString, name);
    QFETCH(QString, source);
    QFETCH(int, status);
    // The expected warning has to be announced before probe() causes it. QtTest also fails the
    // test if the announced message does not come.
    if (status == Error)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("no_such_picture")));
    std::unique_ptr<QQuickItem> image = probe(name);
    QVERIFY(image);
    QCOMPARE(image->property("source").toUrl().toString(), source);
    QCOMPARE(image->property("status").toInt(), status);
}

// First builds the set of files the table expects, then walks the folder and ticks off what is
// really there.
void TstPictures::drawingsAreListedAndSelfContained()
{
    QSet<QString> listed;
    for (const pictures::Picture &picture : pictures::kAll) {
        const QString file = fileOf(picture.name);
        // Compares files, not names, so it also catches two names that lead to the same drawing.
        QVERIFY2(!listed.contains(file), picture.name);
        listed.insert(file);
    }

    // Finds url(...) references that do not start with '#'. "url(#shade)" and "url( #shade)" pass;
    // the whitespace in the character class stops the second from matching through backtracking. A
    // quoted "url('#shade')" is refused.
    const QRegularExpression foreignUrl(QStringLiteral("url\\(\\s*[^#\\s]"));
    int files = 0;
    // Without flags the iterator stays in this folder and does not enter subfolders.
    QDirIterator it(kFolder);
    while (it.hasNext()) {
        const QString file = it.next();
        ++files;
        QVERIFY2(listed.contains(file), qPrintable(file + QStringLiteral(" is not used by any view")));
        QFile in(file);
        QVERIFY(in.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(in.readAll());
        QVERIFY2(text.contains(QLatin1String("xmlns=\"http://www.w3.org/2000/svg\"")), qPrintable(file));
        QVERIFY2(text.contains(QLatin1String("viewBox=")), qPrintable(file));
        // Searched as plain text regardless of case. "href" also covers xlink:href, so even a
        // reference within the same file is refused, and "<text" covers textPath as well.
        for (const char *banned : {"<script", "href", "<image", "<foreignObject", "<text", "data:"})
            QVERIFY2(!text.contains(QLatin1String(banned), Qt::CaseInsensitive), qPrintable(file + u' ' + banned));
        QVERIFY2(!foreignUrl.match(text).hasMatch(), qPrintable(file));
        QVERIFY2(QSvgRenderer(file).isValid(), qPrintable(file));
    }
    // Each file found is in the set, so equal counts mean that no listed drawing is absent. A row
    // without its file would leave the count one short.
    QCOMPARE(files, listed.size());
}

void TstPictures::contactSheets()
{
    // The keys of each map become the modelData properties that the sheet's QML reads, so both
    // have to be spelled alike.
    QVariantList list;
    for (const pictures::Picture &picture : pictures::kAll) {
        list.append(QVariantMap{{QStringLiteral("name"), QString::fromLatin1(picture.name)},
                                {QStringLiteral("width"), picture.width},
                                {QStringLiteral("height"), picture.height},
                                {QStringLiteral("theme"), themeName(picture.theme)},
                                {QStringLiteral("plate"), QString::fromLatin1(picture.plate)}});
    }
    const struct
    {
        const char *file;
        QColor background;
        // Text colour for the labels, chosen against the background of the same sheet.
        QColor ink;
    } sheets[] = {{"pictures-light.png", kLightBackground, QColor(0x1F, 0x26, 0x33)},
                  {"pictures-dark.png", kDarkBackground, QColor(0xE6, 0xE9, 0xEF)}};
    for (const auto &sheet : sheets) {
        QQmlComponent component(&m_engine);
        component.setData(kSheet, QUrl(QStringLiteral("qrc:/probe/Sheet.qml")));
        // The properties are passed at creation because the window shows itself at once and
        // computes its height from the number of pictures.
        std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow *>(component.createWithInitialProperties(
            {{QStringLiteral("pictures"), list},
             {QStringLiteral("background"), sheet.background},
             {QStringLiteral("ink"), sheet.ink}})));
        QVERIFY2(window, qPrintable(component.errorString()));
        // The window must be on screen before its contents can be captured.
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        const QString path = qev::test::saveWindowImage(window.get(), QString::fromLatin1(sheet.file));
        QVERIFY(!path.isEmpty());
        // Read back from disk, which proves that the file is a readable image and holds the whole
        // window at one pixel per unit.
        const QImage saved(path);
        QCOMPARE(saved.size(), window->size());
        qInfo().noquote() << "contact sheet:" << path;
    }
}

QEV_TEST_MAIN(TstPictures)
#include "tst_pictures.moc"
