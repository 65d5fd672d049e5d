/*
 * Runs the registration form, from fetching a captcha to signing in the new account. getPicCode
 * stores the captcha's id and passes its base64 text on to be decoded and given an address for the
 * view. registerUser sends that id along with the typed code, so a captcha must have been fetched
 * before it. A registration that is not accepted leads back to getPicCode. Replies can arrive
 * after the form or the controller is gone, so the callbacks reach both through QPointers.
 */
#include "pages/home/viewModel/home_login_viewModel.h"

#include "http/request_repository.h"
#include "lang/translation_mgr.h"
#include "pages/home/controller/home_controller.h"
#include "utils/dialog_stack.h"
#include "utils/feedback_overlay.h"

#include <QPointer>

#include <memory>

namespace {
// A payload that is no object, a missing key and a value that is no string all give an empty text;
// get would throw on a value of another type.
QString jsonText(const nlohmann::ordered_json &payload, const char *key)
{
    if (!payload.is_object())
        return {};
    const auto it = payload.find(key);
    return it != payload.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}
} // namespace

QImage LoginViewModel::decodeCaptcha(const QString &base64)
{
    if (base64.isEmpty())
        return {};
    // With the abort option one character outside the base64 alphabet fails the whole text; the
    // default option would skip it and decode the rest.
    const QByteArray::FromBase64Result bytes =
        QByteArray::fromBase64Encoding(base64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!bytes)
        return {};
    return QImage::fromData(*bytes);
}

void LoginViewModel::showCaptcha(const QString &base64)
{
    setCaptchaImage(base64);
    // The picture is decoded before the view is told, so the last one stays
    // on screen until the new one is ready; a broken one leaves the box empty.
    m_captchaPicture = decodeCaptcha(base64);
    setCaptchaSource(m_captchaPicture.isNull()
                         ? QString()
                         : QStringLiteral("image://%1/%2").arg(QLatin1String(kCaptchaProvider)).arg(++m_captchaSerial));
}

void LoginViewModel::getPicCode()
{
    QPointer<LoginViewModel> self(this);
    Inject::find<RequestRepository>()->GetPicCode([self](const nlohmann::ordered_json &payload) {
        if (!self)
            return;
        const QString img = jsonText(payload, "img");
        self->setCaptchaId(jsonText(payload, "captchaId"));
        // "data:image/png;base64,AAAA" is cut to "AAAA"; without a comma lastIndexOf gives -1, so
        // mid(0) keeps the whole text.
        self->showCaptcha(img.mid(img.lastIndexOf(u',') + 1));
    });
}

void LoginViewModel::resetForm()
{
    getPicCode();
    setRegisterEmailController(QString());
    setRegisterPasswordController(QString());
    setCaptchaController(QString());
}

void LoginViewModel::registerUser(HomePageController *controller, std::function<void()> onSuccess)
{
    // One registration at a time: a double click sends the form once.
    if (registerPending())
        return;
    const char *missing = registerEmailController().isEmpty()      ? "Please enter email address"
                          : registerPasswordController().isEmpty() ? "Please enter password"
                          : captchaController().isEmpty()          ? "Please enter confirmPassword"
                                                                   : nullptr;
    if (missing) {
        FeedbackOverlay::instance().showInfo(TranslationMgr::instance().text(missing));
        return;
    }
    setRegisterPending(true);
    QPointer<LoginViewModel> self(this);
    QPointer<HomePageController> target(controller);
    // The success callback sets this flag and the continuation reads it. Both can run after this
    // function has returned, so they share ownership of it instead of referring to a local
    // variable.
    auto accepted = std::make_shared<bool>(false);
    Inject::find<RequestRepository>()
        ->userRegister(registerEmailController(), registerPasswordController(), captchaController(), captchaId(),
                       [target, accepted, onSuccess = std::move(onSuccess)](const LoginModel &login) {
                           *accepted = true;
                           // Signed in as after a password login.
                           if (target)
                               target->signInRegistered(login, onSuccess);
                       })
        .then([self, accepted] {
            if (!self)
                return;
            self->setRegisterPending(false);
            // A captcha is good for one try: a refused registration asks
            // for a new one.
            if (!*accepted) {
                self->setCaptchaController(QString());
                self->getPicCode();
            }
        });
}

void LoginViewModel::registerFromDialog()
{
    // The form's parent must be the controller: with another parent the cast gives null, and an
    // accepted registration would neither sign in nor close the dialog.
    registerUser(qobject_cast<HomePageController *>(parent()),
                 [] { DialogStack::instance().closeNamed(QLatin1String(dialogs::kRegister)); });
}
