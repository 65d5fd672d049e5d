#include "pages/home/viewModel/home_login_viewModel.h"

#include "common/config.h"
#include "http/request_repository.h"
#include "lang/translation_mgr.h"
#include "pages/home/controller/home_controller.h"
#include "utils/feedback_overlay.h"

#include <QPointer>

namespace {
QString jsonText(const nlohmann::ordered_json &payload, const char *key)
{
    if (!payload.is_object())
        return {};
    const auto it = payload.find(key);
    return it != payload.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}
} // namespace

void LoginViewModel::getPicCode()
{
    QPointer<LoginViewModel> self(this);
    Inject::find<RequestRepository>()->GetPicCode([self](const nlohmann::ordered_json &payload) {
        if (!self)
            return;
        const QString img = jsonText(payload, "img");
        self->setCaptchaImage(img.mid(img.lastIndexOf(u',') + 1));
        self->setCaptchaId(jsonText(payload, "captchaId"));
    });
}

void LoginViewModel::registerUser(HomePageController *controller, std::function<void()> onSuccess)
{
    const char *missing = registerEmailController().isEmpty()      ? "Please enter email address"
                          : registerPasswordController().isEmpty() ? "Please enter password"
                          : captchaController().isEmpty()          ? "Please enter confirmPassword"
                                                                   : nullptr;
    if (missing) {
        FeedbackOverlay::instance().showInfo(TranslationMgr::instance().text(missing));
        return;
    }
    QPointer<HomePageController> target(controller);
    Inject::find<RequestRepository>()->userRegister(
        registerEmailController(), registerPasswordController(), captchaController(), captchaId(),
        [target, onSuccess = std::move(onSuccess)](const LoginModel &login) {
            config::saveLoginModel(login);
            config::saveIsLogin(true);
            if (!target)
                return;
            target->setLoginModel(login);
            target->setIsLogin(true);
            if (onSuccess)
                onSuccess();
            // The account's data, then the proxy core.
            target->updateUserData();
            if (!target->proxyStarted)
                target->startProxy();
        });
}

void LoginViewModel::registerUser(HomePageController *controller, const QJSValue &onSuccess)
{
    registerUser(controller, [onSuccess] {
        if (onSuccess.isCallable())
            onSuccess.call();
    });
}
