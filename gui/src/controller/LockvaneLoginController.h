#pragma once
// Everything before a vault is open, for the vault login window: which page
// comes first, the copy of the program onto the chosen drive, the creation
// of a vault and its opening. The window connects the signals and calls
// startLogin(); the pages' requests reach the three public slots.
//
// The first page (startLogin):
//   - a configuration under the install folder: the vaults are listed
//     (those the engine cannot read too, marked damaged), the first becomes
//     the login model's profile, its language (a damaged one has none) the
//     interface language (signal_languageChanged), then signal_openLogin();
//     a configuration without any vault: signal_openSetup();
//   - no configuration (the engine's check does not see one) but a vault
//     whose folder cannot be read: the login page as above, that vault in
//     its list;
//   - no configuration: signal_openSetup() when no install step is needed
//     (the program runs from its drive's root, or the command line gives a
//     data path or --skipInstaller), else signal_openInstall().
// Installing (slot_dirCommited): the running bundle is copied into the
// install folder the page chose; the copy counts once its program (with
// the executable bit) and the engine library beside it are there with their
// sources' sizes (isCopyComplete; nothing is started). On success no
// install step is needed any more, the wait ends, the engine's data path becomes the install folder
// and startLogin() runs again; on failure the warning
// "QT_BACKUP_BCKP_POP_INSTALL_FAILED" shows and the wait ends (the page
// stays); so it does for a copy that is not complete.
// Creating (slot_createVault) answers as kind 5: an error ends the wait
// with signal_profileCreationError; success records the program's version
// as the accepted agreement in "eula.xml" of the install folder's data
// folder (the creation page sends nothing without its box ticked; the
// agreement file of the copy that runs is written at the login window's
// opening, elsewhere), installs the companion manager
// when asked, makes the vault the engine's default profile when the profile
// manager says so and opens it with its first password. When it cannot be
// opened, "QT_BACKUP_BCKP_AN_ERROR_HAS_OCCURED" shows, the wait ends and
// startLogin() runs again (the vault exists now).
// Opening (slot_openProfile): the login model's profile with the typed
// password; a refused name ends the wait with signal_profileOpenError(true),
// but a vault the engine cannot read (marked damaged, or refused with code
// 79, its settings, or 13, its folder) ends it with the message that says
// why, with the path the engine gave (DamageMessages::makeVaultMessage), and
// the login page stays.
// A refused password (a refused name or kind 51) is emptied in the login
// model, and in the vault's model where it holds it, before the refusal is
// signalled.
// The load answers as kind 8 (error: signal_profileCreationError; success:
// the vault's options marked set up and saved, the vault made the default
// profile, its settings file opened, a staging folder that a killed
// restore left removed (RestoreStaging::removeLeftOver), the password that
// opened it kept only as the login model's verifier, the typed and entered
// passwords emptied,
// then signal_openMainScreen(), the last thing done), 51 (wrong password:
// signal_profileOpenError(false)) or 65 (no options file). For 65 after
// the engine reported the vault's catalogue damaged: the typed password
// emptied, the damage shown with the catalogue's path
// (DamageMessages::makeCatalogueMessage) and startLogin() again; without a
// reported damage: the error "QT_BCK_ERROR_LOADING_DLL", then the program
// quits from the event loop, never inside the poller's dispatch. Every
// other kind is ignored.
// Each request that raised the wait lowers it at its end.
//
// Threads: the GUI thread only.

#include "core/RequestResult.h"

#include <QObject>
#include <QSharedPointer>

namespace qx {
namespace core {
class AppActionController;
class BackupActionController;
} // namespace core
namespace model {
class BackupProfileModel;
}

namespace controller {

class LockvaneLoginController : public QObject {
    Q_OBJECT

  public:
    LockvaneLoginController();
    ~LockvaneLoginController() override;

    void startLogin();
    // No install step is needed (any more).
    bool isInstalled() const { return installed_; }
    // The copy of the running program `source` (a bundle, or the program
    // alone) in the folder `destination` is complete.
    static bool isCopyComplete(const QString& source, const QString& destination);

  signals:
    void signal_languageChanged();
    void signal_showPleaseWait();
    void signal_hidePleaseWait();
    void signal_profileCreationError(qx::core::RequestResult result);
    void signal_openSetup();
    void signal_openLogin();
    void signal_openInstall();
    void signal_profileOpenError(bool isErrorName = false);
    void signal_openMainScreen();
    void signal_profileDeleted();

  public slots:
    void slot_createVault();
    void slot_openProfile();
    void slot_dirCommited();

  private slots:
    void slot_processRequestResult(qx::core::lastRequestType_t kind, qx::core::RequestResult result);

  private:
    void installEnd();
    void vaultCreated();
    void vaultLoaded();
    void forgetRefusedPassword();

    QSharedPointer<model::BackupProfileModel> profileModel_;
    QSharedPointer<core::BackupActionController> backupActionController_;
    QSharedPointer<core::AppActionController> appActionController_;
    bool installed_;
};

} // namespace controller
} // namespace qx
