#pragma once
// The pages of the vault's first window in the shipped edition, over the
// fake engine with scripted drives and vaults, each in the state its
// screenshot shows.

class QWidget;

namespace screenshots {

// The shipped edition's look (its style sheet on the application) and the
// English texts.
void vaultEditionLook();

enum class InstallState { Default, Checked, Low, NoDrive };
QWidget* installPage(InstallState state);
QWidget* vaultSetupError();
// The creation page with valid passwords and a name it refuses (too long,
// or holding a tab), its reason in the error line.
QWidget* vaultSetupRefusedName(bool tooLong);
QWidget* vaultLoginHint();
// The delete dialog in its first (box ticked) or second stage.
QWidget* deleteVault(bool secondStage);
// The re-entry page after a wrong password.
QWidget* vaultReentry();

} // namespace screenshots
