#pragma once
// The start-up window of the backup editions, over a login controller of
// its own (controller::LoginController): it hosts the profile chooser of
// the widget factory, relays the chooser's requests to the application flow
// controller and opens the chosen profile through the controller. No
// edition of this program builds it.
//
// The constructor starts the login flow (LoginController::intialize with
// the flag given): either the profile the command line names is opened
// silently (isSilentMode(); the window need not be shown; success comes as
// signal_loginDone()), or the controller asks for the chooser and
// slot_openChooseProfile() wires it, before the constructor returns.
//
// The program's widget factory makes no chooser: the window is then its
// frame with the product name and, outside product line 2, one OK button
// ("QT_BACKUP_BCKP_ONLINE_ACCOUNT_MANAGEMENT_LOGIN") that asks the
// controller to open the login model's profile with the typed password; OK
// never closes the window. Whatever touches the chooser does nothing
// without one. Wiring the chooser again (the controller asks once more after
// a command-line profile's wrong password) adds no second connection.
//
// Product line 2 adds a PIN key pad (made hidden at construction, dragged
// along 2 pixels right of the window and 230 below its top; shown and
// hidden by slot_openPinCode, which tells the chooser the pad's state by
// signal_changeStateDirection: false shown, true hidden) and an owner card
// (LostAndFoundWidget, made anew at each wiring, loaded and run modally by
// slot_openLostAndFound). The window's hide hides the pad; its show shows
// the pad while the chooser is visible.
//
// The chooser's four slots (AbstractChooseProfileWidget) receive the
// controller's open error, the action controller's profile deletion, the
// pad's keys and the pad's state.
//
// Closing the window emits signal_windowClosed() once and lets it close.
// signal_displayMainWindowTab(int) is declared for the flow controller and
// never emitted.
//
// Threads: the GUI thread only; every connection is direct.

#include "view/frame/QxWindow.h"

#include <QList>
#include <QSharedPointer>

namespace qx {
namespace branding {
class IBranding;
}
namespace controller {
class LoginController;
}
namespace core {
class IActionController;
}
namespace model {
class ProfileModel;
}

namespace view {

class AbstractChooseProfileWidget;
class LostAndFoundWidget;
class PinCodeDialog;
class QtWidgetFactory;

class LoginWindow : public QxWindow {
    Q_OBJECT

  public:
    LoginWindow(bool flag, QWidget* parent);
    ~LoginWindow() override;

    bool isSilentMode() const;
    // Hides the please-wait overlay, then gives the list to the chooser.
    void setProfileList(QList<QSharedPointer<model::ProfileModel>> profiles);

    // The factory later windows ask for their chooser; an empty pointer
    // puts the program's back (tests give one that makes a chooser).
    static void setWidgetFactory(QSharedPointer<QtWidgetFactory> factory);

    // Where the pad stands beside the window.
    QPoint pinCodePosition() const;

    QSharedPointer<controller::LoginController> controller() const { return m_controller; }
    QSharedPointer<AbstractChooseProfileWidget> chooser() const { return m_chooser; }
    QSharedPointer<PinCodeDialog> pinCode() const { return m_pinCode; }
    QSharedPointer<LostAndFoundWidget> lostAndFound() const { return m_lostAndFound; }

  signals:
    void signal_changeStateDirection(bool hidden);
    void signal_LostAndFoundToLoad();
    void signal_profileListEmpty();
    void signal_loginDone();
    void signal_newProfile();
    void signal_disableSysTray();
    void signal_enableSysTray();
    void signal_importProfile();
    void signal_displayMainWindowTab(int tab);

  public slots:
    void slot_localize();
    void slot_openChooseProfile();
    // The header's close button: one signal_windowClosed(), by closeEvent.
    void slot_quitApplication() override;

  private slots:
    void slot_openPinCode();
    void slot_openLostAndFound();

  protected:
    void moveEvent(QMoveEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    bool isProductLine2() const;
    void translateLoginButton();

    QSharedPointer<controller::LoginController> m_controller;
    QSharedPointer<AbstractChooseProfileWidget> m_chooser;
    QSharedPointer<PinCodeDialog> m_pinCode;
    QSharedPointer<LostAndFoundWidget> m_lostAndFound;
    QSharedPointer<core::IActionController> m_actions;
    QSharedPointer<branding::IBranding> m_edition;
};

} // namespace view
} // namespace qx
