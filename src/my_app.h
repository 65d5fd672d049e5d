#pragma once

#include <QObject>
#include <QQmlApplicationEngine>
#include <QString>

#include "utils/picture_network.h"

#include <functional>
#include <memory>

// The root of the application: the frame with the home page, the
// translations and the feedback overlay.
class MyApp : public QObject
{
    Q_OBJECT

public:
    struct Locale
    {
        QString languageCode;
        QString countryCode;
        bool operator==(const Locale &) const = default;
    };

    // The saved language choice, or "en" with no country.
    static Locale startLocale();

    explicit MyApp(Locale startLocale, QObject *parent = nullptr);
    ~MyApp() override;

    // Applies the overlay style; the style's values are fixed, so the overlay
    // carries them itself and nothing needs to wait here.
    void initConfig();
    // Builds the frame: initial binding, translations, then the root view.
    // False when the root view could not be loaded.
    bool build();

    QQmlApplicationEngine &engine() { return *m_engine; }

    // Work to stop before the application quits (threads of the proxy core).
    static void onShutdown(std::function<void()> hook);
    static void runShutdownHooks();

    static constexpr auto kRootView = "qrc:/qt/qml/QevS5Proxy/Main.qml";

private:
    Locale m_startLocale;
    // The engine's network access for remote pictures; it outlives the
    // engine.
    PictureNetworkFactory m_pictures;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
};
