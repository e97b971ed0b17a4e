/*
 * Dresses the online edition for one customer with its own style sheet, splash screen, name and
 * welcome text key.
 */
#include "branding/NimraOnlineBranding.h"

namespace qx {
namespace branding {

NimraOnlineBranding::NimraOnlineBranding(QString const& bundlePath) : OnlineBranding(bundlePath) {}

NimraOnlineBranding::~NimraOnlineBranding() = default;

QString NimraOnlineBranding::getStyleSheet() const
{
    return OnlineBranding::getStyleSheet() +
           loadCssFile(QStringLiteral(":/res/StyleSheet/StyleSheet_TrvOnlineBackup_Nimra.css"));
}

QString NimraOnlineBranding::getSplashScreen() const
{
    // NimraBranding names the same image.
    return QStringLiteral(":res/images/nimra/splashscreenNIMRA_Mac.png");
}

QString NimraOnlineBranding::getCustomerName() const
{
    return QStringLiteral("NIMRA");
}

QString NimraOnlineBranding::getOEMSpecificTag(IBranding::OEMText kind) const
{
    if (kind == OEM_WELCOME_OFFER)
        return QStringLiteral("QT_WELCOME_10GB_6M");
    // Other kinds pass up the chain: OEM_LEGAL_NOTICE is answered by OnlineBranding,
    // OEM_ONLINE_OPTIN goes on to AbstractBranding.
    return OnlineBranding::getOEMSpecificTag(kind);
}

} // namespace branding
} // namespace qx
