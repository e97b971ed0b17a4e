#include "controller/AbstractAppController.h"

#include "branding/BrandingSingleton.h"
#include "core/AppActionController.h"

#include <QApplication>
#include <QPixmap>
#include <QScreen>
#include <QSplashScreen>

namespace qx {
namespace controller {

const char* const AbstractAppController::kSmallFontSheet = "*{font-size: 8pt;}";
std::function<double()> AbstractAppController::s_dpiProvider;

AbstractAppController::AbstractAppController()
{
    connect(core::AppActionController::getInstance().data(), &core::AppActionController::signal_engineAppStarted,
            this, &AbstractAppController::slot_engineAppStarted);

    const QSharedPointer<branding::IBranding> edition = branding::BrandingSingleton::getBranding();
    QString sheet = edition.isNull() ? QString() : edition->getStyleSheet();
    if (physicalDpiX() > 120.0)
        sheet += QLatin1String(kSmallFontSheet);
    qApp->setStyleSheet(sheet);

    if (!edition.isNull() && !edition->isBackupManager()) {
        m_splash.reset(makeSplash(*edition));
        m_splash->show();
    }
}

AbstractAppController::~AbstractAppController() = default;

QSplashScreen* AbstractAppController::splashScreen() const
{
    return m_splash.data();
}

QSplashScreen* AbstractAppController::makeSplash(const branding::IBranding& edition)
{
    return new QSplashScreen(QPixmap(edition.getSplashScreen()));
}

void AbstractAppController::setDpiProviderForTesting(std::function<double()> provider)
{
    s_dpiProvider = std::move(provider);
}

double AbstractAppController::physicalDpiX()
{
    if (s_dpiProvider)
        return s_dpiProvider();
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->physicalDotsPerInchX() : 0.0;
}

void AbstractAppController::slot_engineAppStarted()
{
    emit signal_appStarted();
}

} // namespace controller
} // namespace qx
