#pragma once
// The vault main window of the shipped edition and its pop-ups, over the
// fake engine with a scripted vault, each in the state its screenshot
// shows.

class QWidget;
class QRect;

namespace screenshots {

enum class VaultMain { Empty, Listed, Offer, Logged };
QWidget* vaultMain(VaultMain state);
QWidget* vaultReentryWindow();
QWidget* vaultTutorial();
QWidget* vaultPleaseWaitStop();
// The window with the list's context menu open on a file (the picture of
// the screen where both stand).
QWidget* vaultContextMenu();
// An add in progress: the picture of the screen taken as the poller hands
// out the add's first "sync_item" (the window and its pop-up).
QWidget* vaultAddInProgress();
// The messages that end an add which was not a success, as the vault
// controller shows them.
enum class VaultAddEnd { NoSpace, ReadOnly, PartlyFailed };
QWidget* vaultAddMessage(VaultAddEnd end);
// A restore's failure report: items not restored, on a destination that
// filled up and with a link in the way.
QWidget* vaultRestoreErrors();
// The questions on taken names: a restore over many or one different file,
// an add of a file or of a folder the vault folder holds.
enum class VaultClash { RestoreMany, RestoreOne, AddFile, AddFolder };
QWidget* vaultClashQuestion(VaultClash which);

} // namespace screenshots
