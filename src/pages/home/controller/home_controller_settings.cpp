// What the settings page asks of the controller: the port range, the
// country limit, the line freeze time, the default billing mode and launch
// at login.
#include "pages/home/controller/home_controller.h"

#include "common/config.h"
#include "lang/translation_mgr.h"
#include "utils/feedback_overlay.h"
#include "utils/launch_at_login.h"
#include "store/local_storage.h"

namespace {
void announceSaved() { FeedbackOverlay::instance().showSuccess(TranslationMgr::instance().text("savesuccess")); }
} // namespace

// Applies a changed port range in a fixed order: the port table first, then the links that must
// lie in the range, and last the core if it is running. Without a table from the settings nothing
// is changed here.
QCoro::Task<> HomePageController::applyPortRangeTask()
{
    std::optional<QList<PortForwardModel>> table = settingViewModel()->portUpdateUsed();
    if (!table)
        co_return;
    portForwardList()->reset(*table);
    followCore();
    co_await m_core.updateWhenRunning();
}

void HomePageController::saveLimitCountry() { settingViewModel()->limitCountryUsed(searchViewModel()); }

void HomePageController::saveFreezeTime()
{
    config::saveFreezeTime(settingViewModel()->freezeTimeController());
    announceSaved();
}

void HomePageController::switchDefaultBillingMenu()
{
    // The new state is worked out before the popups are closed; read afterwards, a flag cleared by
    // that call would make a closing press open the menu again.
    const bool open = !showDefaultBillingMenu();
    closeAllPopupView();
    setShowDefaultBillingMenu(open);
}

void HomePageController::saveDefaultBillingMode()
{
    local_storage::LocaAddDefualDM(defaultBillingMode());
    announceSaved();
}

void HomePageController::switchLaunchAtLogin()
{
    LaunchAtLogin &facility = LaunchAtLogin::shared();
    if (facility.isEnabled())
        facility.disable();
    else
        facility.enable();
    // The state is asked for again instead of being assumed, so the switch shows what really holds
    // even if enabling or disabling failed.
    settingViewModel()->setLaunchEnabled(facility.isEnabled());
    settingViewModel()->setLaunchHover(false);
}
