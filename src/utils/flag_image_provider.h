#pragma once

#include <QImage>
#include <QQuickImageProvider>

// Serves country flags to QML under "image://flag/<pixel size>/<code>"
// ("image://flag/14/US"): the flag emoji of the code's letters drawn in the
// application font at that pixel size, on a transparent picture the size of
// the line a Text of that font would give it.  A requested height (the
// Image's sourceSize, which Qt Quick multiplies by the screen's pixel ratio)
// of N times the pixel size draws the flag N times as fine, for a screen of
// that ratio.  Each flag is drawn once and kept for the process, so a list
// of a thousand rows decodes the emoji font's picture of a flag once rather
// than every time a row lays out or draws its flag.
class FlagImageProvider : public QQuickImageProvider
{
public:
    // The scheme's host, as in "image://flag/...".
    static constexpr const char *kName = "flag";
    // Larger sizes get no picture.
    static constexpr int kLargestPixelSize = 256;

    // One drawn flag: the picture and the advance of its text (what a Text
    // puts before the next text on its line), which is not a whole number.
    struct Flag
    {
        QImage picture;
        qreal advance = 0;
    };

    FlagImageProvider();

    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;

    // The flag of `code` at `pixelSize`, drawn on first use for a screen of
    // `pixelRatio` device pixels a pixel; a null picture for a code without
    // a letter or a size that is not positive or above kLargestPixelSize.
    // Only two-letter codes are kept; others are drawn on every call.
    static Flag flag(const QString &code, int pixelSize, qreal pixelRatio = 1);
};
