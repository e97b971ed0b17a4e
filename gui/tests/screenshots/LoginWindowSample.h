#pragma once
// The vault login window on each of its three first pages, and the
// manager's tray menu, in the shipped edition over the fake engine.

class QWidget;

namespace screenshots {

// InstallNoDrive: the install page with no drive plugged; SetupFromLogin:
// the creation page opened by the login page's new-vault button, with its
// Back control; SetupDataFolder: the creation page after the engine refused
// the vault in a data folder that cannot be written.
enum class LoginWindowPage { Install, InstallNoDrive, Setup, SetupFromLogin, SetupDataFolder, Login };
QWidget* vaultLoginWindow(LoginWindowPage page);
QWidget* managerTrayMenu();
// The quit check's message box for a data folder that cannot be used, for
// each cause (core::DataFolderCheck::Cause).
QWidget* dataFolderMessage(int cause);

} // namespace screenshots
