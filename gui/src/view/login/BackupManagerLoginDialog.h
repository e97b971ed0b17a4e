#pragma once
// The password of one known profile, asked when the backup manager's
// default profile is encrypted and the application flow controller opens it
// by itself: the profile's hint, its name and the request to type the
// password, above a masked field and a wrong-password line.
//
// setProfileManager(name, hint) writes the explanation (as plain text: the
// hint is the user's own and is never read as markup) and empties the
// field. OK hides the dialog and the wrong-password line and emits
// signal_login(name, typed password); the field keeps what was typed, so
// the same dialog shown again after setBadPassword(true) still holds it.
// The next edit hides the wrong-password line. Cancel, and a close from the
// window system, end the dialog Rejected (rejected()): the owner's way back
// to the login window. signal_loginCanceled() is declared for the owner and
// never emitted.
//
// Threads: the GUI thread only.

#include "view/frame/QxWindow.h"

#include <QSharedPointer>
#include <QString>

#include <memory>

namespace Ui {
class BackupManagerLoginDialog;
}

namespace qx {
namespace view {

class BackupManagerLoginDialog : public QxWindow {
    Q_OBJECT

  public:
    // The name comes with setProfileManager; `profile` is not used.
    BackupManagerLoginDialog(const QString& profile, QWidget* parent);
    ~BackupManagerLoginDialog() override;

    void setProfileManager(const QString& profileName, const QString& hint);
    void setBadPassword(bool shown);

  signals:
    void signal_login(QString profileName, QString password);
    void signal_loginCanceled();

  public slots:
    void slot_clickOkButton() override;

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    std::unique_ptr<Ui::BackupManagerLoginDialog> m_ui;
    QSharedPointer<QWidget> m_content;
    QString m_profileName;
    QString m_hint;
};

} // namespace view
} // namespace qx
