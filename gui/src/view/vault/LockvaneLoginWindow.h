#pragma once
// The vault edition's first window: one page at a time in the login frame,
// chosen by the vault login controller it owns (made and asked for the
// first page, startLogin(), before the constructor returns):
//   - the install page (InstallWidgetv2): header and the OK button shown
//     ("QT_SYNC_IHM_DIALOG_OK"), OK enabled exactly while the page's last
//     signal_installDriveConnected said a drive is there; OK (or a double
//     click on a drive) commits the drive and the controller copies the
//     program onto it;
//   - the creation page (LockvaneSetupWidget), its creation requests to the
//     controller and the controller's creation errors back to it;
//   - the login page (LockvaneLoginWidget, its vault list read at once), its
//     open requests to the controller, the controller's open errors and
//     deletion ends back to it; its new-vault button and the deletion of
//     the last vault lead to the creation page.
// The creation and login pages show without header, footer or button row.
// Each page asked for is a new one; the one it replaces is hidden and
// released from the event loop (a page may be replaced from inside one of
// its own signals). OK does nothing while no install page is shown.
// The controller's wait signals show and hide the frame's please-wait
// pop-up; its signal_openMainScreen() becomes signal_loginDone(). Shown,
// the window comes to the front, centred on the screen.
//
// Threads: the GUI thread only.

#include "view/vault/AbstractLoginWindow.h"

#include <QSharedPointer>

namespace qx {
namespace controller {
class LockvaneLoginController;
}

namespace view {

class InstallWidgetv2;
class LockvaneLoginWidget;
class LockvaneSetupWidget;

class LockvaneLoginWindow : public AbstractLoginWindow {
    Q_OBJECT

  public:
    explicit LockvaneLoginWindow(QWidget* parent = nullptr);
    ~LockvaneLoginWindow() override;

    void initWindowGui();

    controller::LockvaneLoginController* controller() const { return m_controller.data(); }
    InstallWidgetv2* installPage() const { return m_installPage.data(); }
    LockvaneSetupWidget* createPage() const { return m_createPage.data(); }
    LockvaneLoginWidget* loginPage() const { return m_loginPage.data(); }

  signals:
    void signal_loginDone();

  public slots:
    void slot_installDriveConnected(bool pIsConnected);

  protected slots:
    void slot_clickOkButton() override;

  private slots:
    void slot_openCreateWidget();
    void slot_openLoginWidget();
    void slot_openInstall();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    // Declared first: released last, after the pages.
    QSharedPointer<controller::LockvaneLoginController> m_controller;
    QSharedPointer<LockvaneSetupWidget> m_createPage;
    QSharedPointer<LockvaneLoginWidget> m_loginPage;
    QSharedPointer<InstallWidgetv2> m_installPage;
};

} // namespace view
} // namespace qx
