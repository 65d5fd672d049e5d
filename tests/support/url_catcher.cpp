/*
 * Routes QDesktopServices::openUrl() calls for the listed schemes to the object's open() slot from
 * construction to destruction.
 */
#include "url_catcher.h"

#include <QDesktopServices>

namespace qev::test {

const QStringList &UrlCatcher::schemes()
{
    static const QStringList all{QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("file"),
                                 QStringLiteral("ftp"),  QStringLiteral("smb"),   QStringLiteral("mailto")};
    return all;
}

UrlCatcher::UrlCatcher()
{
    for (const QString &scheme : schemes())
        QDesktopServices::setUrlHandler(scheme, this, "open");
}

UrlCatcher::~UrlCatcher()
{
    // Walks the same list as the constructor, so no handler outlives its object.
    for (const QString &scheme : schemes())
        QDesktopServices::unsetUrlHandler(scheme);
}

} // namespace qev::test
