#include "controller/AbstractAppController.h"

#include "branding/BrandingSingleton.h"
#include "core/AppActionController.h"
#include "core/Screens.h"
#include "view/frame/SplashScreen.h"

#include <QApplication>
#include <QPixmap>

namespace qx {
namespace controller {

const char* const AbstractAppController::kSmallFontSheet = "*{font-size: 8pt;}";

AbstractAppController::AbstractAppController()
{
    connect(core::AppActionController::getInstance().data(), &core::AppActionController::signal_engineAppStarted,
            this, &AbstractAppController::slot_engineAppStarted);

    const QSharedPointer<branding::IBranding> edition = branding::BrandingSingleton::getBranding();
    QString sheet = edition.isNull() ? QString() : edition->getStyleSheet();
    if (core::Screens::primary().physicalDpiX > 120.0)
        sheet += QLatin1String(kSmallFontSheet);
    qApp->setStyleSheet(sheet);

    if (!edition.isNull() && !edition->isBackupManager()) {
        m_splash.reset(makeSplash(*edition));
        m_splash->show();
    }
}

AbstractAppController::~AbstractAppController() = default;

view::widget::SplashScreen* AbstractAppController::splashScreen() const
{
    return m_splash.data();
}

view::widget::SplashScreen* AbstractAppController::makeSplash(const branding::IBranding& edition)
{
    return new view::widget::SplashScreen(QPixmap(edition.getSplashScreen()));
}

void AbstractAppController::slot_engineAppStarted()
{
    emit signal_appStarted();
}

} // namespace controller
} // namespace qx
