/*
 * Keeps the counts, run flag and error mask of a backup or restore, and reports changes to them
 * through signals. A run opens with startSync; progress goes into one of two totals, while handled
 * items go to the shared log and their error types gather in one bit mask. endSync closes the run,
 * clearing the counts and passing the mask on.
 */
#include "model/SyncStartModel.h"

#include "branding/BrandingSingleton.h"
#include "model/ModelLazyFactory.h"
#include "model/SyncLogModel.h"
#include "model/SyncMailOptionsModel.h"
#include "parser/BackupStartEventParser.h"

namespace qx {
namespace model {

namespace {

// The one edition whose setMaxItem also restarts the count.
const int kRestartingProductLine = 2;

QSharedPointer<branding::IBranding> edition()
{
    return branding::BrandingSingleton::getBranding();
}

} // namespace

SyncStartModel::SyncStartModel()
    : itemProgress(0), mailerProgress(0), maxItem(0), synching(false), typeLog(0), errorTypes(0),
      mailerBackupError(false)
{
    static const int registered = qRegisterMetaType<SSEP_syncType_t>();
    Q_UNUSED(registered);
}

SyncStartModel::~SyncStartModel() = default;

void SyncStartModel::setMailerBackupError(bool error)
{
    mailerBackupError = error;
    emit signal_mailerBackupStatus(!error);
}

void SyncStartModel::startSync(int kinds)
{
    synching = true;
    errorTypes = 0;
    emit signal_syncStarted(kinds);
}

void SyncStartModel::initRestore(int number)
{
    emit signal_restoreStarted(number);
}

void SyncStartModel::sendPreSyncEnd()
{
    emit signal_preSyncEnded();
}

void SyncStartModel::setMaxItem(int count, SSEP_syncType_t kind)
{
    maxItem = count;
    const QSharedPointer<branding::IBranding> current = edition();
    // Only the item count restarts here; mailerProgress runs on until endSync. With no edition
    // set, nothing restarts.
    if (!current.isNull() && current->getProductLine() == kRestartingProductLine)
        itemProgress = 0;
    emit signal_syncMaxItemSetted(maxItem, kind);
}

void SyncStartModel::setNewProgession(int increment, SSEP_syncType_t kind)
{
    int& count = kind == SSEP_MAILER ? mailerProgress : itemProgress;
    count += increment;
    emit signal_syncProgressed(count, kind);
}

void SyncStartModel::endSync(QString status)
{
    synching = false;
    itemProgress = 0;
    mailerProgress = 0;
    int errors = 0;
    QString count;
    const QSharedPointer<branding::IBranding> current = edition();
    // Copied and cleared before the signal goes out, so the flag serves one endSync only, and a
    // slot that calls startDrop keeps its new flag.
    const bool drop = dropping;
    dropping = false;
    if (drop || current.isNull() || !current->isLockvane()) {
        errors = errorTypes;
        // The types are ORed together, so bit 0 survives a mix: 769 | 770 gives 771 and the count
        // is filled in, while 770 or 776 alone leaves it empty.
        if (errors & 1)
            count = QString::number(parser::BackupStartEventParser::getNumItemNotBackuped());
    }
    emit signal_syncEnded(status, errors, count);
}

void SyncStartModel::startDrop()
{
    errorTypes = 0;
    dropping = true;
}

bool SyncStartModel::isMailerBackedUp() const
{
    return !ModelLazyFactory::getSyncMailOptionsModel()->getSelectedSource().isEmpty();
}

void SyncStartModel::addItemSynced(const SyncedItem& item, SSEP_syncType_t /*kind*/)
{
    errorTypes |= item.getErrorType();
    ModelLazyFactory::getSyncLogModel()->add(QSharedPointer<SyncedItem>::create(item));
    emit signal_itemAdded();
}

void SyncStartModel::replacePrevItem(const SyncedItem& item, SSEP_syncType_t /*kind*/)
{
    // Bits are only added, so the error type of the row being replaced stays in the mask.
    errorTypes |= item.getErrorType();
    ModelLazyFactory::getSyncLogModel()->replace(QSharedPointer<SyncedItem>::create(item));
}

} // namespace model
} // namespace qx
