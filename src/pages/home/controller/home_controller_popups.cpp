// The popup switches, the left-column and list-type navigation, the modal
// dialog openers, the links the window opens and the entries of the home
// page's selection menus.
#include "pages/home/controller/home_controller.h"

#include "common/config.h"
#include "common/macro.h"
#include "pages/home/viewModel/qevProxy_type_switch_util.h"
#include "utils/dialog_stack.h"
#include "utils/logger_utils.h"
#include "utils/view_helpers.h"

#include <QDesktopServices>
#include <QLocale>
#include <QUrl>

#include <utility>

namespace {

constexpr auto kLoopbackAddress = "127.0.0.1";

void openDialog(const dialogs::View &view)
{
    DialogStack::instance().open(QString::fromLatin1(view.name), view.width, view.height);
}

} // namespace

// All these switches go through showOnly with a single popup, so opening one is also the way to
// leave another; closeAllPopupView uses the same path with None.
void HomePageController::showCountrySearchView() { m_popups.showOnly(PopupState::Popup::CountryList); }
void HomePageController::showStateSearchView() { m_popups.showOnly(PopupState::Popup::StateList); }
void HomePageController::showCitySearchView() { m_popups.showOnly(PopupState::Popup::CityList); }
void HomePageController::showIspSearchView() { m_popups.showOnly(PopupState::Popup::IspList); }
void HomePageController::showPostalSearchView() { m_popups.showOnly(PopupState::Popup::PostalList); }
void HomePageController::showPersonalCenterView() { m_popups.showOnly(PopupState::Popup::PersonalCenter); }
void HomePageController::showChangIpView() { m_popups.showOnly(PopupState::Popup::BalanceKindMenu); }
void HomePageController::showChangNumSel() { m_popups.showOnly(PopupState::Popup::LineCountMenu); }
void HomePageController::showLocaLAN() { m_popups.showOnly(PopupState::Popup::LocalAddressMenu); }
void HomePageController::showAutoRef() { m_popups.showOnly(PopupState::Popup::AutoRefreshMenu); }
void HomePageController::closeAllPopupView() { m_popups.showOnly(PopupState::Popup::None); }

void HomePageController::clickLeftButton(int item, bool isDark)
{
    // Returning to this entry runs the type switch again for the tab chosen last, which
    // ispProxyTopNavigationClick stored in ispTab.
    if (item == LeftNavigationViewModel::Rotating)
        QEVProxyTypeSwitchUtil::qevProxyTypeClick(this, ispTab());
    if (isDark)
        leftNavigationViewModel()->DarkleftNavigationClick(item);
    else
        leftNavigationViewModel()->leftNavigationClick(item);
    closeAllPopupView();
}

// Switches the proxy type and brings every flag that depends on the tab into line. Type 2 is the
// today tab, type 3 the favourites, and type 5 is the one without the bottom bar.
void HomePageController::ispProxyTopNavigationClick(int type, bool isDark)
{
    QEVProxyTypeSwitchUtil::qevProxyTypeClick(this, type);
    setIspTab(type);
    setIsFavoriteTab(type == 3);
    setIsTodayTab(type == 2);
    setShowIspBottomBar(type != 5);
    if (isDark)
        ispTopNavigationViewModel()->DarkispProxyTopNavigationClick(type);
    else
        ispTopNavigationViewModel()->ispProxyTopNavigationClick(type);
    closeAllPopupView();
}

void HomePageController::apiProxyTopNavigationClick()
{
    apiTopNavigationViewModel()->apiProxyTopNavigationClick();
}

// When signed out, the login page opens in place of the list, and the list does not open by itself
// afterwards.
void HomePageController::openInvalidList()
{
    if (config::getIsLogin())
        setShowInvalidList(true);
    else
        showLoginPage();
}

void HomePageController::openPortForwardList()
{
    if (config::getIsLogin())
        setShowPortForwardList(true);
    else
        showLoginPage();
}

// Several signed-out calls can ask for the login page close together, such as the two balance
// fetches, so it is opened only if it is not already on the stack.
void HomePageController::showLoginPage()
{
    if (!DialogStack::instance().isOpen(QString::fromLatin1(dialogs::kLoginView.name)))
        openDialog(dialogs::kLoginView);
}

void HomePageController::showRegisterPage() { openDialog(dialogs::kRegisterView); }

void HomePageController::showNewFeedbackviewAlert() { openDialog(dialogs::kFeedbackView); }

void HomePageController::showCdkViewAlert()
{
    // Cleared first, so the dialog does not open with the text left from its last use.
    setCdkController(QString());
    openDialog(dialogs::kCdkView);
}

// The login dialog is closed before the register dialog opens, so the two do not pile up.
// registerToLogin does the same in the other direction.
void HomePageController::loginToRegister()
{
    DialogStack::instance().closeNamed(QLatin1String(dialogs::kLogin));
    showRegisterPage();
}

void HomePageController::registerToLogin()
{
    DialogStack::instance().closeNamed(QLatin1String(dialogs::kRegister));
    showLoginPage();
}

void HomePageController::jumpBrowser(const QString &url)
{
    if (url.isEmpty())
        return;
    // Links come from the service (adverts, partners, the pay desk): only
    // web pages are handed to the system, never files or other schemes.
    const QUrl link(url, QUrl::StrictMode);
    // Lower-cased so the comparison below accepts a scheme in any letter case.
    const QString scheme = link.scheme().toLower();
    // A bare host name without a scheme is refused as well: it parses as a relative path and has
    // no host.
    if (!link.isValid() || link.host().isEmpty()
        || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        Logger::write(QStringLiteral("jumpBrowser: not an http or https link, not opened"), true);
        return;
    }
    QDesktopServices::openUrl(link);
}

QString HomePageController::webSiteLink() const { return Macro::webSiteBase(); }

QString HomePageController::countryCodeLink() const { return Macro::webSiteBase() + QStringLiteral("/locations"); }

QString HomePageController::referralLink() const
{
    return Macro::webSiteBase() + QStringLiteral("/center.html?type=Referral");
}

QString HomePageController::privacyPolicyLink() const
{
    return Macro::webSiteBase() + QStringLiteral("/privacy_policy.html");
}

QString HomePageController::documentationLink() const { return Macro::documentationSite(); }

QString HomePageController::videoTutorialLink() const { return Macro::videoTutorials(); }

// Only the host part, without the scheme or a path.
QString HomePageController::webSiteHost() const { return QUrl(Macro::webSiteBase()).host(); }

// Offers the address found at startup first, then the loopback address.
QStringList HomePageController::localAddressChoices() const
{
    return {startupLocalAddress, QString::fromLatin1(kLoopbackAddress)};
}

void HomePageController::chooseLineCount(const QString &count)
{
    setShowLineCountMenu(false);
    setLineCountText(count);
    // Stored before the reload, which reads the count it fetches.
    config::saveEXNum(count.toInt());
    m_loads.MaingetLineListRequest(proxyListFilter(), true);
}

void HomePageController::chooseLocalAddress(const QString &address)
{
    setShowLocalAddressMenu(false);
    setLocalAddress(address);
}

// Changes only the interval: the current model is copied, so its other settings survive, and the
// result goes both to the controller and to the stored configuration. Text that is not a number
// gives 0 minutes.
void HomePageController::chooseAutoRefreshMinutes(const QString &minutes)
{
    setShowAutoRefreshMenu(false);
    setAutoRefreshMinutesText(minutes);
    AutoRefreshModel model = autoRefreshModel();
    model.refreshTime = minutes.toInt();
    setAutoRefreshModel(model);
    config::saveAutoRefreshModel(model);
}

void HomePageController::chooseDefaultBilling(int mode)
{
    setShowDefaultBillingMenu(false);
    m_balances.chooseDefault(mode);
}

void HomePageController::chooseLanguage(int index)
{
    const GadgetListModel<SettingLanguageModel> &languages = *settingViewModel()->languageList();
    // An index outside the list changes nothing, neither the language nor the core.
    if (index < 0 || index >= languages.count())
        return;
    const SettingLanguageModel language = languages.at(index);
    settingViewModel()->selectLanguage(language);
    setLanguageCode(language.languageCode);
    // The core's requests go in the client's language too.
    m_core.updateWhenRunning();
}

void HomePageController::chooseBalanceKind(bool ipBilling)
{
    // The kind is switched before the today list is refreshed, because merging that list keeps
    // only the stored lines of the billing in use.
    m_balances.chooseKind(ipBilling);
    setShowBalanceKindMenu(false);
    ispBottomViewModel()->refreshTodayList(this);
}

void HomePageController::copyAccountEmail()
{
    const LoginModel login = loginModel();
    // Without account details nothing is copied and no toast appears.
    if (login.info)
        ViewHelpers::copyWithToast(login.info->email);
}

// Closes one layer per call, dialogs before popups, and tells the caller whether the key was used
// up.
bool HomePageController::closeTopLayer()
{
    DialogStack &dialogs = DialogStack::instance();
    if (!dialogs.topName().isEmpty()) {
        // A dialog that only its own controls close keeps Escape.
        if (dialogs.topDismissible())
            dialogs.closeTop();
        // Also returned when the dialog refused to close, so that the key does not go on to close
        // a popup beneath it.
        return true;
    }
    return m_popups.closeTopLayer();
}

// Writes an amount held in thousandths as a decimal with no padding zeros: 1500 gives "1.5" and
// 1234 gives "1.234".
QString HomePageController::thousandthsText(qint64 amount) const
{
    QString text = QString::number(double(amount) / 1000.0, 'f', QLocale::FloatingPointShortest);
    // A whole amount comes out without a point, so 2000 gives "2" and is completed to "2.0".
    if (!text.contains(u'.'))
        text += QStringLiteral(".0");
    return text;
}
