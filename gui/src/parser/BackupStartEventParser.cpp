// The progress events of backups and restores, and those of a mail program.
#include "parser/BackupStartEventParser.h"

#include "branding/BrandingSingleton.h"
#include "core/LanguageUtils.h"
#include "model/BackupMailerRestoreProgressModel.h"
#include "model/ModelLazyFactory.h"
#include "model/SyncLogModel.h"
#include "parser/ItemEventReader.h"

#include <QDateTime>
#include <QDomElement>
#include <QDomNodeList>
#include <QLatin1String>

namespace qx {
namespace parser {

using core::lastRequestType_t;
using model::SSEP_FILES;
using model::SSEP_MAILER;
using model::SyncedItem;

// The kind passed along with backup lines and steps. The start of a preparation or of a drop sets
// it to files.
model::SSEP_syncType_t BackupStartEventParser::syncType_ = model::SSEP_syncType_t(0);
// The last line logged, kept so that logItem() can tell a new item from a further report on the
// same one.
SyncedItem BackupStartEventParser::prevItem_;
int BackupStartEventParser::numItemToBackup_ = 0;
// Runs still to end: 1 for files alone, 2 with a mail program. parseBackupStatus() ends the whole
// work when it reaches 0.
int BackupStartEventParser::numberCurrentBackup = 0;
int BackupStartEventParser::numbersFilesFull_ = 0;
// The number handed to initRestore() for the next "copy_info"; the end of a restore sets it back
// to 0.
int BackupStartEventParser::numbersCopyInfo_ = 0;
int BackupStartEventParser::numMailerItemToBackup = 0;
// Whether sendPreSyncEnd has gone out for this backup. Both the file preparation and the mail
// program's maximum can trigger it, and whichever comes first sets this.
bool BackupStartEventParser::syncLogDisplaying = false;
// Kept between events because the mail program may finish last, and endSync must then still carry
// the status of the file run.
QString BackupStartEventParser::backupEndStatus;
bool BackupStartEventParser::dropRun_ = false;

namespace {

// Kinds of a mail program's runs; no engine event maps to them.
const int kMailerBackupBegin = 73;
const int kMailerBackupEnd = 74;
const int kMailerLog = 75;
const int kMailerProgress = 76;
const int kMailerRestoreEnd = 79;
const int kMailerRestoreProgress = 80;
const int kMailerEndStatus = 81;

const int kFullDisk = 769;
const int kNotCopied = 770;
const int kDigestError = 776;

// A mail program's log line of this action changes nothing.
const int kMailerIgnoredAction = 16;

// The action of a status word, and the error its line carries in a backup
// ("sync_item") and in a restore ("fs_event").
struct StatusAction {
    QLatin1String status;
    int action;
    int backupError;
    int restoreError;
};

// The two error columns differ on purpose: ERROR carries 770 in a backup and nothing in a restore,
// NOT_COPIED the other way round. A word missing here gets the action -1, which produces no log
// line.
const StatusAction kStatusActions[] = {
    {QLatin1String("BACKINGUP"), 256, 0, 0},
    {QLatin1String("BACKEDUP"), 257, 0, 0},
    {QLatin1String("UPDATED"), 258, 0, 0},
    {QLatin1String("UPDATING"), 259, 0, 0},
    {QLatin1String("DELETING"), 260, 0, 0},
    {QLatin1String("DELETED"), 261, 0, 0},
    {QLatin1String("MOVING"), 262, 0, 0},
    {QLatin1String("MOVED"), 263, 0, 0},
    {QLatin1String("COPIED"), 1, 0, 0},
    {QLatin1String("FILE_NOT_FOUND"), 1, 0, kNotCopied},
    {QLatin1String("NOT_COPIED"), 1, 0, kNotCopied},
    {QLatin1String("NOT_COPIED_WRITE_ERROR"), 1, 0, kNotCopied},
    {QLatin1String("NOT_COPIED_FULL"), 1, 0, kFullDisk},
    {QLatin1String("ERROR_DISK_FULL"), 265, kFullDisk, 0},
    {QLatin1String("ERROR"), 264, kNotCopied, 0},
    {QLatin1String("ERROR_HASH_EXCEEDED"), 272, kDigestError, 0},
};

// The match is exact, including case. The result points into the static table, so it stays valid;
// it is null for an unknown word.
const StatusAction* findStatus(const QString& status)
{
    for (const StatusAction& entry : kStatusActions)
        if (status == entry.status)
            return &entry;
    return nullptr;
}

// The item kind text of every file line: one shared string.
const QString& itemFileType()
{
    static const QString type = QStringLiteral("ITEM_FILE");
    return type;
}

// Whether the event has exactly one descendant of that name; its text.
bool onlyDescendantText(const QDomElement& event, const QString& name, QString& text)
{
    // The search covers all depths, not just direct children. With none or several matches, text
    // is left as it was, so callers must look at the result or pass in an empty string.
    const QDomNodeList found = event.elementsByTagName(name);
    if (found.count() != 1)
        return false;
    text = found.at(0).toElement().text();
    return true;
}

// A null element or a missing child gives an empty text, so a number read from it becomes 0.
QString firstChildText(const QDomElement& element, const QString& name)
{
    return element.firstChildElement(name).text();
}

bool isVaultEdition()
{
    // Without a branding object the program counts as an ordinary edition.
    const QSharedPointer<branding::IBranding> edition = branding::BrandingSingleton::getBranding();
    return !edition.isNull() && edition->isLockvane();
}

} // namespace

void BackupStartEventParser::parseEvent(Model model, const QDomElement& event, lastRequestType_t kind)
{
    if (model.isNull())
        return;
    // The switch works on int because the mail program's kinds are constants of this file, not
    // values of lastRequestType_t. The methods called from here use the model without testing it
    // and rely on the check above. The mail restore kinds 79 and 80 are not handled here; they go
    // through parseRestoreMailerEvent() with another model.
    switch (static_cast<int>(kind)) {
    case core::REQ_PRESYNC_BEGIN:
    case core::REQ_PRESYNC_END:
        parsePreSyncStatus(model, event, kind);
        break;
    case core::REQ_PRESYNC_INFO:
        parsePreSyncInfo(model, event, kind);
        break;
    case core::REQ_SYNC_BEGIN:
    case core::REQ_SYNC_END:
    case kMailerBackupBegin:
    case kMailerBackupEnd:
        parseBackupStatus(model, event, kind);
        break;
    case core::REQ_SYNC_ITEM:
        parseBackupInfo(model, event, kind);
        break;
    case core::REQ_COPY_BEGIN:
        parseRestoreBegin(model, event, kind);
        break;
    case core::REQ_COPY_END:
        parseRestoreEnd(model, event, kind);
        break;
    case core::REQ_FS_EVENT:
        parseRestoreFile(model, event, kind);
        break;
    case core::REQ_COPY_INFO:
        parseRestoreInfo(model, event, kind);
        break;
    case kMailerLog:
        parseMailerBackup(model, event, kind);
        break;
    case kMailerProgress:
        parseSyncMailerProgress(model, event, kind);
        break;
    case kMailerEndStatus:
        parseSyncMailerEndStatus(model, event, kind);
        break;
    default:
        break;
    }
}

int BackupStartEventParser::getNumItemNotBackuped()
{
    return numbersFilesFull_;
}

int BackupStartEventParser::getActionFromItemBackupStatus(QString status)
{
    const StatusAction* entry = findStatus(status);
    return entry ? entry->action : -1;
}

// Every static member has to be listed here; one added to the class and forgotten here would carry
// its value from one test to the next.
void BackupStartEventParser::resetForTesting()
{
    syncType_ = model::SSEP_syncType_t(0);
    prevItem_ = SyncedItem();
    numItemToBackup_ = 0;
    numberCurrentBackup = 0;
    numbersFilesFull_ = 0;
    numbersCopyInfo_ = 0;
    numMailerItemToBackup = 0;
    syncLogDisplaying = false;
    backupEndStatus = QString();
    dropRun_ = false;
}

// Sets by hand what "presync_begin" sets for an ordinary backup, because no preparation event
// comes for a drop. The state is set even without a model, so the "sync_end" that follows is still
// recognised as that of a drop.
void BackupStartEventParser::beginDropRun(Model model)
{
    dropRun_ = true;
    syncType_ = SSEP_FILES;
    numberCurrentBackup = 1;
    numbersFilesFull_ = 0;
    prevItem_ = SyncedItem();
    if (!model.isNull())
        model->startDrop();
}

bool BackupStartEventParser::logItem(const Model& model, const SyncedItem& item, model::SSEP_syncType_t kind)
{
    // Only neighbouring lines are compared. BACKINGUP a, BACKEDUP a, BACKINGUP b gives one line
    // added, the same line replaced, then a second line added; if a came up again after b it would
    // get a new line.
    const bool repeated = item.getDiplayName() == prevItem_.getDiplayName();
    if (repeated)
        model->replacePrevItem(item, kind);
    else
        model->addItemSynced(item, kind);
    // Updated after a replacement too, so a third report on the same item still finds its
    // predecessor.
    prevItem_ = item;
    return repeated;
}

void BackupStartEventParser::parsePreSyncStatus(Model model, const QDomElement& /*event*/, lastRequestType_t kind)
{
    if (kind == core::REQ_PRESYNC_BEGIN) {
        syncType_ = SSEP_FILES;
        numbersFilesFull_ = 0;
        numberCurrentBackup = 1;
        int kinds = SSEP_FILES;
        // The counter and the mask must agree, since one end event is awaited for each kind: files
        // alone give 1 and mask 4, files with mail give 2 and mask 5.
        if (model->isMailerBackedUp()) {
            numberCurrentBackup = 2;
            kinds |= SSEP_MAILER;
        }
        model->startSync(kinds);
        syncLogDisplaying = false;
    } else if (kind == core::REQ_PRESYNC_END) {
        // The maximum is set before sendPreSyncEnd, so the model already holds it when the
        // preparation is announced as over.
        model->setMaxItem(numItemToBackup_, syncType_);
        if (!syncLogDisplaying) {
            model->sendPreSyncEnd();
            syncLogDisplaying = true;
        }
    }
}

void BackupStartEventParser::parsePreSyncInfo(Model /*model*/, const QDomElement& event, lastRequestType_t kind)
{
    if (kind == core::REQ_PRESYNC_INFO)
        numItemToBackup_ = firstChildText(event, QStringLiteral("count")).toInt();
}

void BackupStartEventParser::parseBackupStatus(Model model, const QDomElement& event, lastRequestType_t kind)
{
    // Compared as int because the mail program's end, 74, is not a value of the enum.
    const int k = static_cast<int>(kind);
    // A drop (every run of the vault edition is one) has no preparation: it
    // ends at its own end, never at a beginning.
    const bool drop = dropRun_ || isVaultEdition();
    if (k == core::REQ_SYNC_END) {
        backupEndStatus = firstChildText(event, QStringLiteral("status"));
        prevItem_ = SyncedItem();
        if (drop) {
            // Cleared before endSync, so the next run is not mistaken for a drop. The counter is
            // set to 0 rather than counted down, because a run of the vault edition may not have
            // gone through beginDropRun().
            dropRun_ = false;
            numberCurrentBackup = 0;
            model->endSync(backupEndStatus);
            return;
        }
        // With a mail program the counter goes from 2 to 1 here and to 0 at the mail program's
        // end, or the reverse; endSync follows only the second of the two.
        --numberCurrentBackup;
    } else if (k == kMailerBackupEnd) {
        --numberCurrentBackup;
    } else if (k == core::REQ_SYNC_BEGIN && drop) {
        return;
    }
    // "sync_begin" and the mail program's begin also get here, without having changed the counter.
    // The return above matters for that reason: a vault edition run that starts with the counter
    // at 0 would otherwise end at its beginning.
    if (numberCurrentBackup == 0)
        model->endSync(backupEndStatus);
}

// The status is written only when the event has exactly one, so the caller must pass in an empty
// string.
SyncedItem BackupStartEventParser::readItem(const QDomElement& event, bool restore, QString& status)
{
    QString uri;
    const bool hasUri = onlyDescendantText(event, QStringLiteral("uri"), uri);
    const bool hasStatus = onlyDescendantText(event, QStringLiteral("status"), status);
    return readItem(hasUri ? &uri : nullptr, hasStatus ? &status : nullptr, restore);
}

// Not a pure reading: a full-disk line raises the run's count, so this must be called once per
// event.
SyncedItem BackupStartEventParser::readItem(const QString* uri, const QString* status, bool restore)
{
    SyncedItem item;
    if (uri != nullptr)
        item.setName(*uri);
    // A missing status and an unknown word are different cases: the first leaves the item's
    // default action, the second sets -1, which the callers take as "no line".
    if (status != nullptr) {
        const StatusAction* entry = findStatus(*status);
        item.setActionType(entry ? entry->action : -1);
        // ERROR_DISK_FULL read in a backup gives 769 and is counted; the same word read in a
        // restore gives 0 and is not. For NOT_COPIED_FULL it is the reverse.
        const int error = !entry ? 0 : restore ? entry->restoreError : entry->backupError;
        if (error != 0) {
            item.setErrorType(error);
            item.setErrorCode(error);
            if (error == kFullDisk)
                ++numbersFilesFull_;
        }
    }
    item.setType(itemFileType());
    return item;
}

void BackupStartEventParser::parseBackupInfo(Model model, const QDomElement& event, lastRequestType_t kind)
{
    if (kind != core::REQ_SYNC_ITEM)
        return;
    QString uri, status;
    const bool hasUri = onlyDescendantText(event, QStringLiteral("uri"), uri);
    const bool hasStatus = onlyDescendantText(event, QStringLiteral("status"), status);
    // A null pointer stands for "not exactly one", which an empty string could not tell apart from
    // an element that is there but empty.
    backupItem(model, hasUri ? &uri : nullptr, hasStatus ? &status : nullptr);
}

// Tests the model itself, because this way in does not pass through parseEvent(). Both ways meet
// in backupItem(), so a change to lines or steps belongs there.
void BackupStartEventParser::parseBackupItem(Model model, const ItemEvent& event)
{
    if (model.isNull())
        return;
    QString uri, status;
    const bool hasUri = event.only(QLatin1String("uri"), uri);
    const bool hasStatus = event.only(QLatin1String("status"), status);
    backupItem(model, hasUri ? &uri : nullptr, hasStatus ? &status : nullptr);
}

void BackupStartEventParser::backupItem(const Model& model, const QString* uri, const QString* status)
{
    const SyncedItem item = readItem(uri, status, false);
    // An unknown status word still moves the progress on by one, so that the steps can keep up
    // with the announced maximum.
    if (item.getActionType() == -1) {
        model->setNewProgession(1, syncType_);
        return;
    }
    const bool replaced = logItem(model, item, syncType_);
    // A file reported as BACKINGUP and then BACKEDUP gives a step of 1 and then 0, so it counts
    // once. The call with 0 is still made.
    model->setNewProgession(replaced ? 0 : 1, syncType_);
}

void BackupStartEventParser::parseRestoreBegin(Model model, const QDomElement& /*event*/, lastRequestType_t /*kind*/)
{
    // A restore reports its own errors at its end, not those of the last
    // backup.
    model->resetErrors();
    numbersFilesFull_ = 0;
    model->sendPreSyncEnd();
}

void BackupStartEventParser::parseRestoreInfo(Model model, const QDomElement& event, lastRequestType_t kind)
{
    if (kind != core::REQ_COPY_INFO)
        return;
    QString count;
    // An event without a usable count returns before the counter moves, so it takes no number in
    // the initRestore() sequence.
    if (!onlyDescendantText(event, QStringLiteral("count"), count))
        return;
    model->initRestore(numbersCopyInfo_);
    ++numbersCopyInfo_;
    model->setMaxItem(count.toInt(), SSEP_FILES);
}

void BackupStartEventParser::parseRestoreFile(Model model, const QDomElement& event, lastRequestType_t kind)
{
    if (kind != core::REQ_FS_EVENT)
        return;
    QString status;
    // The status is handed back beside the item because FOLDER_NOP is not in the table: the item's
    // action is then -1, and only the word itself shows that a step is due.
    const SyncedItem item = readItem(event, true, status);
    bool replaced = false;
    // A file that was not copied gets its line here but no step below. For FOLDER_NOP, replaced
    // stays false, so it counts as a full step.
    if (item.getActionType() != -1)
        replaced = logItem(model, item, SSEP_FILES);
    // A folder the restore found in place counts; it has no line.
    if (status == QLatin1String("COPIED") || status == QLatin1String("FOLDER_NOP"))
        model->setNewProgession(replaced ? 0 : 1, SSEP_FILES);
}

void BackupStartEventParser::parseRestoreEnd(Model model, const QDomElement& event, lastRequestType_t kind)
{
    if (kind != core::REQ_COPY_END)
        return;
    // The status comes from this event alone; backupEndStatus belongs to backups. The resets after
    // it let the next restore begin with a fresh line and number its "copy_info" events from 0
    // again.
    model->endSync(firstChildText(event, QStringLiteral("status")));
    prevItem_ = SyncedItem();
    numbersCopyInfo_ = 0;
}

void BackupStartEventParser::parseMailerBackup(Model model, const QDomElement& event, lastRequestType_t /*kind*/)
{
    const QDomElement log = event.firstChildElement(QStringLiteral("log"));
    if (log.isNull())
        return;
    SyncedItem item;
    const QDomElement action = log.firstChildElement(QStringLiteral("action"));
    if (!action.isNull()) {
        // Only the low 16 bits are the action, so a code of 65552 (0x10010) becomes 16 and the
        // line is dropped.
        const int code = action.attribute(QStringLiteral("code")).toInt() & 0xFFFF;
        if (code == kMailerIgnoredAction)
            return;
        item.setActionType(code);
    }
    const QDomElement error = log.firstChildElement(QStringLiteral("error"));
    if (!error.isNull())
        item.setErrorCode(error.attribute(QStringLiteral("code")).toInt());
    // Without an action element this is a null element; the texts read from it are empty, and the
    // line is logged all the same.
    const QDomElement described = action.firstChildElement(QStringLiteral("item"));
    item.setType(firstChildText(described, QStringLiteral("itemtype")));
    // The type must be set first: getItemDescription() needs it as a number, and it is read back
    // from the item.
    item.setName(getItemDescription(described, item.getType()));
    model->addItemSynced(item, SSEP_MAILER);
    // Mail lines are always added and do not replace one another, but they are still remembered,
    // so a file line that follows is compared with the mail line that is then on top.
    prevItem_ = item;
}

void BackupStartEventParser::parseSyncMailerProgress(Model model, const QDomElement& event,
                                                     lastRequestType_t /*kind*/)
{
    const QDomElement progress = event.firstChildElement(QStringLiteral("progress"));
    const QString max = progress.attribute(QStringLiteral("max"));
    // One event carries either a maximum or an increment; if both are there the maximum wins. An
    // increment counts as a single step whatever its value.
    if (!max.isEmpty()) {
        numMailerItemToBackup = max.toInt();
        model->setMaxItem(numMailerItemToBackup, SSEP_MAILER);
        if (!syncLogDisplaying) {
            model->sendPreSyncEnd();
            syncLogDisplaying = true;
        }
    } else if (!progress.attribute(QStringLiteral("increment")).isEmpty()) {
        model->setNewProgession(1, SSEP_MAILER);
    }
}

void BackupStartEventParser::parseSyncMailerEndStatus(Model model, const QDomElement& event,
                                                      lastRequestType_t /*kind*/)
{
    const QDomElement status = event.firstChildElement(QStringLiteral("as_xml"))
                                   .firstChildElement(QStringLiteral("mailsync"))
                                   .firstChildElement(QStringLiteral("status"));
    // Without a status element the model keeps the error flag it had; any text other than "error"
    // sets the flag to false.
    if (!status.isNull())
        model->setMailerBackupError(status.text() == QLatin1String("error"));
}

QString BackupStartEventParser::getItemDescription(const QDomElement& item, int type)
{
    QString detail;
    // The type selects which child describes the item; types not named here use the subject. A
    // missing child leaves the part after " : " empty, except for type 32, where a missing date
    // reads as 0 and so shows the start of 1970.
    if (type == 8 || type == 512) {
        detail = firstChildText(item, QStringLiteral("name"));
    } else if (type == 32) {
        const QDateTime date =
            QDateTime::fromSecsSinceEpoch(firstChildText(item, QStringLiteral("datemodif")).toLongLong());
        // The interface language is not known to this program yet: the
        // English form.
        detail = core::LanguageUtils::convertDateInLanguage(date, QString());
    } else {
        detail = firstChildText(item, QStringLiteral("subject"));
    }
    return model::ModelLazyFactory::getSyncLogModel()->typeToTranslatedTag(type) + QLatin1String(" : ") + detail;
}

// A separate entry beside parseEvent(), with its own null test, because a mail restore reports to
// a different model. Kinds other than 79 and 80 are ignored.
void BackupStartEventParser::parseRestoreMailerEvent(MailerRestoreModel model, const QDomElement& event,
                                                     lastRequestType_t kind)
{
    if (model.isNull())
        return;
    if (static_cast<int>(kind) == kMailerRestoreEnd)
        parseRestoreMailerProgressEnd(model, event);
    else if (static_cast<int>(kind) == kMailerRestoreProgress)
        parseRestoreMailerProgress(model, event);
}

void BackupStartEventParser::parseRestoreMailerProgressBegin(MailerRestoreModel /*model*/,
                                                             const QDomElement& /*event*/)
{
}

void BackupStartEventParser::parseRestoreMailerProgress(MailerRestoreModel model, const QDomElement& event)
{
    const QDomElement progress = event.firstChildElement(QStringLiteral("progress"));
    const QString type = progress.attribute(QStringLiteral("syncType"));
    const QString max = progress.attribute(QStringLiteral("max"));
    const QString increment = progress.attribute(QStringLiteral("increment"));
    // Folders and items have separate maxima and counters. Unlike in the mail backup, the value of
    // the increment is passed on, so an increment of 5 moves the progress by 5. A missing or
    // unknown syncType changes nothing.
    if (type.compare(QLatin1String("folder"), Qt::CaseInsensitive) == 0) {
        if (!max.isEmpty())
            model->setMaxFolder(max.toInt());
        else if (!increment.isEmpty())
            model->setNewProgessionFolder(increment.toInt());
    } else if (type.compare(QLatin1String("item"), Qt::CaseInsensitive) == 0) {
        if (!max.isEmpty())
            model->setMaxItem(max.toInt());
        else if (!increment.isEmpty())
            model->setNewProgessionItem(increment.toInt());
    }
}

void BackupStartEventParser::parseRestoreMailerProgressEnd(MailerRestoreModel model, const QDomElement& event)
{
    // The status is an attribute here, not a child element as in the file events. Without a "sync"
    // element it is empty, and the restore is still ended.
    model->endSync(event.firstChildElement(QStringLiteral("sync")).attribute(QStringLiteral("status")));
}

} // namespace parser
} // namespace qx
