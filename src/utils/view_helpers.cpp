#include "utils/view_helpers.h"

#include "common/config.h"
#include "lang/translation_mgr.h"
#include "utils/country_names.h"
#include "utils/feedback_overlay.h"
#include "utils/public_methods.h"

#include <QClipboard>
#include <QGuiApplication>

QString ViewHelpers::countryFlag(const QString &code) { return public_methods::GetCountryFlagWithStirng(code); }

QString ViewHelpers::countryName(const QString &code) { return country_names::englishName(code); }

QString ViewHelpers::breakWord(const QString &text) { return public_methods::breakWord(text); }

QString ViewHelpers::maskedIp(const QString &ip) { return public_methods::maskIp(ip); }

bool ViewHelpers::isExpired(qint64 expiry) { return public_methods::proxyIsExpired(expiry); }

QString ViewHelpers::expiryText(qint64 expiry) { return public_methods::expiryText(expiry); }

qint64 ViewHelpers::daysRemaining(qint64 expiry) { return public_methods::daysRemaining(expiry); }

bool ViewHelpers::storedIsLogin() { return config::getIsLogin(); }

void ViewHelpers::copyWithToast(const QString &text)
{
    QGuiApplication::clipboard()->setText(text);
    FeedbackOverlay::instance().showSuccess(TranslationMgr::instance().text("Copy success!"));
}
