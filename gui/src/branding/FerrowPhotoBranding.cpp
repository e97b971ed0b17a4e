/*
 * Keeps Ferrow's look and languages but skips the basic options and presets the backup to photos.
 */
#include "branding/FerrowPhotoBranding.h"

#include "model/BackupOptionsModel.h"

namespace qx {
namespace branding {

FerrowPhotoBranding::FerrowPhotoBranding(QString const& bundlePath) : FerrowBranding(bundlePath) {}

FerrowPhotoBranding::~FerrowPhotoBranding() = default;

bool FerrowPhotoBranding::skipBasicOptions() const
{
    return true;
}

void FerrowPhotoBranding::applyBrandingSpecificOptions(
    QSharedPointer<qx::model::BackupOptionsModel> options) const
{
    if (options.isNull())
        return;
    // Videos are switched off too, unlike in BrellonSnapwellBranding, which pairs them with
    // photos. FerrowBranding's selection of all files is replaced, not refined.
    options->selectDocumentFiles(false);
    options->selectPresentationFiles(false);
    options->selectSpreadSheetFiles(false);
    options->selectMusiqueFiles(false);
    options->selectVideoFiles(false);
    options->selectPhotosFiles(true);
    options->setLiveBackup(true);
    options->updateOptions();
}

} // namespace branding
} // namespace qx
