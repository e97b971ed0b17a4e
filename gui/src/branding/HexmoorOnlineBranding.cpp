/*
 * Layers one customer's look and web site over the online edition and switches off two features;
 * the mobile edition derived from it inherits all of this unless it overrides it.
 */
#include "branding/HexmoorOnlineBranding.h"

#include "branding/WebAddresses.h"

namespace qx {
namespace branding {

HexmoorOnlineBranding::HexmoorOnlineBranding(QString const& bundlePath) : OnlineBranding(bundlePath) {}

HexmoorOnlineBranding::~HexmoorOnlineBranding() = default;

QString HexmoorOnlineBranding::getStyleSheet() const
{
    // The customer's sheet goes last: between rules of equal specificity Qt style sheets let the
    // later one win.
    return OnlineBranding::getStyleSheet() +
           loadCssFile(QStringLiteral(":/res/StyleSheet/StyleSheet_TrvOnlineBackup_Hexmoor.css"));
}

QString HexmoorOnlineBranding::getSplashScreen() const
{
    return QStringLiteral(":res/images/Hexmoor/splash_hexmoor.png");
}

QString HexmoorOnlineBranding::getWebSite() const
{
    return QString::fromLatin1(web::kHexmoorSite);
}

QString HexmoorOnlineBranding::getCustomerName() const
{
    return QStringLiteral("Hexmoor");
}

bool HexmoorOnlineBranding::isAdvertisingTextVisible() const
{
    return false;
}

bool HexmoorOnlineBranding::isOnlineRestoreSupported() const
{
    return false;
}

} // namespace branding
} // namespace qx
