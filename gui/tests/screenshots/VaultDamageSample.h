#pragma once
// A damaged vault as the shipped edition shows it, over the fake engine: the
// message of a damaged catalogue, the login page with a damaged vault
// chosen, the message its Login shows, and the folder damage shown after
// login.

class QWidget;

namespace screenshots {

QWidget* damagedCatalogueMessage();
QWidget* damagedVaultAtLogin();
QWidget* damagedVaultMessage();
QWidget* folderDamageMessage();

} // namespace screenshots
