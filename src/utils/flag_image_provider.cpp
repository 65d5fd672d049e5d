#include "utils/flag_image_provider.h"

#include "utils/public_methods.h"

#include <QFont>
#include <QGuiApplication>
#include <QHash>
#include <QMutex>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {

FlagImageProvider::Flag draw(const QString &letters, int pixelSize, qreal pixelRatio)
{
    QFont font = QGuiApplication::font();
    font.setPixelSize(pixelSize);
    // Laid out as a one-line Text lays it out, so that the picture has the
    // line's height and the flag sits on the line's baseline.
    QTextLayout layout(public_methods::GetCountryFlagWithStirng(letters), font);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(1e6);
    layout.endLayout();
    const QSize extent(qCeil(line.naturalTextWidth() * pixelRatio), qCeil(line.height() * pixelRatio));
    if (extent.isEmpty())
        return {};
    QImage picture(extent, QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(pixelRatio);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    layout.draw(&painter, QPointF(0, 0));
    painter.end();
    return {picture, line.naturalTextWidth()};
}

} // namespace

FlagImageProvider::FlagImageProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}

FlagImageProvider::Flag FlagImageProvider::flag(const QString &code, int pixelSize, qreal pixelRatio)
{
    QString letters;
    for (QChar c : code.toUpper())
        if (c >= u'A' && c <= u'Z')
            letters += c;
    // A whole or half ratio: a screen's ratio, not a stray size.
    pixelRatio = std::clamp(std::round(pixelRatio * 2) / 2, 1.0, 4.0);
    if (letters.isEmpty() || pixelSize <= 0 || pixelSize > kLargestPixelSize)
        return {};
    // Codes come from the service: only a country's two letters are kept, so
    // that odd codes cannot grow the store without end.
    if (letters.size() != 2)
        return draw(letters, pixelSize, pixelRatio);
    static QMutex lock;
    static QHash<QString, Flag> drawn;
    const QString key = QString::number(pixelSize) + u'@' + QString::number(pixelRatio) + u'/' + letters;
    QMutexLocker locked(&lock);
    auto found = drawn.constFind(key);
    if (found == drawn.cend())
        found = drawn.insert(key, draw(letters, pixelSize, pixelRatio));
    return *found;
}

QImage FlagImageProvider::requestImage(const QString &id, QSize *size, const QSize &requestedSize)
{
    const qsizetype slash = id.indexOf(u'/');
    const int pixelSize = slash > 0 ? id.left(slash).toInt() : 0;
    const qreal pixelRatio = pixelSize > 0 && requestedSize.height() > 0 ? qreal(requestedSize.height()) / pixelSize : 1;
    const QImage picture = pixelSize > 0 ? flag(id.mid(slash + 1), pixelSize, pixelRatio).picture : QImage();
    if (size)
        *size = picture.size();
    return picture;
}
