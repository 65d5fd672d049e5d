/*
 * Hands QML the picture the callback gives at the moment of the request, scaled to cover a
 * requested size.
 */
#include "pages/home/viewModel/captcha_image_provider.h"

CaptchaImageProvider::CaptchaImageProvider(std::function<QImage()> picture)
    : QQuickImageProvider(QQuickImageProvider::Image), m_picture(std::move(picture))
{
}

QImage CaptchaImageProvider::requestImage(const QString &, QSize *size, const QSize &requestedSize)
{
    QImage picture = m_picture ? m_picture() : QImage();
    // Expanding keeps the proportions, so one side can exceed the request: 100x40 asked for as
    // 200x100 becomes 250x100.
    if (!picture.isNull() && requestedSize.isValid() && !requestedSize.isEmpty())
        picture = picture.scaled(requestedSize, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    if (size)
        *size = picture.size();
    return picture;
}
