#pragma once
// The modal dialog in which the user changes the password and the hint of
// the vault chosen for login (the login model's profile): the old password,
// the new one twice and the hint (PasswordHintWidget, name row hidden: only
// the password rules judge, so a vault whose name the rule for new names
// would refuse, "v1.2", can change its password). The
// caller builds it on its stack, runs exec() and drops it; exec() returns
// Accepted only after a successful change.
//
// OK is enabled only while the form reports valid input. Its click writes
// every field into the profile and judges them again; input the rules refuse
// stays in the fields with its message below them and nothing is sent.
// Otherwise the profile gets the old password and the new hint, and the
// edition's action controller is asked to change the password
// (IActionController::changeProfilePassword). OK stays disabled from then
// until the result arrives (signal_pwdChangeResult, queued):
//   ""           the change is done: the dialog ends Accepted;
//   "WRONG_PWD"  "QT_SYNC_IHM_PASSWORD_CHANGE_ERROR" below the form, the
//                refused old password emptied from its field;
//   other        "QT_BACKUP_BCKP_AN_ERROR_HAS_OCCURED" below the form;
// after an error OK follows the form's verdict again. The controller
// answers a request it refuses with "CHANGE_PWD_ERROR", so the dialog never
// waits for an answer that cannot come.
//
// The hint: between attempts the profile carries the vault's saved hint and
// the dialog holds the one typed; Cancel or a close from the window system
// puts the saved hint back and ends Rejected (without signal_windowClosed).
// Whenever the dialog ends, the old, new and confirmation entries are
// emptied in the profile, so no password outlives the dialog there.
//
// Threads: the GUI thread only.

#include "view/frame/QxWindow.h"

#include <QSharedPointer>
#include <QString>

#include <memory>

namespace Ui {
class ChangePasswordWidget;
}

namespace qx {
namespace core {
class IActionController;
}
namespace model {
class BackupProfileModel;
class LoginProfileModel;
} // namespace model

namespace view {

class PasswordHintWidget;

class ChangePasswordWidget : public QxWindow {
    Q_OBJECT

  public:
    ChangePasswordWidget(QSharedPointer<model::LoginProfileModel> loginModel, QWidget* parent = nullptr);
    ~ChangePasswordWidget() override;

    void done(int result) override;

    PasswordHintWidget* passwordForm() const { return m_passwordForm; }
    bool isWaiting() const { return m_waiting; }

  public slots:
    void slot_localize();

  protected slots:
    void slot_clickCancelButton() override;
    void slot_clickOkButton() override;

  protected:
    void closeEvent(QCloseEvent* event) override;

  private slots:
    void slot_checkError(const QString& message);
    void slot_validateForm(bool valid);
    void slot_pwdChangeResult(const QString& result);

  private:
    void initGraphic();
    void initConnect();
    void reinitialHint();
    void showError(const QString& key);
    // The old, new and confirmation entries of the profile.
    void clearPasswords();

    std::unique_ptr<Ui::ChangePasswordWidget> m_ui;
    QSharedPointer<model::LoginProfileModel> m_loginModel;
    QSharedPointer<model::BackupProfileModel> m_profile;
    QSharedPointer<core::IActionController> m_controller;
    PasswordHintWidget* m_passwordForm = nullptr;
    QString m_savedHint;
    QString m_typedHint;
    bool m_formValid = false;
    // From the click on OK until the controller's answer.
    bool m_waiting = false;
};

} // namespace view
} // namespace qx
