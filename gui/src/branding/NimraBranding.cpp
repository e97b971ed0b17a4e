/*
 * Gives the backup edition one customer's style sheet, splash screen and name, and sets two
 * answers about the local backup and the desktop data folder.
 */
#include "branding/NimraBranding.h"

namespace qx {
namespace branding {

NimraBranding::NimraBranding(QString const& bundlePath) : BackupBranding(bundlePath) {}

NimraBranding::~NimraBranding() = default;

QString NimraBranding::getStyleSheet() const
{
    return BackupBranding::getStyleSheet() +
           loadCssFile(QStringLiteral(":/res/StyleSheet/StyleSheet_Backup_Nimra.css"));
}

QString NimraBranding::getSplashScreen() const
{
    return QStringLiteral(":res/images/nimra/splashscreenNIMRA_Mac.png");
}

bool NimraBranding::isLocalBackupOptional() const
{
    return true;
}

QString NimraBranding::getDesktopDataFolderName() const
{
    // Same name as in OrbeliBranding, so the two editions answer alike here.
    return QStringLiteral("OrbeliDesktop");
}

QString NimraBranding::getCustomerName() const
{
    return QStringLiteral("NIMRA");
}

} // namespace branding
} // namespace qx
