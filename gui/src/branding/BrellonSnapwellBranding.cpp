/*
 * Narrows Brellon's backup edition to photos and videos: it skips the basic options, presets the
 * choices itself and lays one more style sheet over Brellon's.
 */
#include "branding/BrellonSnapwellBranding.h"

#include "model/BackupOptionsModel.h"

namespace qx {
namespace branding {

BrellonSnapwellBranding::BrellonSnapwellBranding(QString const& bundlePath) : BrellonBranding(bundlePath) {}

BrellonSnapwellBranding::~BrellonSnapwellBranding() = default;

QString BrellonSnapwellBranding::getStyleSheet() const
{
    return BrellonBranding::getStyleSheet() +
           loadCssFile(QStringLiteral(":/res/StyleSheet/StyleSheet_Backup_BrellonSnapwell.css"));
}

QString BrellonSnapwellBranding::getSplashScreen() const
{
    return QStringLiteral(":res/images/Brellon/Brellon_Snapwell/00_splash.png");
}

bool BrellonSnapwellBranding::skipBasicOptions() const
{
    return true;
}

void BrellonSnapwellBranding::applyBrandingSpecificOptions(
    QSharedPointer<qx::model::BackupOptionsModel> options) const
{
    if (options.isNull())
        return;
    // These presets replace BrellonBranding's instead of extending them: the base turns automatic
    // start and live backup off and selects all files, and this edition does the reverse on all
    // three. The two wanted kinds are switched on after the other selections are cleared, and
    // updateOptions() comes last.
    options->setAutoStartBackup(true);
    options->setLiveBackup(true);
    options->selectAllFiles(false);
    options->selectDocumentFiles(false);
    options->selectPresentationFiles(false);
    options->selectSpreadSheetFiles(false);
    options->selectMusiqueFiles(false);
    options->selectPhotosFiles(true);
    options->selectVideoFiles(true);
    options->updateOptions();
}

} // namespace branding
} // namespace qx
