/*
 * Counts the steps reported during a restore and passes on running totals, not increments, through
 * its signals.
 */
#include "model/BackupMailerRestoreProgressModel.h"

namespace qx {
namespace model {

void BackupMailerRestoreProgressModel::startSync(int kinds)
{
    synching = true;
    emit signal_syncStarted(kinds);
}

void BackupMailerRestoreProgressModel::setMaxItem(int count)
{
    maxItem = count;
    // Items restart with each new maximum: after setMaxItem(10), increments of 3 and 4 send 3,
    // then 7.
    itemProgress = 0;
    emit signal_syncMaxItemSetted(count);
}

void BackupMailerRestoreProgressModel::setMaxFolder(int count)
{
    maxFolder = count;
    emit signal_syncMaxFolderSetted(count);
}

void BackupMailerRestoreProgressModel::setNewProgessionItem(int increment)
{
    itemProgress += increment;
    emit signal_syncProgressedItem(itemProgress);
}

void BackupMailerRestoreProgressModel::setNewProgessionFolder(int increment)
{
    folderProgress += increment;
    emit signal_syncProgressedFolder(folderProgress);
}

void BackupMailerRestoreProgressModel::endSync(QString status)
{
    // The state is cleared before the signal, so a directly connected slot already sees
    // isSynching() false.
    synching = false;
    maxFolder = 0;
    maxItem = 0;
    folderProgress = 0;
    itemProgress = 0;
    emit signal_syncEnded(status, 0, QString());
}

} // namespace model
} // namespace qx
