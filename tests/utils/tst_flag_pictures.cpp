// The flags of the line lists: the picture a country's flag is drawn into
// once looks exactly as the flag's characters in a Text of the same pixel
// size look in a window, takes their place on the line, and is shared by
// every request for that country; a code without a letter has none.
#include "test_env.h"

#include "utils/flag_image_provider.h"
#include "utils/view_helpers.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

#include <memory>

namespace {

// The flag of `code` as characters over its picture, each on a row of the
// height the list rows give it, on the rows' light ground, with a mark where
// what follows the flag on its line would start.
const char *kPair = R"(
import QtQuick
import QtQuick.Window
import QevS5Proxy
Window {
    property string code
    property int pixelSize
    property url flag
    width: 120
    height: 80
    color: "#f3f5f9"
    visible: true
    Item {
        objectName: "characters"
        width: 60
        height: 40
        Text {
            id: characters
            objectName: "charactersText"
            height: parent.height
            verticalAlignment: Text.AlignVCenter
            textFormat: Text.PlainText
            font.pixelSize: pixelSize
            text: ViewHelpers.countryFlag(code)
        }
        Rectangle { x: characters.implicitWidth; width: 3; height: 3; color: "#000000" }
    }
    Item {
        objectName: "picture"
        y: 40
        width: 60
        height: 40
        Image {
            id: picture
            y: Math.round((parent.height - height) / 2)
            width: ViewHelpers.flagAdvance(code, pixelSize)
            fillMode: Image.Pad
            horizontalAlignment: Image.AlignLeft
            sourceSize: Qt.size(pixelSize, pixelSize)
            source: flag
        }
        Rectangle { x: picture.width; width: 3; height: 3; color: "#000000" }
    }
}
)";

} // namespace

class TstFlagPictures : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void pictureLooksAsTheCharacters_data();
    void pictureLooksAsTheCharacters();
    void eachFlagIsDrawnOnce();
    void codesWithoutLettersHaveNoFlag_data();
    void codesWithoutLettersHaveNoFlag();

private:
    QQmlEngine m_engine;
};

void TstFlagPictures::initTestCase()
{
    m_engine.addImageProvider(QLatin1String(FlagImageProvider::kName), new FlagImageProvider);
}

void TstFlagPictures::pictureLooksAsTheCharacters_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("pixelSize");
    QTest::newRow("US at the rows' size") << QStringLiteral("US") << 14;
    QTest::newRow("lower-case gb") << QStringLiteral("gb") << 14;
    QTest::newRow("JP, larger") << QStringLiteral("JP") << 22;
    QTest::newRow("three letters") << QStringLiteral("USA") << 14;
}

void TstFlagPictures::pictureLooksAsTheCharacters()
{
    QFETCH(QString, code);
    QFETCH(int, pixelSize);
    QQmlComponent component(&m_engine);
    component.setData(kPair, QUrl(QStringLiteral("qrc:/probe/FlagPair.qml")));
    std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow *>(component.createWithInitialProperties(
        {{QStringLiteral("code"), code},
         {QStringLiteral("pixelSize"), pixelSize},
         {QStringLiteral("flag"), QUrl(QStringLiteral("image://flag/%1/%2").arg(pixelSize).arg(code))}})));
    QVERIFY2(window, qPrintable(component.errorString()));
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // In device pixels: QT_SCALE_FACTOR=2 runs it for a screen of ratio 2.
    const QImage shot = window->grabWindow();
    const int r = qMax(1, qRound(qreal(shot.width()) / window->width()));
    const QImage characters = shot.copy(0, 0, 60 * r, 40 * r);
    const QImage picture = shot.copy(0, 40 * r, 60 * r, 40 * r);
    // Where the flag is inked (below the mark after it).
    const auto inked = [r](const QImage &row) {
        QRect box;
        for (int y = 3 * r; y < row.height(); ++y)
            for (int x = 0; x < 30 * r; ++x)
                if (row.pixel(x, y) != row.pixel(row.width() - 1, row.height() - 1))
                    box |= QRect(x, y, 1, 1);
        return box;
    };
    const QRect drawn = inked(characters);
    QVERIFY2(drawn.width() >= 10 * r && drawn.height() >= 8 * r, qPrintable(QStringLiteral("%1×%2").arg(drawn.width()).arg(drawn.height())));
    if (r == 1) {
        // The same pixel for pixel, the marks after the flags included.
        if (characters != picture) {
            shot.save(qev::test::artifactPath(QStringLiteral("flag-mismatch-%1-%2.png").arg(code).arg(pixelSize)));
            QFAIL("the flag's picture differs from its characters");
        }
    } else {
        // As fine as the characters (the same inked size in device pixels),
        // placed to a whole pixel of the window.
        const QRect shown = inked(picture);
        QCOMPARE(shown.size(), drawn.size());
        QVERIFY(qAbs(shown.top() - drawn.top()) <= r && qAbs(shown.left() - drawn.left()) <= r);
    }
}

void TstFlagPictures::eachFlagIsDrawnOnce()
{
    const FlagImageProvider::Flag first = FlagImageProvider::flag(QStringLiteral("DE"), 14);
    QVERIFY(!first.picture.isNull());
    QVERIFY(first.advance > 0);
    QCOMPARE(first.picture.width(), qCeil(first.advance));
    // The same picture (not a copy drawn again), also for the code in
    // lower case and through the provider; another size is another picture.
    QCOMPARE(FlagImageProvider::flag(QStringLiteral("de"), 14).picture.cacheKey(), first.picture.cacheKey());
    FlagImageProvider provider;
    QSize size;
    const QImage served = provider.requestImage(QStringLiteral("14/DE"), &size, {});
    QCOMPARE(served.cacheKey(), first.picture.cacheKey());
    QCOMPARE(size, first.picture.size());
    QVERIFY(FlagImageProvider::flag(QStringLiteral("DE"), 20).picture.height() > first.picture.height());
    // A request for twice the pixel size (a screen of pixel ratio 2) is the
    // same flag drawn twice as fine, and the same line once the ratio is
    // taken out.
    const QImage fine = provider.requestImage(QStringLiteral("14/DE"), &size, QSize(28, 28));
    QCOMPARE(fine.devicePixelRatio(), 2.0);
    QCOMPARE(size, fine.size());
    QVERIFY(qAbs(fine.width() - 2 * first.picture.width()) <= 1);
    QVERIFY(qAbs(fine.height() - 2 * first.picture.height()) <= 1);
    QCOMPARE(provider.requestImage(QStringLiteral("14/DE"), &size, QSize(28, 28)).cacheKey(), fine.cacheKey());
    // A code that is no country's two letters is drawn, but not kept.
    const QImage odd = FlagImageProvider::flag(QStringLiteral("USA"), 14).picture;
    QVERIFY(!odd.isNull());
    QVERIFY(FlagImageProvider::flag(QStringLiteral("USA"), 14).picture.cacheKey() != odd.cacheKey());
}

void TstFlagPictures::codesWithoutLettersHaveNoFlag_data()
{
    QTest::addColumn<QString>("id");
    QTest::newRow("empty code") << QStringLiteral("14/");
    QTest::newRow("digits") << QStringLiteral("14/42");
    QTest::newRow("no size") << QStringLiteral("US");
    QTest::newRow("size 0") << QStringLiteral("0/US");
    QTest::newRow("size not a number") << QStringLiteral("x/US");
    QTest::newRow("negative size") << QStringLiteral("-3/US");
    QTest::newRow("size too large") << QStringLiteral("100000/US");
}

void TstFlagPictures::codesWithoutLettersHaveNoFlag()
{
    QFETCH(QString, id);
    FlagImageProvider provider;
    QSize size(5, 5);
    QVERIFY(provider.requestImage(id, &size, {}).isNull());
    QCOMPARE(size, QSize(0, 0));
    const qsizetype slash = id.indexOf(u'/');
    if (slash > 0)
        QCOMPARE(ViewHelpers::flagAdvance(id.mid(slash + 1), id.left(slash).toInt()), 0.0);
}

QEV_TEST_MAIN(TstFlagPictures)
#include "tst_flag_pictures.moc"
