#pragma once

#include "common/holder.h"
#include "controller_inject.h"

#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

// The application's one state hub.  Views reach it as the QML singleton
// HomePageController; it is created by the first lookup.
class HomePageController : public BaseGetController
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    QEV_HOLDER(bool, isDark, setIsDark, false)

public:
    explicit HomePageController(QObject *parent = nullptr);

    static HomePageController *create(QQmlEngine *, QJSEngine *);

    void onInit() override;
};
