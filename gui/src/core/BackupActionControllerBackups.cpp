// Backup and restore requests and the handlers of their events.
#include "core/BackupActionController.h"

#include "branding/BrandingSingleton.h"
#include "controller/AbstractMailerController.h"
#include "core/EngineText.h"
#include "model/ModelLazyFactory.h"
#include "model/RestoreModel.h"
#include "model/SyncLogModel.h"
#include "model/SyncStartModel.h"
#include "parser/BackupStartEventParser.h"

#include <qxBackup.h>

namespace qx {
namespace core {

namespace {

bool isDesktopEdition()
{
    const QSharedPointer<branding::IBranding> edition = branding::BrandingSingleton::getBranding();
    return !edition.isNull() && edition->isBackupDesktop();
}

// A restore request's answer: true when the engine took it; a refusal is
// cleared.
bool restoreTaken(const wchar_t* answer)
{
    if (!RequestResult::fromXml(fromEngine(answer)).isError())
        return true;
    qxBackup_ClearLastError();
    return false;
}

// An item of an engine-run backup that changed the backup.
bool changesTheBackup(const QString& status)
{
    return status == QLatin1String("UPDATED") || status == QLatin1String("BACKEDUP") ||
           status == QLatin1String("MOVED") || status == QLatin1String("DELETED");
}

// An item of the current restore was not copied.
bool sHasCopyFailed = false;
// A restore runs: between its begin and its end.
bool sRestoring = false;

// The engine's code of a write refused for want of space.
const QLatin1String kNoSpaceCode("28");

} // namespace

bool BackupActionController::isFailedCopy(const QString& status)
{
    return status == QLatin1String("FILE_NOT_FOUND") || status == QLatin1String("NOT_COPIED") ||
           status == QLatin1String("NOT_COPIED_WRITE_ERROR") || status == QLatin1String("NOT_COPIED_FULL");
}

void BackupActionController::startJob(QSharedPointer<model::SyncStartModel> model, const wchar_t* job)
{
    syncStartModel = model;
    qxBackup_StartSync(job);
    // A refusal stays pending: the poller reports it.
    if (fromEngine(qxBackup_GetLastError(nullptr)).isEmpty())
        syncInProgress = true;
}

void BackupActionController::startSync(QSharedPointer<model::SyncStartModel> model)
{
    startJob(model, L"sync");
}

void BackupActionController::startLiveSync(QSharedPointer<model::SyncStartModel> model)
{
    startJob(model, L"live");
}

void BackupActionController::stopSync()
{
    // syncInProgress goes down with the engine's "sync_end".
    qxBackup_StopSync(L"sync");
    emit signal_stopMailerBackup();
}

bool BackupActionController::addItemToRestoreOnFile(QString id, QSharedPointer<model::RestoreModel> restore)
{
    // The restore of one file: the model holds that id alone.
    if (restore.isNull())
        return false;
    restore->clearItemId();
    restore->addItemId(id);
    return true;
}

// Items are never taken back out of a restore selection here.
bool BackupActionController::removeItemToRestoreOnFile(QString /*id*/,
                                                       QSharedPointer<model::RestoreModel> /*restore*/)
{
    return false;
}

void BackupActionController::clearItemToRestoreOnFile(QSharedPointer<model::RestoreModel> restore)
{
    if (!restore.isNull())
        restore->clearItemId();
}

bool BackupActionController::startRestoreOnFile(QSharedPointer<model::SyncStartModel> model,
                                                QSharedPointer<model::RestoreModel> restore)
{
    syncStartModel = model;
    if (restore.isNull())
        return false;
    const QString id = restore->getItemAt(0);
    if (restore->getPath().isEmpty() || id.isEmpty())
        return false;
    return startRestore(id, restore->getPath());
}

void BackupActionController::stopRestore()
{
    qxBackup_StopRestore();
}

bool BackupActionController::startRestore(const QString& fullId, const QString& destination)
{
    return restoreTaken(qxBackup_StartRestore(toEngine(fullId).c_str(), toEngine(destination).c_str()));
}

bool BackupActionController::restoreFromIdList(QSharedPointer<model::SyncStartModel> model,
                                               QSharedPointer<model::RestoreModel> restore, const QString& daoId,
                                               bool wait)
{
    syncStartModel = model;
    if (restore.isNull())
        return false;
    // With wait, the engine returns once the restore has ended, its events
    // queued for the poller.
    return restoreTaken(qxBackup_StartRestoreFromIdList(toEngine(restore->getTargets()).c_str(),
                                                        toEngine(daoId).c_str(),
                                                        toEngine(restore->getPath()).c_str(), wait));
}

bool BackupActionController::copyFile(const QString& source, const QString& destination)
{
    // Any answer but the empty text is a failure.
    if (fromEngine(qxBackup_CopyFile(toEngine(source).c_str(), toEngine(destination).c_str())).isEmpty())
        return true;
    qxBackup_ClearLastError();
    return false;
}

bool BackupActionController::restoreMailer(QString path)
{
    return !mailerController.isNull() && mailerController->restoreMailer(path);
}

void BackupActionController::processBackupEvents(const QDomElement& event, lastRequestType_t kind)
{
    if (syncInProgress) {
        parser::BackupStartEventParser::parseEvent(syncStartModel, event, kind);
        if (kind == REQ_PRESYNC_BEGIN) {
            if (!syncStartModel.isNull() && syncStartModel->isMailerBackedUp())
                emit signal_startMailerBackup(syncStartModel);
            emit signal_processBackupOnlineCondition(false);
        } else if (kind == REQ_SYNC_END) {
            syncInProgress = false;
            if (isDesktopEdition())
                updateLastBackupDate();
        }
        return;
    }
    // A run the engine started by itself (live backup, a scheduled run): the
    // progress model is not touched.
    if (isDesktopEdition())
        emit signal_processLiveBackup(event);
    QString status;
    parser::BackupStartEventParser::serializeReadItemRequestAndGetStatus(event, status);
    if (changesTheBackup(status)) {
        if (isDesktopEdition())
            updateLastBackupDate();
        emit signal_reinitTree();
    }
    if (kind == REQ_PRESYNC_BEGIN)
        emit signal_processBackupOnlineCondition(false);
}

void BackupActionController::processRestoreEvent(const QDomElement& event, lastRequestType_t kind)
{
    if (kind == REQ_UNKNOWN) {
        // A copy read from the backup and refused by a full destination is
        // only "NOT_COPIED"; the exception after it tells why. The item log
        // takes it as a full-disk item, so that the progress window stops
        // the restore and says so.
        if (sRestoring &&
            event.firstChildElement(QStringLiteral("exception")).attribute(QStringLiteral("code")) == kNoSpaceCode)
            model::ModelLazyFactory::getSyncLogModel()->noteDiskFull();
        return;
    }
    parser::BackupStartEventParser::parseEvent(syncStartModel, event, kind);
    if (kind == REQ_COPY_BEGIN) {
        sHasCopyFailed = false;
        sRestoring = true;
    } else if (kind == REQ_FS_EVENT) {
        const QDomElement status = event.firstChildElement(QStringLiteral("status"));
        if (!status.isNull() && isFailedCopy(status.firstChild().nodeValue()))
            sHasCopyFailed = true;
    } else if (kind == REQ_COPY_END) {
        sRestoring = false;
        // A stopped or broken restore is no success either.
        const bool complete =
            event.firstChildElement(QStringLiteral("status")).text() == QLatin1String("COMPLETE");
        RequestResult result;
        if (sHasCopyFailed || !complete)
            result = RequestResult::fromValue(QStringLiteral("ERROR_ANY"), QStringLiteral("Balo"),
                                              QStringLiteral("Some error"), true);
        emit signal_requestProcessed(REQ_COPY_END, result);
    }
}

} // namespace core
} // namespace qx
