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

// The switchable popups, in the order their flags are written.
enum class Popup {
    None,
    CountryList,
    StateList,
    CityList,
    IspList,
    PostalList,
    PersonalCenter,
    BalanceKindMenu,
    LanguageMenu,
    LineCountMenu,
    LocalAddressMenu,
    AutoRefreshMenu,
    DefaultBillingMenu,
};

// Writes every flag of the switch table: `open` becomes true, every other
// false.  None closes them all.
void showOnly(HomePageController &c, Popup open)
{
    HomeSearchViewModel &search = *c.searchViewModel();
    search.setShowCountryList(open == Popup::CountryList);
    search.setShowStateList(open == Popup::StateList);
    search.setShowCityList(open == Popup::CityList);
    search.setShowIspList(open == Popup::IspList);
    search.setShowPostalList(open == Popup::PostalList);
    c.setShowPersonalCenter(open == Popup::PersonalCenter);
    c.setShowBalanceKindMenu(open == Popup::BalanceKindMenu);
    c.setShowLanguageMenu(open == Popup::LanguageMenu);
    c.setShowLineCountMenu(open == Popup::LineCountMenu);
    c.setShowLocalAddressMenu(open == Popup::LocalAddressMenu);
    c.setShowAutoRefreshMenu(open == Popup::AutoRefreshMenu);
    c.setShowDefaultBillingMenu(open == Popup::DefaultBillingMenu);
}

constexpr auto kLoopbackAddress = "127.0.0.1";

// Dialog views and their sizes.
struct DialogView
{
    const char *name;
    int width;
    int height;
};
constexpr DialogView kLoginView{HomePageController::kLoginDialog, 300, 420};
constexpr DialogView kRegisterView{HomePageController::kRegisterDialog, 300, 420};
constexpr DialogView kFeedbackView{"HomeNewfeedbackView", 340, 479};
constexpr DialogView kCdkView{HomePageController::kCdkDialog, 270, 170};

constexpr DialogView kDialogViews[]{kLoginView, kRegisterView, kFeedbackView, kCdkView};

void openDialog(const DialogView &view)
{
    DialogStack::instance().open(QString::fromLatin1(view.name), view.width, view.height);
}

} // namespace

void HomePageController::showCountrySearchView() { showOnly(*this, Popup::CountryList); }
void HomePageController::showStateSearchView() { showOnly(*this, Popup::StateList); }
void HomePageController::showCitySearchView() { showOnly(*this, Popup::CityList); }
void HomePageController::showIspSearchView() { showOnly(*this, Popup::IspList); }
void HomePageController::showPostalSearchView() { showOnly(*this, Popup::PostalList); }
void HomePageController::showPersonalCenterView() { showOnly(*this, Popup::PersonalCenter); }
void HomePageController::showChangIpView() { showOnly(*this, Popup::BalanceKindMenu); }
void HomePageController::showChangNumSel() { showOnly(*this, Popup::LineCountMenu); }
void HomePageController::showLocaLAN() { showOnly(*this, Popup::LocalAddressMenu); }
void HomePageController::showAutoRef() { showOnly(*this, Popup::AutoRefreshMenu); }
void HomePageController::closeAllPopupView() { showOnly(*this, Popup::None); }

void HomePageController::clickLeftButton(int item, bool isDark)
{
    if (item == LeftNavigationViewModel::Rotating)
        QEVProxyTypeSwitchUtil::qevProxyTypeClick(this, ispTab());
    if (isDark)
        leftNavigationViewModel()->DarkleftNavigationClick(item);
    else
        leftNavigationViewModel()->leftNavigationClick(item);
    closeAllPopupView();
}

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

void HomePageController::showLoginPage()
{
    if (!DialogStack::instance().isOpen(QString::fromLatin1(kLoginView.name)))
        openDialog(kLoginView);
}

QStringList HomePageController::dialogViewNames()
{
    QStringList names;
    for (const DialogView &view : kDialogViews)
        names << QString::fromLatin1(view.name);
    return names;
}

void HomePageController::showRegisterPage() { openDialog(kRegisterView); }

void HomePageController::showNewFeedbackviewAlert() { openDialog(kFeedbackView); }

void HomePageController::showCdkViewAlert()
{
    setCdkController(QString());
    openDialog(kCdkView);
}

void HomePageController::loginToRegister()
{
    DialogStack::instance().closeNamed(QLatin1String(kLoginDialog));
    showRegisterPage();
}

void HomePageController::registerToLogin()
{
    DialogStack::instance().closeNamed(QLatin1String(kRegisterDialog));
    showLoginPage();
}

void HomePageController::jumpBrowser(const QString &url)
{
    if (url.isEmpty())
        return;
    // Links come from the service (adverts, partners, the pay desk): only
    // web pages are handed to the system, never files or other schemes.
    const QUrl link(url, QUrl::StrictMode);
    const QString scheme = link.scheme().toLower();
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

QString HomePageController::webSiteHost() const { return QUrl(Macro::webSiteBase()).host(); }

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
    MaingetLineListRequest(proxyListFilter(), true);
}

void HomePageController::chooseLocalAddress(const QString &address)
{
    setShowLocalAddressMenu(false);
    setLocalAddress(address);
}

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
    if (index < 0 || index >= languages.count())
        return;
    const SettingLanguageModel language = languages.at(index);
    settingViewModel()->selectLanguage(language);
    setLanguageCode(language.languageCode);
    // The core's requests go in the client's language too.
    updateCoreWhenRunning();
}

void HomePageController::chooseBalanceKind(bool ipBilling)
{
    m_balances.chooseKind(ipBilling);
    setShowBalanceKindMenu(false);
    ispBottomViewModel()->refreshTodayList(this);
}

void HomePageController::copyAccountEmail()
{
    const LoginModel login = loginModel();
    if (login.info)
        ViewHelpers::copyWithToast(login.info->email);
}

void HomePageController::setHover(int holder, bool hovered)
{
    HomeSearchViewModel &search = *searchViewModel();
    switch (static_cast<Hover::Holder>(holder)) {
    case Hover::None: break;
    case Hover::ThemeButton: setThemeButtonHover(hovered); break;
    case Hover::MessageButton: setMessageButtonHover(hovered); break;
    case Hover::PopupClose: setPopupCloseHover(hovered); break;
    case Hover::IpBalanceRow: setIpBalanceRowHover(hovered); break;
    case Hover::TrafficBalanceRow: setTrafficBalanceRowHover(hovered); break;
    case Hover::CountryCodeButton: setCountryCodeButtonHover(hovered); break;
    case Hover::CheckButton: setCheckButtonHover(hovered); break;
    case Hover::DocumentationItem: setDocumentationItemHover(hovered); break;
    case Hover::VideoTutorialItem: setVideoTutorialItemHover(hovered); break;
    case Hover::FeedbackItem: setFeedbackItemHover(hovered); break;
    case Hover::LogOutItem: setLogOutItemHover(hovered); break;
    case Hover::RedeemItem: setRedeemItemHover(hovered); break;
    case Hover::ReferralItem: setReferralItemHover(hovered); break;
    case Hover::PartnerItem: setPartnerItemHover(hovered); break;
    case Hover::LanguageItem: setLanguageItemHover(hovered); break;
    case Hover::CountryArrow: search.setCountryArrowHover(hovered); break;
    case Hover::StateArrow: search.setStateArrowHover(hovered); break;
    case Hover::CityArrow: search.setCityArrowHover(hovered); break;
    case Hover::IspArrow: search.setIspArrowHover(hovered); break;
    case Hover::Launch: settingViewModel()->setLaunchHover(hovered); break;
    }
}

namespace {

// Closes the topmost of the panels under the menus (the port-check tip down
// to the port-forward list); false when none is open.
bool closeTopPanel(HomePageController &c)
{
    using Shown = bool (HomePageController::*)() const;
    using Show = void (HomePageController::*)(const bool &);
    // Top first, as the home page stacks them.
    static constexpr std::pair<Shown, Show> panels[] = {
        {&HomePageController::showTip, &HomePageController::setShowTip},
        {&HomePageController::showBatchForwardTip, &HomePageController::setShowBatchForwardTip},
        {&HomePageController::showNote, &HomePageController::setShowNote},
        {&HomePageController::showPortCheckSuccess, &HomePageController::setShowPortCheckSuccess},
        {&HomePageController::showMessages, &HomePageController::setShowMessages},
        {&HomePageController::showInvalidList, &HomePageController::setShowInvalidList},
        {&HomePageController::showPortForwardList, &HomePageController::setShowPortForwardList},
    };
    for (const auto &[shown, show] : panels) {
        if ((c.*shown)()) {
            (c.*show)(false);
            return true;
        }
    }
    return false;
}

} // namespace

bool HomePageController::closeTopLayer()
{
    DialogStack &dialogs = DialogStack::instance();
    if (!dialogs.topName().isEmpty()) {
        // A dialog that only its own controls close keeps Escape.
        if (dialogs.topDismissible())
            dialogs.closeTop();
        return true;
    }
    // Top first, as the home page stacks them.
    if (showBalanceKindMenu()) {
        setShowBalanceKindMenu(false);
    } else if (showActivePopup()) {
        setShowActivePopup(false);
    } else if (showUpdate()) {
        // A forced update stays, without a word.
        if (!isForcedUpdate())
            setShowUpdate(false);
    } else if (showLanguageMenu()) {
        setShowLanguageMenu(false);
    } else if (showDefaultBillingMenu() || showAutoRefreshMenu() || showLocalAddressMenu() || showLineCountMenu()
               || showPersonalCenter()) {
        // At most one of these is open besides the language menu.
        closeAllPopupView();
    } else if (closeTopPanel(*this)) {
        // Under the menus lie the panels.
    } else {
        const HomeSearchViewModel &search = *searchViewModel();
        if (!(search.showCountryList() || search.showStateList() || search.showCityList() || search.showIspList()
              || search.showPostalList()))
            return false;
        closeAllPopupView();
    }
    return true;
}

QString HomePageController::thousandthsText(qint64 amount) const
{
    QString text = QString::number(double(amount) / 1000.0, 'f', QLocale::FloatingPointShortest);
    if (!text.contains(u'.'))
        text += QStringLiteral(".0");
    return text;
}
