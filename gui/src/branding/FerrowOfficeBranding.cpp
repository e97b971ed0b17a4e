/*
 * Keeps Ferrow's look and languages but skips the basic options and presets the backup to office
 * files.
 */
#include "branding/FerrowOfficeBranding.h"

#include "model/BackupOptionsModel.h"

namespace qx {
namespace branding {

FerrowOfficeBranding::FerrowOfficeBranding(QString const& bundlePath) : FerrowBranding(bundlePath) {}

FerrowOfficeBranding::~FerrowOfficeBranding() = default;

bool FerrowOfficeBranding::skipBasicOptions() const
{
    return true;
}

void FerrowOfficeBranding::applyBrandingSpecificOptions(
    QSharedPointer<qx::model::BackupOptionsModel> options) const
{
    if (options.isNull())
        return;
    // The media kinds are switched off first, then documents, presentations and spreadsheets on;
    // this stands in place of FerrowBranding's selection of all files.
    options->selectPhotosFiles(false);
    options->selectMusiqueFiles(false);
    options->selectVideoFiles(false);
    options->selectDocumentFiles(true);
    options->selectPresentationFiles(true);
    options->selectSpreadSheetFiles(true);
    options->setLiveBackup(true);
    options->updateOptions();
}

} // namespace branding
} // namespace qx
