#pragma once

#include "common/holder.h"

#include <QJSValue>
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

public:
    using QObject::QObject;

    // Fetches a new captcha: the picture is the part of the reply's img
    // after its last comma (all of it without a comma).
    Q_INVOKABLE void getPicCode();

    // Registers with the three fields; the first empty one gives its info
    // toast and nothing is sent.  On success the account is stored and
    // signed in, `onSuccess` runs (it closes the dialog), the account's data
    // is reloaded and the proxy core is started unless it already runs.
    // (The operation is "register" in the service's terms; that word is
    // reserved in C++.)
    void registerUser(HomePageController *controller, std::function<void()> onSuccess);
    // The dialog's form: `onSuccess` is a function without arguments.
    Q_INVOKABLE void registerUser(HomePageController *controller, const QJSValue &onSuccess);
};
