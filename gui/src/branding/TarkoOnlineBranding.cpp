/*
 * Turns the online edition into Tarko's through overrides that return fixed values: splash image,
 * web site, customer name, and online restore reported as unsupported.
 */
#include "branding/TarkoOnlineBranding.h"

#include "branding/WebAddresses.h"

namespace qx {
namespace branding {

TarkoOnlineBranding::TarkoOnlineBranding(QString const& bundlePath) : OnlineBranding(bundlePath) {}

TarkoOnlineBranding::~TarkoOnlineBranding() = default;

QString TarkoOnlineBranding::getStyleSheet() const
{
    // The Tarko sheet is appended last, so its rules win over equally specific rules of the online
    // edition.
    return OnlineBranding::getStyleSheet() +
           loadCssFile(QStringLiteral(":/res/StyleSheet/StyleSheet_TrvOnlineBackup_Tarko.css"));
}

QString TarkoOnlineBranding::getSplashScreen() const
{
    return QStringLiteral(":res/images/tarko/splash_tarko.png");
}

QString TarkoOnlineBranding::getWebSite() const
{
    return QString::fromLatin1(web::kTarkoSite);
}

QString TarkoOnlineBranding::getCustomerName() const
{
    return QStringLiteral("Tarko");
}

bool TarkoOnlineBranding::isOnlineRestoreSupported() const
{
    return false;
}

} // namespace branding
} // namespace qx
