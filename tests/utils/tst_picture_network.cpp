// The QML engine's network access for remote pictures, with real pictures
// from the fake service on 127.0.0.1: the disk cache serves a picture again,
// also to a new engine (as after a restart); a picture over the cap and one
// that never comes show nothing; only http and https are fetched.
#include "fake_service.h"
#include "test_env.h"

#include "utils/picture_network.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QNetworkReply>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <memory>

using qev::test::FakeReply;
using qev::test::FakeService;

namespace {

// The numbers are those of QML's Image.Status, since load() hands the property back as a plain
// int; the tests cast these names with int() so that both sides of QCOMPARE have one type.
enum ImageStatus { Null = 0, Ready = 1, Loading = 2, Error = 3 };

// With `noise` each pixel is random, which PNG can hardly compress: 200×200 at three bytes a pixel
// stays near 120000 bytes. Without it the one colour packs into very little.
QByteArray png(int width, int height, bool noise)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    if (noise)
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                image.setPixel(x, y, QRandomGenerator::global()->generate());
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// An engine with the client's picture access on `cacheDir`.
struct PictureEngine
{
    // The engine gets the factory before anything is loaded, so that its first request already
    // goes through it.
    PictureEngine(const QString &cacheDir, PictureLimits limits = {}) : factory(cacheDir, limits)
    {
        engine.setNetworkAccessManagerFactory(&factory);
    }
    // Loads `url` into a new Image that keeps no copy of its own; the
    // status it ends in.
    int load(const QUrl &url)
    {
        QQmlComponent component(&engine);
        // Without `cache: false` a second load of the same address could be met from the engine's
        // pixmaps in memory, and the tests would learn nothing about the disk cache.
        component.setData("import QtQuick\nImage { asynchronous: true; cache: false }", QUrl());
        std::unique_ptr<QObject> image(component.create());
        // -1 is none of the statuses, so a component that cannot be made fails whichever
        // comparison the caller does.
        if (!image)
            return -1;
        image->setProperty("source", url);
        (void)QTest::qWaitFor([&] { return image->property("status").toInt() != Loading; }, qev::test::scaled(10000));
        // The result of the wait is dropped on purpose: if it ran out, the status is still
        // Loading, which matches neither Ready nor Error, and the caller's comparison reports it.
        return image->property("status").toInt();
    }

    // Declared before the engine and so destroyed after it: the engine does not own its factory
    // and holds a bare pointer to it.
    PictureNetworkFactory factory;
    QQmlEngine engine;
};

} // namespace

// Each test starts with the new service and empty cache folder init() makes. It registers a reply,
// loads through a PictureEngine on that folder, and judges by the status the Image ends in and,
// for the cache, by how many requests reached the service. The last test leaves QML out and asks
// the factory's access manager directly, as an Image cannot post.
class TstPictureNetwork : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void picturesComeFromTheDiskCache();
    void pictureOverTheCapShowsNothing();
    void pictureThatNeverComesTimesOut();
    void onlyWebAddressesAreFetched_data();
    void onlyWebAddressesAreFetched();

private:
    QUrl served(const QString &path, QByteArray body)
    {
        return QUrl(m_fake->servePng(path, std::move(body)));
    }
    // Counts what arrived at the service, so a picture served from the disk cache adds nothing.
    int requests(const QString &path) const { return int(m_fake->received(path).size()); }

    std::unique_ptr<FakeService> m_fake;
    std::unique_ptr<QTemporaryDir> m_cache;
};

void TstPictureNetwork::init()
{
    m_fake = std::make_unique<FakeService>();
    QVERIFY(m_fake->listen());
    m_cache = std::make_unique<QTemporaryDir>();
    QVERIFY(m_cache->isValid());
}

void TstPictureNetwork::picturesComeFromTheDiskCache()
{
    const QUrl url = served(QStringLiteral("/static/partner.png"), png(560, 110, false));
    {
        PictureEngine first(m_cache->path());
        QCOMPARE(first.load(url), int(Ready));
        // The Image keeps no copy, so this load asks the network access again; the count staying
        // at 1 shows the disk cache answered.
        QCOMPARE(first.load(url), int(Ready));
        QCOMPARE(requests(QStringLiteral("/static/partner.png")), 1);
    }
    // The cache is Qt's own, in its folder.
    QVERIFY(!QDir(m_cache->path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
    // A new engine on the same folder, as after a restart.
    PictureEngine second(m_cache->path());
    // Nothing in memory is left of the first engine, which ended with its block; only the folder
    // is shared.
    QCOMPARE(second.load(url), int(Ready));
    QCOMPARE(requests(QStringLiteral("/static/partner.png")), 1);
}

void TstPictureNetwork::pictureOverTheCapShowsNothing()
{
    PictureLimits limits;
    limits.pictureBytes = 20 * 1024;
    PictureEngine capped(m_cache->path(), limits);
    const QByteArray large = png(200, 200, true);
    // Makes sure the picture really is over the 20480 bytes, or the errors below would prove
    // nothing about the cap.
    QVERIFY(large.size() > limits.pictureBytes);
    QCOMPARE(capped.load(served(QStringLiteral("/static/large.png"), large)), int(Error));
    // Nor does it stay in the cache for the next time.
    QCOMPARE(capped.load(QUrl(m_fake->baseUrl() + QStringLiteral("/static/large.png"))), int(Error));
    // The same engine still shows a picture under the cap, so the errors above come from the size.
    // Even unpacked, 40×40 at three bytes is 4800 bytes.
    QCOMPARE(capped.load(served(QStringLiteral("/static/small.png"), png(40, 40, false))), int(Ready));
}

void TstPictureNetwork::pictureThatNeverComesTimesOut()
{
    PictureLimits limits;
    limits.timeoutMs = 300;
    PictureEngine impatient(m_cache->path(), limits);
    m_fake->setReply(QStringLiteral("/static/slow.png"), FakeReply::hang());
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(impatient.load(QUrl(m_fake->baseUrl() + QStringLiteral("/static/slow.png"))), int(Error));
    // Far above the limit of 300 ms to allow for a slow machine, yet below the ten seconds load()
    // waits at the least scale of 1.
    QVERIFY(clock.elapsed() < 5000);
}

void TstPictureNetwork::onlyWebAddressesAreFetched_data()
{
    // In an address %1 stands for the service's port and %2 for the path of a local file, both
    // known only once the test runs.
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("post");
    QTest::addColumn<bool>("fetched");
    QTest::newRow("http picture") << "http://127.0.0.1:%1/static/ok.png" << false << true;
    QTest::newRow("a local file") << "file://%2" << false << false;
    QTest::newRow("ftp") << "ftp://127.0.0.1:%1/static/ok.png" << false << false;
    QTest::newRow("a post") << "http://127.0.0.1:%1/static/ok.png" << true << false;
}

void TstPictureNetwork::onlyWebAddressesAreFetched()
{
    QFETCH(QString, address);
    QFETCH(bool, post);
    QFETCH(bool, fetched);
    // Registered for each row, so that a row that fetches nothing does so because of its scheme or
    // method and not for want of a picture.
    served(QStringLiteral("/static/ok.png"), png(8, 8, false));
    const QString localFile = m_cache->filePath(QStringLiteral("secret.txt"));
    QFile file(localFile);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("secret");
    file.close();

    PictureNetworkFactory factory(m_cache->path());
    // Made without a parent, so the pointer owns it; the reply is declared later and thus goes
    // first.
    std::unique_ptr<QNetworkAccessManager> access(factory.create(nullptr));
    address.replace(QLatin1String("%1"), QString::number(m_fake->port())).replace(QLatin1String("%2"), localFile);
    // The braces matter: with parentheses this line would declare a function.
    const QNetworkRequest request{QUrl(address)};
    std::unique_ptr<QNetworkReply> reply(post ? access->post(request, QByteArray("x")) : access->get(request));
    QTRY_VERIFY(reply->isFinished());
    const QByteArray body = reply->readAll();
    // A refused request must still finish, with an error, or the wait above would run out.
    QCOMPARE(reply->error() == QNetworkReply::NoError, fetched);
    QVERIFY(!body.contains("secret"));
    QCOMPARE(requests(QStringLiteral("/static/ok.png")), fetched ? 1 : 0);
}

QEV_TEST_MAIN(TstPictureNetwork)
#include "tst_picture_network.moc"
