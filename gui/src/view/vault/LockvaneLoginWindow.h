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
// Every page can be left: the install page by the header's close button,
// the creation and login pages (no header) by a close control in the page's
// top right corner; each takes the frame's close road (signal_windowClosed,
// on which the flow controller quits; view/frame/CloseControl draws them, as
// it draws the agreement dialog's). The other frames keep their close button
// hidden, and Escape stays swallowed here too. A creation page opened by the login page's new-vault button
// works on a new vault and has a Back control, which asks the controller for
// the first page again (a fresh login page while vaults are there); one
// opened because the last vault was deleted works on a new vault too, with
// no Back.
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

class QPushButton;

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
    // The close control of the page shown (the header's on the install
    // page), and the creation page's Back control (null when it has none).
    QPushButton* closeControl() const;
    QPushButton* backControl() const;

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
    void slot_newVaultFromLogin();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    // A control of the window laid over the page's top band, at its right:
    // the close control in the corner, Back to its left.
    QPushButton* addPageControl(QWidget* page, const char* name, bool right, bool onLight = false);
    // A new vault's model in the login model, for a creation page opened
    // from the login page.
    void prepareNewVault();

    // Declared first: released last, after the pages.
    QSharedPointer<controller::LockvaneLoginController> m_controller;
    QSharedPointer<LockvaneSetupWidget> m_createPage;
    QSharedPointer<LockvaneLoginWidget> m_loginPage;
    QSharedPointer<InstallWidgetv2> m_installPage;
};

} // namespace view
} // namespace qx
