/*
 * Adds one style sheet to the backup edition and turns notifications on, leaving the other answers
 * to BackupBranding.
 */
#include "branding/MorvaneBackupBranding.h"

namespace qx {
namespace branding {

MorvaneBackupBranding::MorvaneBackupBranding(QString const& bundlePath) : BackupBranding(bundlePath) {}

MorvaneBackupBranding::~MorvaneBackupBranding() = default;

QString MorvaneBackupBranding::getStyleSheet() const
{
    // Base text first, so that this sheet can override its rules.
    return BackupBranding::getStyleSheet() +
           loadCssFile(QStringLiteral(":/res/StyleSheet/StyleSheet_Backup_Morvane.css"));
}

bool MorvaneBackupBranding::isNotificationSytemSupported() const
{
    return true;
}

} // namespace branding
} // namespace qx
