#pragma once

#include "common/holder.h"

#include <QImage>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <functional>

class HomePageController;
Q_MOC_INCLUDE("pages/home/controller/home_controller.h")

// The registration dialog's form and captcha; a registration signs the new
// account in at once.
class LoginViewModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("created by HomePageController")

    // The id of the last captcha, sent back with the registration.
    QEV_HOLDER(QString, captchaId, setCaptchaId, QString())
    // The last captcha picture as base64 text.
    QEV_HOLDER(QString, captchaImage, setCaptchaImage, QString())
    QEV_HOLDER(QString, registerEmailController, setRegisterEmailController, QString())
    QEV_HOLDER(QString, registerPasswordController, setRegisterPasswordController, QString())
    QEV_HOLDER(QString, captchaController, setCaptchaController, QString())
    // The address of the decoded captcha picture for the view, empty while
    // there is none or it could not be decoded.
    QEV_READONLY_HOLDER(QString, captchaSource, setCaptchaSource, QString())
    // A registration is under way: "Sign up" is disabled.
    QEV_READONLY_HOLDER(bool, registerPending, setRegisterPending, false)

public:
    using QObject::QObject;

    // Fetches a new captcha: the picture is the part of the reply's img
    // after its last comma (all of it without a comma).
    Q_INVOKABLE void getPicCode();
    // The dialog's opening: a fresh captcha and three empty fields.
    Q_INVOKABLE void resetForm();

    // The captcha picture of captchaSource (null while there is none).
    QImage captchaPicture() const { return m_captchaPicture; }
    // A captcha's base64 text as a picture; null when it is not base64 or
    // not a picture.
    static QImage decodeCaptcha(const QString &base64);
    // The image provider that serves captchaPicture.
    static constexpr auto kCaptchaProvider = "captcha";

    // Registers with the three fields; the first empty one gives its info
    // toast and nothing is sent, and nothing is sent while a registration is
    // under way.  On success the new account is signed in as after a
    // password login (`onSuccess` closes the dialog); a refused or failed
    // registration empties the code field and fetches a new captcha.
    // (The operation is "register" in the service's terms; that word is
    // reserved in C++.)
    void registerUser(HomePageController *controller, std::function<void()> onSuccess);
    // The dialog's "Sign up": registers for the controller that owns this
    // form; success closes the registration dialog when it is still open.
    Q_INVOKABLE void registerFromDialog();

private:
    // Takes a captcha's base64 text: captchaImage, the picture and its
    // address.
    void showCaptcha(const QString &base64);

    QImage m_captchaPicture;
    quint64 m_captchaSerial = 0;
};
