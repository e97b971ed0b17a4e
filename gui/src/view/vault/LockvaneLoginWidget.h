#pragma once
// The login page of the vault login window, and its reduced form that asks
// for the password again before a hidden vault shows.
//
// LockvaneLoginWidget: the vaults the engine lists (in its order, those it
// cannot read marked), the password field, the hint link, the
// password change link, the add and delete buttons, an error line and the
// login button. Choosing a vault makes it the login model's profile and
// switches the interface language to the vault's (the first vault's before
// the page first shows); the hint link returns to its link state. A
// damaged vault is listed with the warning mark, "(damaged)" in its tool
// tip; choosing it keeps the language, empties and disables the password
// field, hides the hint and change links (their room kept) and shows why it
// cannot be opened in the error line; its Login leads to the controller's
// message with the path. Login (the button,
// Return or keypad Enter) stores the typed password in the login model and
// emits signal_openProfile(); the field keeps its text until a refusal
// (slot_profileOpenError) empties it as the error line shows. Typing hides
// the error line.
//
// The hint is shown on demand, as the hint prefix, ": " and the vault's
// hint (possibly nothing); it is never logged. The vault limit of the
// edition (getMaxProfiles, when positive) answers a new vault with the
// warning "QT_BACKUP_MAX_PROFILES".
//
// Deletion asks twice (DeleteProfileWidget); a cancel at either step sends
// nothing. The engine taking the request shows the please-wait pop-up until
// slot_profileDeletedUpdate() (the deletion's end), which refills the list
// and emits signal_profileListEmpty() when no vault is left. A request the
// engine refuses shows no pop-up (a former one is hidden) and
// "QT_BACKUP_BCKP_AN_ERROR_HAS_OCCURED" in the error line.
//
// LockvaneSleepLoginWidget: title, password, hint and login only. It never
// asks the engine: the typed text is checked against the login model's
// password verifier (no verifier, or an empty text, never matches), the
// field is emptied after each try, and a match emits signal_pwdOK(); a
// mismatch shows the error line.
//
// Threads: the GUI thread only.

#include <QList>
#include <QSharedPointer>
#include <QWidget>

#include <memory>

namespace Ui {
class LockvaneLoginWidget;
}

namespace qx {
namespace core {
class BackupActionController;
}
namespace model {
class LoginProfileModel;
class ProfileModel;
} // namespace model

namespace view {

class PleaseWaitDialog;

class LockvaneLoginWidget : public QWidget {
    Q_OBJECT

  public:
    // With readVaults, the vault list is read at once.
    LockvaneLoginWidget(bool readVaults, QWidget* parent = nullptr);
    ~LockvaneLoginWidget() override;

    void initVaultList();
    const QList<QSharedPointer<model::ProfileModel> >& vaults() const { return m_vaults; }
    PleaseWaitDialog* pleaseWait() const { return m_pleaseWait.get(); }

  signals:
    void signal_openProfile();
    void signal_profileListEmpty();
    void signal_newProfile();

  public slots:
    void slot_profileDeletedUpdate();
    void slot_profileOpenError(bool pNameError = false);

  protected slots:
    virtual void slot_loginProfile();
    void slot_profileSelectionChanged(int index);
    void slot_createVault();
    void slot_deleteVault();

  private slots:
    void slot_localize();
    void slot_displayHint();
    void slot_displayChangePassword();
    void slot_passwordChange(const QString& text);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // The error line with the message of the key.
    void showError(const QString& key);

    std::unique_ptr<Ui::LockvaneLoginWidget> m_ui;
    QSharedPointer<model::LoginProfileModel> m_loginModel;

  private:
    void setHintText();

    QList<QSharedPointer<model::ProfileModel> > m_vaults;
    QSharedPointer<core::BackupActionController> m_controller;
    std::unique_ptr<PleaseWaitDialog> m_pleaseWait;
};

class LockvaneSleepLoginWidget : public LockvaneLoginWidget {
    Q_OBJECT

  public:
    explicit LockvaneSleepLoginWidget(QWidget* parent = nullptr);

  signals:
    void signal_pwdOK();

  protected slots:
    void slot_loginProfile() override;
};

} // namespace view
} // namespace qx
