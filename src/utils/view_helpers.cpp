/*
 * Gives the views static functions for showing and copying texts, mostly by passing the call
 * straight on; the plain-text, web address and clipboard helpers combine a few steps of their own.
 */
#include "utils/view_helpers.h"

#include "common/config.h"
#include "lang/translation_mgr.h"
#include "utils/country_names.h"
#include "utils/feedback_overlay.h"
#include "utils/flag_image_provider.h"
#include "utils/public_methods.h"
#include "utils/safe_html.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTextDocumentFragment>

QString ViewHelpers::countryFlag(const QString &code) { return public_methods::GetCountryFlagWithStirng(code); }

qreal ViewHelpers::flagAdvance(const QString &code, int pixelSize)
{
    return FlagImageProvider::flag(code, pixelSize).advance;
}

QString ViewHelpers::countryName(const QString &code) { return country_names::englishName(code); }

QString ViewHelpers::breakWord(const QString &text) { return public_methods::breakWord(text); }

QString ViewHelpers::maskedIp(const QString &ip) { return public_methods::maskIp(ip); }

bool ViewHelpers::isExpired(qint64 expiry) { return public_methods::proxyIsExpired(expiry); }

QString ViewHelpers::expiryText(qint64 expiry) { return public_methods::expiryText(expiry); }

qint64 ViewHelpers::daysRemaining(qint64 expiry) { return public_methods::daysRemaining(expiry); }

QString ViewHelpers::extractTime(const QString &bindTime) { return public_methods::extractTimeText(bindTime); }

bool ViewHelpers::storedIsLogin() { return config::getIsLogin(); }

void ViewHelpers::copyWithToast(const QString &text)
{
    QGuiApplication::clipboard()->setText(text);
    FeedbackOverlay::instance().showSuccess(TranslationMgr::instance().text("Copy success!"));
}

QString ViewHelpers::safeHtml(const QString &html) { return SafeHtml::clean(html); }

QString ViewHelpers::safeHtmlText(const QString &html)
{
    // Cleaning comes before the conversion, so the text is drawn from the same cleaned body that
    // safeHtml returns; trimming then removes the blank space at both ends.
    return QTextDocumentFragment::fromHtml(SafeHtml::clean(html)).toPlainText().trimmed();
}

QString ViewHelpers::webAddress(const QString &address)
{
    // The address is tested as given and trimmed only once it has passed, so a view gets either an
    // address without outer spaces or an empty string.
    return SafeHtml::isWebAddress(address) ? address.trimmed() : QString();
}
