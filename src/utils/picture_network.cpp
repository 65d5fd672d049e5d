#include "utils/picture_network.h"

#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QStandardPaths>

namespace {

bool isWebScheme(const QString &scheme)
{
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

} // namespace

PictureNetworkAccess::PictureNetworkAccess(const QString &cacheDir, PictureLimits limits, QObject *parent)
    : QNetworkAccessManager(parent), m_limits(limits)
{
    auto *cache = new QNetworkDiskCache(this);
    cache->setCacheDirectory(cacheDir);
    cache->setMaximumCacheSize(m_limits.cacheBytes);
    setCache(cache);
    setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

QNetworkReply *PictureNetworkAccess::createRequest(Operation op, const QNetworkRequest &request,
                                                   QIODevice *outgoingData)
{
    const QString scheme = request.url().scheme().toLower();
    // Addresses written into the views themselves (data: pictures) load
    // here too; everything else that is not the web is refused.
    if (scheme == QLatin1String("data"))
        return QNetworkAccessManager::createRequest(op, request, outgoingData);
    if (!isWebScheme(scheme) || op != GetOperation) {
        QNetworkRequest refused(request);
        refused.setUrl(QUrl(QStringLiteral("refused:")));
        return QNetworkAccessManager::createRequest(op, refused, outgoingData);
    }

    QNetworkRequest picture(request);
    // A picture once fetched is shown from the cache from then on, however
    // fresh the service said it was.
    const bool cached = cache() && cache()->metaData(request.url()).isValid();
    picture.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         cached ? QNetworkRequest::AlwaysCache : QNetworkRequest::PreferNetwork);
    picture.setAttribute(QNetworkRequest::CacheSaveControlAttribute, true);
    picture.setTransferTimeout(m_limits.timeoutMs);
    QNetworkReply *reply = QNetworkAccessManager::createRequest(op, picture, outgoingData);

    const qint64 cap = m_limits.pictureBytes;
    QPointer<QNetworkReply> guard(reply);
    const auto overCap = [guard, cap](qint64 bytes) {
        if (guard && bytes > cap && guard->isRunning())
            guard->abort();
    };
    connect(reply, &QNetworkReply::metaDataChanged, reply, [guard, overCap] {
        if (!guard)
            return;
        const QVariant length = guard->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid())
            overCap(length.toLongLong());
    });
    connect(reply, &QNetworkReply::downloadProgress, reply,
            [overCap](qint64 received, qint64 total) { overCap(std::max(received, total)); });
    return reply;
}

PictureNetworkFactory::PictureNetworkFactory(QString cacheDir, PictureLimits limits)
    : m_cacheDir(std::move(cacheDir)), m_limits(limits)
{
}

QNetworkAccessManager *PictureNetworkFactory::create(QObject *parent)
{
    return new PictureNetworkAccess(m_cacheDir, m_limits, parent);
}

QString PictureNetworkFactory::defaultCacheDir()
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/pictures");
}
