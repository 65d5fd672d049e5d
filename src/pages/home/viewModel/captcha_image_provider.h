#pragma once

#include <QImage>
#include <QQuickImageProvider>

#include <functional>

// Serves the registration dialog's captcha picture to QML under
// "image://captcha/<n>": the picture the registration form decoded last,
// whatever the number (the number only tells the view that it changed).
class CaptchaImageProvider : public QQuickImageProvider
{
public:
    // `picture` gives the current picture (null while there is none).
    explicit CaptchaImageProvider(std::function<QImage()> picture);

    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;

private:
    std::function<QImage()> m_picture;
};
