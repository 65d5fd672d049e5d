#include "my_app.h"

#include "common/config.h"
#include "initial_binding.h"
#include "lang/translation_mgr.h"
#include "pages/home/controller/home_controller.h"
#include "pages/home/viewModel/captcha_image_provider.h"
#include "utils/dialog_stack.h"
#include "utils/flag_image_provider.h"
#include "utils/logger_utils.h"
#include "widget/text_field_accessible.h"

#include <QCoreApplication>

#include <vector>

namespace {
std::vector<std::function<void()>> &shutdownHooks()
{
    static std::vector<std::function<void()>> hooks;
    return hooks;
}
} // namespace

MyApp::Locale MyApp::startLocale()
{
    if (const std::optional<SettingLanguageModel> language = config::getLanguageModel())
        return {language->languageCode, language->countryCode};
    return {QStringLiteral("en"), {}};
}

MyApp::MyApp(Locale startLocale, QObject *parent)
    : QObject(parent), m_startLocale(std::move(startLocale)),
      m_engine(std::make_unique<QQmlApplicationEngine>())
{
    // The kit's text fields show the bus what they show the screen.
    static const bool accessibleFields = (TextFieldAccessible::install(), true);
    Q_UNUSED(accessibleFields);
    m_engine->setNetworkAccessManagerFactory(&m_pictures);
    connect(qApp, &QCoreApplication::aboutToQuit, this, &MyApp::runShutdownHooks);
}

MyApp::~MyApp() = default;

void MyApp::initConfig() {}

bool MyApp::build()
{
    initConfig();
    InitialBinding::dependencies();
    TranslationMgr &translations = TranslationMgr::instance();
    translations.attach(m_engine.get());
    translations.setLocale(m_startLocale.languageCode, m_startLocale.countryCode);
    // The registration dialog's captcha picture.
    m_engine->addImageProvider(QLatin1String(LoginViewModel::kCaptchaProvider), new CaptchaImageProvider([] {
        return Inject::find<HomePageController>()->loginViewModel()->captchaPicture();
    }));
    // The line lists' flags, each drawn once.
    m_engine->addImageProvider(QLatin1String(FlagImageProvider::kName), new FlagImageProvider);
    // Where `import QevS5Proxy` finds the module's views (Qt 6.4 does not
    // search the resource root by default).
    m_engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    // A view the window opens by name but the client lacks would show
    // nothing; say so at once.
    for (const QString &name : DialogStack::missingViews())
        Logger::write(QStringLiteral("no QML file defines the view %1").arg(name), true);
    m_engine->load(QUrl(QString::fromLatin1(kRootView)));
    if (m_engine->rootObjects().isEmpty())
        return false;
    config::holdToasts(false);
    return true;
}

void MyApp::onShutdown(std::function<void()> hook) { shutdownHooks().push_back(std::move(hook)); }

void MyApp::runShutdownHooks()
{
    auto hooks = std::move(shutdownHooks());
    shutdownHooks().clear();
    for (auto it = hooks.rbegin(); it != hooks.rend(); ++it)
        (*it)();
}
