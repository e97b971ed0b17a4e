/*
 * Gives the backup editions their shared answers. Several rest on two texts fixed in the
 * constructor: the bundle's file name and the alias the engine returns for it. The manager and
 * desktop tests compare that stored alias, and the two window automatisms follow the desktop test,
 * so an alias that changes later in the engine is not noticed here.
 */
#include "branding/BackupBranding.h"

#include "core/AppActionController.h"

#include <QFileInfo>

namespace qx {
namespace branding {

BackupBranding::BackupBranding(QString const& bundlePath)
{
    // The last path component, extension included: "/Applications/Vault.app" gives "Vault.app",
    // while a path ending in a slash gives the empty text.
    applicationName_ = QFileInfo(bundlePath).fileName();
    QString branding; // the engine's product line for the name; not used
    core::AppActionController::getInstance();
    core::AppActionController::getApplicationInfo(applicationName_, applicationAlias_, branding);
    core::AppActionController::setMetaTag(QStringLiteral("APPALIAS"), applicationAlias_);
}

BackupBranding::~BackupBranding() = default;

IBranding::ProductLine BackupBranding::getProductLine() const
{
    return PRODUCT_LINE_BACKUP;
}

QString BackupBranding::getApplicationName() const
{
    return applicationName_;
}

bool BackupBranding::isBackupManager() const
{
    return applicationAlias_ == QLatin1String("MANAGER");
}

bool BackupBranding::isBackupDesktop() const
{
    return applicationAlias_ == QLatin1String("DESKTOP");
}

bool BackupBranding::useBackupManager()
{
    return true;
}

bool BackupBranding::autoMinimise() const
{
    return isBackupDesktop();
}

bool BackupBranding::autoMainScreen() const
{
    return isBackupDesktop();
}

int BackupBranding::getMinimumSizePassword() const
{
    return 6;
}

void BackupBranding::setIsQ9(bool isQ9)
{
    if (isQ9)
        core::AppActionController::setMetaTag(QStringLiteral("ISQ9"), QStringLiteral("Q9"));
    AbstractBranding::setIsQ9(isQ9);
}

QString BackupBranding::getStyleSheet() const
{
    // The order matters: of rules with equal weight the later one wins, so a derived edition's
    // sheet, appended after this text, can override these.
    return AbstractBranding::getStyleSheet() +
           loadCssFile(QStringLiteral(":/res/StyleSheet/StyleSheet_Backup_v3.css")) +
           loadCssFile(QStringLiteral(":/res/StyleSheet/StyleSheet_Backup_Mac_v3.css")) +
           loadCssFile(QStringLiteral(":/res/StyleSheet/StyleSheet_Backup_Orbeli.css"));
}

} // namespace branding
} // namespace qx
