/*
 * Flattens a profile into a single string by reading its getters in a fixed order, so two profiles
 * can be checked with one string comparison.
 */
#pragma once
// Every field of a backup profile that its document carries, on one line
// ("|" between fields), so that tests compare profiles at a glance.

#include "model/BackupProfileModel.h"

#include <QString>
#include <QStringList>

namespace qx {
namespace test {

// Position identifies a field, so adding or reordering an entry changes the expected strings of
// the tests that compare them.
inline QString profileFields(const model::BackupProfileModel& p)
{
    // Flags and a raw size of 0 become "-" instead of being dropped, which keeps the later fields
    // in place: an unencrypted profile has "-" where an encrypted one has "crypt". Text getters
    // are taken as they are, so an empty one leaves two bars side by side.
    return QStringList{p.getUid(),
                       p.getCreationDate().toString(Qt::ISODate),
                       p.getProfileName(),
                       QString::number(p.getPlatform()),
                       p.getHostId(),
                       p.isDefaultProfile() ? "default" : "-",
                       p.getNumberOfFile(),
                       p.getRawSize() ? QString::number(p.getRawSize()) : "-",
                       p.getLastBackupDate(),
                       p.isEncrypted() ? "crypt" : "-",
                       p.getControl(),
                       p.getControlTest(),
                       p.getProfileHint(),
                       p.getOnlineLogin(),
                       p.getOnlinePwd(),
                       p.getProviderID(),
                       p.getUsedOnlineSpace(),
                       p.getTotalOnlineSpace(),
                       p.isAutoOnlineBackup() ? "auto" : "-",
                       p.backupVaultOnline() ? "vault" : "-",
                       p.getUseOnlineAccount() ? "online" : "-",
                       p.getOnlineDropFolder(),
                       p.getVersionNumber(),
                       p.getProfileLanguageBackup()}
        .join('|');
}

} // namespace test
} // namespace qx
