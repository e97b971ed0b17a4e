/*
 * Adds Brellon's look, web site and option presets to the backup edition, leaving the alias
 * handling and window behaviour to the base class.
 */
#include "branding/BrellonBranding.h"

#include "branding/WebAddresses.h"
#include "model/BackupOptionsModel.h"

namespace qx {
namespace branding {

BrellonBranding::BrellonBranding(QString const& bundlePath) : BackupBranding(bundlePath) {}

BrellonBranding::~BrellonBranding() = default;

QString BrellonBranding::getStyleSheet() const
{
    // Brellon's sheet comes last so that its rules win over the base's at equal weight.
    return BackupBranding::getStyleSheet() +
           loadCssFile(QStringLiteral(":/res/StyleSheet/StyleSheet_Backup_Brellon.css"));
}

QString BrellonBranding::getSplashScreen() const
{
    return QStringLiteral(":res/images/Brellon/splash_mac.png");
}

bool BrellonBranding::isBackupButtonSupported() const
{
    return true;
}

void BrellonBranding::applyBrandingSpecificOptions(
    QSharedPointer<qx::model::BackupOptionsModel> options) const
{
    if (options.isNull())
        return;
    // All files are selected, but the backup is set neither to start by itself nor to run live;
    // updateOptions() follows once all three values are in place.
    options->selectAllFiles(true);
    options->setAutoStartBackup(false);
    options->setLiveBackup(false);
    options->updateOptions();
}

QString BrellonBranding::getWebSite() const
{
    return QString::fromLatin1(web::kBrellonSite);
}

QString BrellonBranding::getCustomerName() const
{
    return QStringLiteral("Brellon");
}

} // namespace branding
} // namespace qx
