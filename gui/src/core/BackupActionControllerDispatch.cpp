// The dispatch of fetched engine events by their kind.
#include "core/BackupActionController.h"

#include "model/EventLoggerModel.h"
#include "model/ModelLazyFactory.h"
#include "parser/BackupStartEventParser.h"
#include "parser/EventParser.h"
#include "parser/ItemEventReader.h"

#include <QMetaMethod>

#include <QLatin1String>

namespace qx {
namespace core {

namespace {

// Ties an engine event's name to the request kind the dispatch switches on. Several names may
// share one kind: "deleteprofile_end" and "cleanup_end" both give REQ_DELETE_PROFILE_END, so the
// kind alone does not tell which of them arrived.
struct EventName {
    QLatin1String name;
    lastRequestType_t kind;
};

// The per-item and progress events first: they are most of every batch.
const EventName kEventNames[] = {
    {QLatin1String("sync_item"), REQ_SYNC_ITEM},
    {QLatin1String("presync_info"), REQ_PRESYNC_INFO},
    {QLatin1String("read_item_info"), REQ_READ_ITEM_INFO},
    {QLatin1String("read_item_begin"), REQ_READ_ITEM_BEGIN},
    {QLatin1String("read_item_end"), REQ_READ_ITEM_END},
    {QLatin1String("read_item_error"), REQ_READ_ITEM_ERROR},
    {QLatin1String("engine_started"), REQ_ENGINE_STARTED},
    {QLatin1String("deleteprofile_end"), REQ_DELETE_PROFILE_END},
    {QLatin1String("cleanup_end"), REQ_DELETE_PROFILE_END},
    {QLatin1String("deleteprofile_error"), REQ_DELETE_PROFILE_ERROR},
    {QLatin1String("profile_loaded"), REQ_PROFILE_LOADED},
    {QLatin1String("engine_need_update"), REQ_ENGINE_NEED_UPDATE},
    {QLatin1String("presync_begin"), REQ_PRESYNC_BEGIN},
    {QLatin1String("presync_end"), REQ_PRESYNC_END},
    {QLatin1String("sync_begin"), REQ_SYNC_BEGIN},
    {QLatin1String("sync_end"), REQ_SYNC_END},
    {QLatin1String("size_estimate"), REQ_SIZE_ESTIMATE},
    {QLatin1String("size_end"), REQ_SIZE_END},
    {QLatin1String("create_online_account_begin_event"), REQ_CREATE_ONLINE_ACCOUNT_BEGIN},
    {QLatin1String("create_online_account_end_event"), REQ_CREATE_ONLINE_ACCOUNT_END},
    {QLatin1String("online_set_credential_begin_event"), REQ_ONLINE_SET_CREDENTIAL_BEGIN},
    {QLatin1String("online_set_credential_end_event"), REQ_ONLINE_SET_CREDENTIAL_END},
    {QLatin1String("online_pre_sync_begin"), REQ_ONLINE_PRE_SYNC_BEGIN},
    {QLatin1String("online_pre_sync_info"), REQ_ONLINE_PRE_SYNC_INFO},
    {QLatin1String("online_pre_sync_end"), REQ_ONLINE_PRE_SYNC_END},
    {QLatin1String("online_backup_begin"), REQ_ONLINE_BACKUP_BEGIN},
    {QLatin1String("online_backup_info"), REQ_ONLINE_BACKUP_INFO},
    {QLatin1String("online_backup_end"), REQ_ONLINE_BACKUP_END},
    {QLatin1String("online_backup_error"), REQ_ONLINE_BACKUP_ERROR},
    {QLatin1String("online_backup_item_event"), REQ_ONLINE_BACKUP_ITEM},
    {QLatin1String("online_space"), REQ_ONLINE_SPACE},
    {QLatin1String("online_vault_end"), REQ_ONLINE_VAULT_END},
    {QLatin1String("internet_connection_status"), REQ_INTERNET_CONNECTION_STATUS},
    {QLatin1String("wrong_password"), REQ_WRONG_PASSWORD},
    {QLatin1String("copy_begin"), REQ_COPY_BEGIN},
    {QLatin1String("copy_end"), REQ_COPY_END},
    {QLatin1String("fs_event"), REQ_FS_EVENT},
    {QLatin1String("copy_info"), REQ_COPY_INFO},
    {QLatin1String("profile_last_backup_summary"), REQ_PROFILE_LAST_BACKUP_SUMMARY},
    {QLatin1String("profile_last_backup_date"), REQ_PROFILE_LAST_BACKUP_DATE},
    {QLatin1String("unplugged_device"), REQ_UNPLUGGED_DEVICE},
    {QLatin1String("replugged_device"), REQ_REPLUGGED_DEVICE},
    {QLatin1String("migration_begin"), REQ_MIGRATION_BEGIN},
    {QLatin1String("migration_end"), REQ_MIGRATION_END},
    {QLatin1String("logoff_begin_event"), REQ_LOGOFF_BEGIN},
    {QLatin1String("logoff_end_event"), REQ_LOGOFF_END},
    {QLatin1String("Options_File_Missing"), REQ_OPTIONS_FILE_MISSING},
    {QLatin1String("scan_device_end"), REQ_SCAN_DEVICE_END},
    {QLatin1String("import_path_incorrect"), REQ_IMPORT_PATH_INCORRECT},
    {QLatin1String("import_profile_name_exists"), REQ_IMPORT_PROFILE_NAME_EXISTS},
    {QLatin1String("delete_begin"), REQ_DELETE_BEGIN},
    {QLatin1String("delete_end"), REQ_DELETE_END},
    {QLatin1String("sys_event"), REQ_SYS_EVENT},
    {QLatin1String("online_drop_begin"), REQ_ONLINE_DROP_BEGIN},
    {QLatin1String("online_drop_item_event"), REQ_ONLINE_DROP_ITEM},
    {QLatin1String("online_drop_end"), REQ_ONLINE_DROP_END},
};

// The controller the dispatch runs on, taken at its first event.
QSharedPointer<BackupActionController>& dispatchController()
{
    // Built at the first call and kept between events. This strong reference keeps the controller
    // alive until releaseDispatchController clears it.
    static QSharedPointer<BackupActionController> controller;
    return controller;
}

// A copy of it, taken first if need be: a receiver may reset the factory
// while the event is handled.
QSharedPointer<BackupActionController> dispatchTarget()
{
    // The factory is asked only while the slot is empty. A null answer leaves it empty, so the
    // next event asks again.
    if (dispatchController().isNull())
        dispatchController() = BackupActionController::getInstance();
    return dispatchController();
}

// Null while nobody watches. Besides eventCallback, itemCallback reads it to choose its path.
BackupActionController::DispatchWatcher s_watcher = nullptr;

} // namespace

// Passing null takes the watcher off. While one is set, itemCallback sends its items through
// eventCallback, so the watcher sees them as elements like the other events.
void BackupActionController::watchDispatchForTesting(DispatchWatcher watcher)
{
    s_watcher = watcher;
}

// Compares with case: "Options_File_Missing" matches only in that spelling. An empty name, or one
// not in the table such as "exception", gives REQ_UNKNOWN, which is why eventCallback still needs
// the name in its default branch.
lastRequestType_t BackupActionController::mapCallerToRequestType(QString name)
{
    // A linear search where the first match wins: "sync_item" is found at the first comparison,
    // while an unknown name costs a pass over the whole table.
    for (const EventName& entry : kEventNames)
        if (name == entry.name)
            return entry.kind;
    return REQ_UNKNOWN;
}

// Gives up the dispatch's own reference, and the next event takes the controller anew. An event
// being handled meanwhile is not cut short, since its callback holds a copy of the pointer.
void BackupActionController::releaseDispatchController()
{
    dispatchController().clear();
}

// Handles one event in a fixed order: find the kind, run its handler, write the log line, release
// the model, then emit the handled signal. itemCallback repeats the "sync_item" part of this
// without an element, so a change to that part belongs in both.
void BackupActionController::eventCallback(QDomElement& event)
{
    // The "type" attribute wins; "funcCaller" is read only when "type" is missing or empty.
    QString name = event.attribute(QStringLiteral("type"));
    if (name.isEmpty())
        name = event.attribute(QStringLiteral("funcCaller"));
    const lastRequestType_t kind = mapCallerToRequestType(name);

    // Must stay in scope to the end of the method: the reference taken from it below owns nothing
    // and is still used after the handlers and signals have run.
    const QSharedPointer<BackupActionController> controller = dispatchTarget();
    // Without a controller the event is dropped whole: it is neither logged nor shown to the
    // watcher.
    if (controller.isNull())
        return;
    BackupActionController& c = *controller;

    switch (kind) {
    case REQ_ENGINE_STARTED:
        c.processStartEngineResult(event, kind);
        break;
    case REQ_DELETE_PROFILE_END:
    case REQ_DELETE_PROFILE_ERROR:
        c.processDeleteProfileResult(event, kind);
        break;
    case REQ_PROFILE_LOADED:
    // Both kinds share the handler, but only a loaded profile resets the damage, and it does so
    // before the handler runs. An update request leaves the remembered damage as it is.
    case REQ_ENGINE_NEED_UPDATE:
        // The folder damage of this opening follows it.
        if (kind == REQ_PROFILE_LOADED)
            c.folderDamage = StoreDamage();
        c.processLoadProfile(event, kind);
        break;
    case REQ_PRESYNC_BEGIN:
    case REQ_PRESYNC_END:
    case REQ_PRESYNC_INFO:
    case REQ_SYNC_BEGIN:
    case REQ_SYNC_ITEM:
    case REQ_SYNC_END:
        // The handler picks its branch by syncInProgress. At the "sync_end" of a run started from
        // here it also lowers that flag, so the log and the handled signal below already find the
        // run over.
        c.processBackupEvents(event, kind);
        break;
    case REQ_READ_ITEM_BEGIN:
        emit c.signal_readChildrenBegin(event);
        break;
    case REQ_READ_ITEM_INFO:
        emit c.signal_readChildrenInfo(event);
        break;
    case REQ_READ_ITEM_END:
        emit c.signal_readChildrenEnd(event);
        break;
    case REQ_SIZE_ESTIMATE:
        c.processSizeEstimator(event, kind);
        break;
    case REQ_SIZE_END:
        // The event's content is not passed on. Receivers get a default result, the same one
        // processRestoreEvent sends for a complete restore.
        emit c.signal_requestProcessed(REQ_SIZE_END, RequestResult());
        break;
    case REQ_CREATE_ONLINE_ACCOUNT_BEGIN:
    case REQ_CREATE_ONLINE_ACCOUNT_END:
    case REQ_ONLINE_SET_CREDENTIAL_BEGIN:
    case REQ_ONLINE_SET_CREDENTIAL_END:
        c.processOnlineAccount(event, kind);
        break;
    case REQ_ONLINE_PRE_SYNC_BEGIN:
    case REQ_ONLINE_PRE_SYNC_INFO:
    case REQ_ONLINE_PRE_SYNC_END:
    case REQ_ONLINE_BACKUP_BEGIN:
    case REQ_ONLINE_BACKUP_INFO:
    case REQ_ONLINE_BACKUP_END:
    case REQ_ONLINE_BACKUP_ERROR:
    case REQ_ONLINE_BACKUP_ITEM:
    case REQ_ONLINE_VAULT_END:
        c.processOnlineBackup(event, kind);
        break;
    case REQ_ONLINE_SPACE:
        c.processOnlineSpace(event, kind);
        break;
    case REQ_INTERNET_CONNECTION_STATUS:
        c.processInternetConnection(event, kind);
        break;
    case REQ_WRONG_PASSWORD:
        c.processLoadProfileError(event, kind);
        break;
    case REQ_COPY_BEGIN:
    case REQ_COPY_END:
    case REQ_FS_EVENT:
    case REQ_COPY_INFO:
        // Order matters here, as the handler keeps state between events: "copy_begin" clears the
        // failure mark, a failed "fs_event" sets it and "copy_end" reads it. So a begin, one item
        // with "NOT_COPIED" and an end with "COMPLETE" still report an error.
        c.processRestoreEvent(event, kind);
        break;
    case REQ_PROFILE_LAST_BACKUP_SUMMARY:
    case REQ_PROFILE_LAST_BACKUP_DATE:
        c.processSummary(event, kind);
        break;
    case REQ_UNPLUGGED_DEVICE:
        c.processPluggedEvent(true);
        break;
    case REQ_REPLUGGED_DEVICE:
        c.processPluggedEvent(false);
        break;
    case REQ_MIGRATION_BEGIN:
        // The flag tells whether the migration has ended: false at its begin, true at its end. The
        // log-off pair below runs the other way, with true at the begin.
        emit c.signal_migration(false);
        break;
    case REQ_MIGRATION_END:
        emit c.signal_migration(true);
        break;
    case REQ_LOGOFF_BEGIN:
        c.processLogOffEvent(true);
        break;
    case REQ_LOGOFF_END:
        c.processLogOffEvent(false);
        break;
    case REQ_OPTIONS_FILE_MISSING:
        // The text key of the message shown when the options file is missing.
        emit c.signal_requestProcessed(REQ_OPTIONS_FILE_MISSING,
                                       RequestResult::fromValue(QStringLiteral("65"), QStringLiteral("FATAL"),
                                                                QStringLiteral("QT_BCK_ERROR_LOADING_DLL"), true));
        break;
    case REQ_SCAN_DEVICE_END:
        c.scanDeviceEnd(event, kind);
        break;
    case REQ_IMPORT_PATH_INCORRECT:
        emit c.signal_incorrectImportPath();
        break;
    case REQ_IMPORT_PROFILE_NAME_EXISTS:
        emit c.signal_importProfileNameExists(event, kind);
        break;
    case REQ_DELETE_END:
        emit c.signal_deleteActionDone();
        break;
    case REQ_ONLINE_DROP_BEGIN:
    case REQ_ONLINE_DROP_ITEM:
    case REQ_ONLINE_DROP_END:
        c.processOnlineBackupDropEvents(event, kind);
        break;
    default:
        // An action the engine could not run ends with an "exception" event:
        // an upload of dropped files without online login ends so; a
        // restore's copy refused by a full device tells its cause so. Read
        // errors, deletions begun, system messages and other unknown events
        // reach the event logs only. A damaged catalogue is remembered for
        // the opening that met it.
        if (name == QLatin1String("exception")) {
            c.endOnlineDrop();
            // The kind is REQ_UNKNOWN here, which is how the handler recognises an exception. It
            // acts only while a restore runs and only on the full-disk code, so other exceptions
            // pass through it without effect.
            c.processRestoreEvent(event, kind);
            c.processDamageReport(event);
        }
        break;
    }
    // Reached by each kind, handled or not, because the cases break and do not return. A return
    // added to a case would skip the log, the release and the handled signal.
    c.processEventLog(event, kind);
    c.releaseModel();
    // Emitted after the handler and the log, so directly connected receivers see the state this
    // event left behind.
    emit c.signal_eventHandled(event, kind);
    if (s_watcher != nullptr)
        s_watcher(event, kind);
}

// The short way for backup items, which come in large numbers: during a run it updates the
// progress model and the log straight from the parsed item, without building an element.
void BackupActionController::itemCallback(const parser::ItemEvent& item)
{
    const QSharedPointer<BackupActionController> controller = dispatchTarget();
    if (controller.isNull())
        return;
    BackupActionController& c = *controller;
    // Looked up once and kept, as this method runs for each item.
    static const QMetaMethod handled = QMetaMethod::fromSignal(&BackupActionController::signal_eventHandled);
    // The full way is taken whenever someone needs the element: processBackupEvents for a run the
    // engine started by itself, the watcher, or a receiver of the handled signal.
    if (!c.syncInProgress || s_watcher != nullptr || c.isSignalConnected(handled)) {
        // A named variable, because eventCallback takes a non-const reference and a temporary
        // cannot bind to it.
        QDomElement event = item.toElement();
        eventCallback(event);
        return;
    }
    // What eventCallback does with a "sync_item" of a run under way, whose
    // handled signal nobody receives.
    parser::BackupStartEventParser::parseBackupItem(c.syncStartModel, item);
    c.processEventLog(
        parser::EventParser::parseBackupItem(item.first(QLatin1String("status")), item.first(QLatin1String("uri"))));
    c.releaseModel();
}

void BackupActionController::processEventLog(const QDomElement& event, lastRequestType_t kind)
{
    processEventLog(parser::EventParser::parse(event, kind));
}

// Both callbacks end up here with their line. A null line means there is nothing to log and is
// ignored.
void BackupActionController::processEventLog(const QSharedPointer<model::EventLoggerItemModel>& line)
{
    if (line.isNull())
        return;
    // Only ONLINE_TYPE goes to the online log; a line of any other type lands in the local one.
    const QSharedPointer<model::EventLoggerModel> log = line->getType() == model::EventLoggerItemModel::ONLINE_TYPE
                                                            ? model::ModelLazyFactory::getOnlineEventLoggerModel()
                                                            : model::ModelLazyFactory::getLocalEventLoggerModel();
    log->add(line);
}

// Called by both callbacks once the line is logged, so eventModel does not carry over from one
// event to the next.
void BackupActionController::releaseModel()
{
    eventModel.clear();
}

} // namespace core
} // namespace qx
