#include "model/BackupOptionsModel.h"

namespace qx {
namespace model {

BackupOptionsModel::BackupOptionsModel(QObject* parent) : QObject(parent) {}

BackupOptionsModel::~BackupOptionsModel() = default;

void BackupOptionsModel::selectAllFiles(bool) {}

void BackupOptionsModel::selectDocumentFiles(bool) {}

void BackupOptionsModel::selectPresentationFiles(bool) {}

void BackupOptionsModel::selectSpreadSheetFiles(bool) {}

void BackupOptionsModel::selectMusiqueFiles(bool) {}

void BackupOptionsModel::selectVideoFiles(bool) {}

void BackupOptionsModel::selectPhotosFiles(bool) {}

void BackupOptionsModel::setAutoStartBackup(bool) {}

void BackupOptionsModel::setLiveBackup(bool) {}

void BackupOptionsModel::updateOptions()
{
    emit signal_optionsUpdated();
}

} // namespace model
} // namespace qx
