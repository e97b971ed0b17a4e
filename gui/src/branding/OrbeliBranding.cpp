/*
 * Extends the backup edition with one style sheet, an optional local backup and a desktop data
 * folder name, while everything else comes from BackupBranding.
 */
#include "branding/OrbeliBranding.h"

namespace qx {
namespace branding {

OrbeliBranding::OrbeliBranding(QString const& bundlePath) : BackupBranding(bundlePath) {}

OrbeliBranding::~OrbeliBranding() = default;

QString OrbeliBranding::getStyleSheet() const
{
    return BackupBranding::getStyleSheet() +
           loadCssFile(QStringLiteral(":/res/StyleSheet/StyleSheet_Backup_Orbeli_2.css"));
}

bool OrbeliBranding::isLocalBackupOptional() const
{
    return true;
}

QString OrbeliBranding::getDesktopDataFolderName() const
{
    // NimraBranding answers the same name.
    return QStringLiteral("OrbeliDesktop");
}

} // namespace branding
} // namespace qx
