#pragma once
// The vault edition's flow windows, made as a local object where one is
// needed: the login window (createLoginWindow: a LockvaneLoginWindow) and
// the main window (createMainWindow, told whether a vault was created in
// this run); the edition has no set-up dialog (createSetupDialog: the empty
// pointer, always).
//
// The windows are plain widgets to the flow controller, which reaches them
// through their signals and slots by signature: a login window may declare
// signal_windowClosed() and signal_loginDone(); a main window
// signal_windowClosed(), signal_showHide(bool,bool), signal_enableSysTray(),
// signal_disableSysTray(), signal_sendSystrayMessage(QString) and the slots
// slot_showHideLockvane() and slot_openProxySettings().
//
// Until the vault's main window registers its maker there is none (the
// empty pointer). Tests register stand-ins for either window; a maker set
// to null brings the default back.
//
// Threads: the GUI thread only.

#include <QSharedPointer>

#include <functional>

class QWidget;

namespace qx {
namespace view {

class WindowFactory {
  public:
    typedef std::function<QSharedPointer<QWidget>(QWidget* parent)> LoginWindowMaker;
    typedef std::function<QSharedPointer<QWidget>(bool vaultCreated)> MainWindowMaker;

    virtual ~WindowFactory() = default;

    virtual QSharedPointer<QWidget> createMainWindow(bool vaultCreated) const;
    virtual QSharedPointer<QWidget> createSetupDialog(bool, bool, bool, QWidget*) const;
    virtual QSharedPointer<QWidget> createLoginWindow(QWidget* parent) const;

    static void setLoginWindowMaker(LoginWindowMaker maker);
    static void setMainWindowMaker(MainWindowMaker maker);
};

} // namespace view
} // namespace qx
