#pragma once
// Windows of the shipped edition shown in states the other samples do not:
// the progress window of a vault restore (running, ended), the settings
// window on its "Backup Settings" tab with the date field (manager offered,
// or installed with the default-profile chooser), the vault's restore
// dialog from the online storage (no destination choice), the settings
// window of an online edition on its online rule, and the warning that no
// program opens a file taken out of the vault.

class QWidget;

namespace screenshots {

QWidget* restoreProgressSample(bool ended);
QWidget* settingsBackupTabSample(bool managerInstalled);
QWidget* vaultRestoreDialogSample();
QWidget* onlineEditionSettingsSample();
QWidget* noProgramMessageSample();

} // namespace screenshots
