// The mail controller's forwarders, and the option panels this controller
// does not serve.
#include "core/BackupActionController.h"

#include "controller/AbstractMailerController.h"
#include "model/ProfileModel.h"
#include "model/SyncStartModel.h"

namespace qx {
namespace core {

// Needs mailerController to be set, since a connection to a null receiver fails. Call it once per
// controller: these connections are not unique, so a second call would make each signal run its
// slot twice. Qt drops them when either object is destroyed.
void BackupActionController::connectMailer()
{
    using Mailer = controller::AbstractMailerController;
    Mailer* mailer = mailerController.data();
    connect(this, &BackupActionController::signal_startMailerEngine, mailer, &Mailer::slot_startMailerEngine);
    connect(this, &BackupActionController::signal_setPath, mailer, &Mailer::slot_setPath);
    connect(this, &BackupActionController::signal_stopMailerEngine, mailer, &Mailer::slot_stopMailerEngine);
    // The names do not match for this pair and the next: loading the settings runs
    // slot_initializeData, and unloading them runs slot_unInitializeData.
    connect(this, &BackupActionController::signal_mailerSettingsLoad, mailer, &Mailer::slot_initializeData);
    connect(this, &BackupActionController::signal_mailerSettingsUnload, mailer, &Mailer::slot_unInitializeData);
    connect(this, &BackupActionController::signal_stopMailerBackup, mailer, &Mailer::slot_stopMailerBackup);
    connect(this, &BackupActionController::signal_startMailerBackup, mailer, &Mailer::slot_startMailerBackup);
}

// Without a mail controller the model is left untouched and the caller gets no sign of it. The
// other forwarders below keep the same rule, so they may be called before a mail controller
// exists.
void BackupActionController::retrieveAvailableMailer(model::SyncMailOptionsModel* model)
{
    if (!mailerController.isNull())
        mailerController->retrieveAvailableMailer(model);
}

void BackupActionController::retrieveCurrentMailer(model::SyncMailOptionsModel* model)
{
    if (!mailerController.isNull())
        mailerController->retrieveCurrentMailer(model);
}

void BackupActionController::retrieveSupportedItemsMailer(model::SyncMailOptionsModel* model)
{
    if (!mailerController.isNull())
        mailerController->retrieveSupportedItemsMailer(model);
}

void BackupActionController::retrieveSelectedItemsMailer(model::SyncMailOptionsModel* model)
{
    if (!mailerController.isNull())
        mailerController->retrieveSelectedItemsMailer(model);
}

// Saving is left wholly to the mail controller. Without one, the call returns quietly and nothing
// is stored.
void BackupActionController::saveMailerOptions()
{
    if (!mailerController.isNull())
        mailerController->saveMailerOptions();
}

void BackupActionController::cancelMailerModifications()
{
    if (!mailerController.isNull())
        mailerController->cancelMailerModifications();
}

void BackupActionController::stopRestoreMailer()
{
    if (!mailerController.isNull())
        mailerController->stopRestoreMailer();
}

// This method and the four after it have empty bodies: the models keep the values they came with,
// and cancelModifications changes nothing.
void BackupActionController::retrieveSelectedFileTypes(model::SyncFileOptionModel* /*model*/) {}

void BackupActionController::retrieveSelectedBrowser(model::SyncOtherOptionsModel* /*model*/) {}

void BackupActionController::retrieveMisceleniousOptions(model::SyncOtherOptionsModel* /*model*/) {}

void BackupActionController::retrieveAvailableBrowsers(model::SyncOtherOptionsModel* /*model*/) {}

void BackupActionController::cancelModifications() {}

} // namespace core
} // namespace qx
