#pragma once

#include <QNetworkAccessManager>
#include <QQmlNetworkAccessManagerFactory>
#include <QString>

// How the views' remote pictures (the advert, the partners, the pictures in
// the messages and the release notes) are fetched: only over http and https,
// through Qt's disk cache, each within a time-out and a size cap.
struct PictureLimits
{
    // The disk cache in all.
    qint64 cacheBytes = 64 * 1024 * 1024;
    // One picture; a larger one is cut off and shows nothing.
    qint64 pictureBytes = 8 * 1024 * 1024;
    int timeoutMs = 15000;
};

// The access manager of one engine thread: every request it makes for a
// picture follows PictureLimits, and one for any other kind of address
// fails at once.
class PictureNetworkAccess : public QNetworkAccessManager
{
    Q_OBJECT

public:
    PictureNetworkAccess(const QString &cacheDir, PictureLimits limits, QObject *parent = nullptr);

protected:
    QNetworkReply *createRequest(Operation op, const QNetworkRequest &request,
                                 QIODevice *outgoingData = nullptr) override;

private:
    PictureLimits m_limits;
};

// The QML engine's network access: a PictureNetworkAccess for every thread
// that asks (the engine makes one per thread), all on one cache folder.
class PictureNetworkFactory : public QQmlNetworkAccessManagerFactory
{
public:
    explicit PictureNetworkFactory(QString cacheDir = defaultCacheDir(), PictureLimits limits = {});

    QNetworkAccessManager *create(QObject *parent) override;

    // "pictures" in the application's cache folder.
    static QString defaultCacheDir();
    const QString &cacheDir() const { return m_cacheDir; }

private:
    QString m_cacheDir;
    PictureLimits m_limits;
};
