/*
 * Turns the online edition into one that offers no account creation, by changing two switches, one
 * style sheet and one text key.
 */
#include "branding/OrbeliOnlineBranding.h"

namespace qx {
namespace branding {

OrbeliOnlineBranding::OrbeliOnlineBranding(QString const& bundlePath) : OnlineBranding(bundlePath) {}

OrbeliOnlineBranding::~OrbeliOnlineBranding() = default;

QString OrbeliOnlineBranding::getStyleSheet() const
{
    return OnlineBranding::getStyleSheet() +
           loadCssFile(QStringLiteral(":/res/StyleSheet/StyleSheet_TrvOnlineBackup_Orbeli_noCreate.css"));
}

bool OrbeliOnlineBranding::isCreateOnlineAvailable() const
{
    return false;
}

bool OrbeliOnlineBranding::isAdvertisingTextVisible() const
{
    return false;
}

QString OrbeliOnlineBranding::getOEMSpecificTag(IBranding::OEMText kind) const
{
    // Answered here instead of passed up, so the welcome kind does not reach OnlineBranding;
    // OEM_LEGAL_NOTICE still does.
    if (kind == OEM_WELCOME_OFFER)
        return QString();
    return OnlineBranding::getOEMSpecificTag(kind);
}

} // namespace branding
} // namespace qx
