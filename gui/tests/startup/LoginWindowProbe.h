#pragma once
// The start-up hooks' look for the login window: the first vault login
// window shown. It is reported once through
// `say` as "LOGIN <tray shown> <splash shown>" (1 or 0 each) and
// "LANGUAGE <the interface language's code>", then closed as a user closes
// it, which ends the program. clickCloseControl says "CLOSECONTROL <page>"
// ("install", "creation" or "login") instead and clicks the close control
// of the page shown.

#include "controller/AbstractAppController.h"
#include "core/AppActionController.h"
#include "core/QxApplication.h"
#include "view/frame/QxWindow.h"
#include "view/frame/SplashScreen.h"
#include "view/tray/SysTray.h"
#include "view/vault/LockvaneLoginWindow.h"

#include <QApplication>
#include <QPushButton>
#include <QString>

namespace startuphook {

template <typename Say>
void closeLoginWindow(Say say)
{
    static bool seen = false;
    if (seen || appCtrl.isNull())
        return;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* frame = qobject_cast<qx::view::QxWindow*>(w);
        if (frame == nullptr || !frame->isVisible() || !frame->inherits("qx::view::LockvaneLoginWindow"))
            continue;
        seen = true;
        const QSplashScreen* splash = appCtrl->splashScreen();
        say(QStringLiteral("LOGIN\t%1\t%2")
                .arg(appCtrl->sysTray() != nullptr && appCtrl->sysTray()->isVisible() ? 1 : 0)
                .arg(splash != nullptr && splash->isVisible() ? 1 : 0));
        say(QStringLiteral("LANGUAGE\t%1").arg(qx::core::AppActionController::getInstance()->getLanguage()));
        frame->close();
        return;
    }
}

template <typename Say>
void clickCloseControl(Say say)
{
    static bool seen = false;
    if (seen || appCtrl.isNull())
        return;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* window = qobject_cast<qx::view::LockvaneLoginWindow*>(w);
        if (window == nullptr || !window->isVisible() || window->closeControl() == nullptr)
            continue;
        seen = true;
        const QString page = QString::fromLatin1(window->widget()->metaObject()->className());
        say(QStringLiteral("CLOSECONTROL\t%1")
                .arg(page.endsWith(QLatin1String("InstallWidgetv2"))       ? QStringLiteral("install")
                     : page.endsWith(QLatin1String("LockvaneLoginWidget")) ? QStringLiteral("login")
                                                                           : QStringLiteral("creation")));
        window->closeControl()->click();
        return;
    }
}

} // namespace startuphook
