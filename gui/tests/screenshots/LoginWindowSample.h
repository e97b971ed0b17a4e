#pragma once
// The vault login window on each of its three first pages, and the
// manager's tray menu, in the shipped edition over the fake engine.

class QWidget;

namespace screenshots {

enum class LoginWindowPage { Install, Setup, Login };
QWidget* vaultLoginWindow(LoginWindowPage page);
QWidget* managerTrayMenu();

} // namespace screenshots
