/*
 * Keeps Ferrow's look and languages but skips the basic options and presets the backup to music.
 */
#include "branding/FerrowMusicBranding.h"

#include "model/BackupOptionsModel.h"

namespace qx {
namespace branding {

FerrowMusicBranding::FerrowMusicBranding(QString const& bundlePath) : FerrowBranding(bundlePath) {}

FerrowMusicBranding::~FerrowMusicBranding() = default;

bool FerrowMusicBranding::skipBasicOptions() const
{
    return true;
}

void FerrowMusicBranding::applyBrandingSpecificOptions(
    QSharedPointer<qx::model::BackupOptionsModel> options) const
{
    if (options.isNull())
        return;
    // FerrowBranding's presets are not called, so its selectAllFiles(true) does not run; the kinds
    // are set one by one, and music, the one wanted, comes last.
    options->selectDocumentFiles(false);
    options->selectPresentationFiles(false);
    options->selectSpreadSheetFiles(false);
    options->selectPhotosFiles(false);
    options->selectVideoFiles(false);
    options->selectMusiqueFiles(true);
    options->setLiveBackup(true);
    options->updateOptions();
}

} // namespace branding
} // namespace qx
