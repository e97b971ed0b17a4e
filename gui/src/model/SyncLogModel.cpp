/*
 * Turns synced items into table rows and raises the error, full-disk and first-line notices as
 * they arrive. The code tables, the translated text lists and the lookups share one index, so
 * slot_localize has to fill the lists before a lookup; the constructor sees to that. Rows store
 * items rather than texts, and data() resolves their codes each time a view asks.
 */
#include "model/SyncLogModel.h"

#include "core/AppActionController.h"

namespace qx {
namespace model {

namespace {

struct CodeKey {
    int code;
    const char* key;
};

// The order ties this table to kindTexts_: code 4 is found at index 2, and the text at index 2 is
// the translation of its key.
const CodeKey kKinds[] = {
    {1024, "QT_ITEM_BOOKMARK"}, {64, "QT_ITEM_CALENDAR"}, {4, "QT_ITEM_CONTACT"},
    {512, "QT_ITEM_FILE"},      {8, "QT_ITEM_FOLDER"},    {2, "QT_ITEM_MAIL"},
    {32, "QT_ITEM_NOTE"},       {16384, "QT_ITEM_POST"},  {128, "QT_ITEM_TASK"},
};

const char kUnknown[] = "QT_SYNC_OS_UNKNOWN_ERROR";

// The codes have gaps, so a text is found by position and not by code: 260 is at index 11 of
// actionTexts_.
const CodeKey kActions[] = {
    {1, "QT_SYNC_DIALOG_LOG_COPY"},
    {2, "QT_SYNC_DIALOG_LOG_UPDATE"},
    {4, "QT_SYNC_DIALOG_LOG_REMOVE"},
    {16, "QT_SYNC_BUTTON_FIND"},
    {32, "QT_SYNC_DIALOG_LOG_MOVE"},
    {64, "menus.menuPrincipal.download"},
    {128, "QT_SYNC_ACTION_INSTALL"},
    {256, "QT_BACKUP_BCKP_BACKUP_PANEL_STATUS_BACKINGUP"},
    {257, "QT_BACKUP_BCKP_BACKUP_PANEL_STATUS_BACKEDUP"},
    {258, "QT_BACKUP_BCKP_BACKUP_PANEL_STATUS_UPDATED"},
    {259, "QT_BACKUP_BCKP_BACKUP_PANEL_STATUS_UPDATING"},
    {260, "QT_BCKP_ACTION_DELETING"},
    {261, "QT_BCKP_ACTION_DELETED"},
    {262, "QT_BACKUP_BCKP_BACKUP_PANEL_STATUS_MOVING"},
    {263, "QT_BACKUP_BCKP_BACKUP_PANEL_STATUS_MOVED"},
    {264, "BCKP_BACKUP_PANEL_STATUS_ERROR"},
    {265, "BCKP_BACKUP_PANEL_STATUS_ERROR_DISK_FULL"},
    {272, "QT_BCKP_HASH_ERROR"},
};

const int kColumns = 3;
const int kMarkSize = 20;
const int kFullDisk = 769;

// A linear search that returns the position of the first match, or -1 when the table lacks the
// code; callers turn -1 into the fallback text.
template <std::size_t N>
int indexOf(const CodeKey (&table)[N], int code)
{
    for (std::size_t i = 0; i < N; ++i)
        if (table[i].code == code)
            return static_cast<int>(i);
    return -1;
}

} // namespace

SyncLogModel::SyncLogModel(QObject* parent) : QxAbstractTableModel<SyncedItem>(parent)
{
    slot_localize();
}

SyncLogModel::~SyncLogModel() = default;

int SyncLogModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumns;
}

QVariant SyncLogModel::data(const QModelIndex& index, int role) const
{
    // itemAt() does not check its row, so stale or foreign indexes have to be turned away here.
    if (!index.isValid() || index.model() != this || index.row() < 0 || index.column() < 0 ||
        index.row() >= rowCount() || index.column() >= kColumns)
        return QVariant();
    const SyncedItem& item = itemAt(index.row());
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case 0:
            return actionToTranslatedTag(item.getActionType());
        case 1:
            return typeToTranslatedTag(item.getType());
        default:
            return item.getDiplayName();
        }
    case Qt::DecorationRole:
        if (index.column() == 0)
            return mark(item.getErrorCode() != 0);
        return QVariant();
    case Qt::TextAlignmentRole:
        if (index.column() < 2)
            return int(Qt::AlignCenter);
        return QVariant();
    default:
        return QVariant();
    }
}

QVariant SyncLogModel::headerData(int /*section*/, Qt::Orientation /*orientation*/, int /*role*/) const
{
    return QVariant();
}

void SyncLogModel::add(QSharedPointer<SyncedItem> item)
{
    // The item is read here, before it is moved into the base class below, so it must not be null.
    if (item->getErrorCode() != 0) {
        error_ = true;
        // Type 769 with code 5 counts as a full disk, as does code 769 with any type; type 769
        // with code 6 only sets the error flag.
        const bool fullDisk =
            (item->getErrorType() == kFullDisk && item->getErrorCode() == 5) || item->getErrorCode() == kFullDisk;
        if (fullDisk)
            noteDiskFull();
    }
    QxAbstractTableModel<SyncedItem>::add(std::move(item));
    // In a batch the line shows at its end; the run's first line starts the
    // window's spinner now, before the run's end (in the same tick) stops it.
    if (isFirstItemPending()) {
        // Cleared before the signal, so that a receiver that adds another item does not set off a
        // second announcement.
        setFirstItemPending(false);
        emit signal_fistItemAdded();
    }
}

void SyncLogModel::noteDiskFull()
{
    error_ = true;
    if (diskFullAnnounced_)
        return;
    // Set before the signal, because a receiver that runs an event loop can let further full-disk
    // items in before emit returns.
    diskFullAnnounced_ = true;
    emit signal_diskFull();
}

// Leaves error_ as it is: emptying the rows re-arms the full-disk notice, while the error flag
// falls only through setError(false).
void SyncLogModel::clear()
{
    QxAbstractTableModel<SyncedItem>::clear();
    diskFullAnnounced_ = false;
}

void SyncLogModel::setError(bool error)
{
    error_ = error;
    if (!error)
        diskFullAnnounced_ = false;
}

// The reference points into the model's own texts, so it must not be kept across slot_localize,
// which rebuilds them.
const QString& SyncLogModel::typeToTranslatedTag(int code) const
{
    const int i = indexOf(kKinds, code);
    return i < 0 ? unknownText_ : kindTexts_.at(i);
}

const QString& SyncLogModel::actionToTranslatedTag(int code) const
{
    const int i = indexOf(kActions, code);
    return i < 0 ? unknownText_ : actionTexts_.at(i);
}

void SyncLogModel::slot_localize()
{
    using core::AppActionController;
    // Without emptying the list first, a second run would append the new texts behind the old ones
    // and the lookups would go on answering the old language.
    kindTexts_.clear();
    for (const CodeKey& kind : kKinds)
        kindTexts_ << AppActionController::translate(QLatin1String(kind.key));
    unknownText_ = AppActionController::translate(QLatin1String(kUnknown));
    actionTexts_.clear();
    for (const CodeKey& action : kActions)
        actionTexts_ << AppActionController::translate(QLatin1String(action.key));
}

const QPixmap& SyncLogModel::mark(bool failed) const
{
    QPixmap& kept = failed ? failed_ : valid_;
    // A null pixmap means not loaded yet. If the image cannot be loaded the kept one stays null,
    // and the next call tries again.
    if (kept.isNull()) {
        const QPixmap image(failed ? QStringLiteral(":/res/images/error.png")
                                   : QStringLiteral(":/res/images/backup-valid.png"));
        kept = image.scaled(kMarkSize, kMarkSize, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    }
    return kept;
}

} // namespace model
} // namespace qx
