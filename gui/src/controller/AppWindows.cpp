/*
 * Hands out the flow windows through four replaceable maker functions kept in one process-wide
 * record. Each make call looks its maker up at that moment, so setting a maker affects only
 * windows made afterwards. With no maker set, the login window and the password dialog come back
 * as empty records, while the set-up and main windows come from the view's WindowFactory.
 */
#include "controller/AppWindows.h"

#include "view/vault/WindowFactory.h"

#include <QDialog>
#include <QWidget>

namespace qx {
namespace controller {

namespace {

struct Makers {
    AppWindows::LoginWindowMaker login;
    AppWindows::PasswordDialogMaker password;
    AppWindows::SetupWindowMaker setup;
    AppWindows::MainWindowMaker main;
};

Makers& makers()
{
    // Built on the first call, so registering a maker during static initialization does not depend
    // on the order of translation units.
    static Makers registered;
    return registered;
}

} // namespace

AppWindows::LoginWindow AppWindows::makeLoginWindow(bool flag)
{
    return makers().login ? makers().login(flag) : LoginWindow();
}

AppWindows::PasswordDialog AppWindows::makePasswordDialog(const QString& profileName)
{
    return makers().password ? makers().password(profileName) : PasswordDialog();
}

QSharedPointer<QWidget> AppWindows::makeSetupWindow(bool installerSkipped, bool engineStarted, bool flag)
{
    if (makers().setup)
        return makers().setup(installerSkipped, engineStarted, flag);
    return view::WindowFactory().createSetupDialog(installerSkipped, engineStarted, flag, nullptr);
}

QSharedPointer<QWidget> AppWindows::makeMainWindow(bool fromSetup)
{
    return makers().main ? makers().main(fromSetup) : view::WindowFactory().createMainWindow(fromSetup);
}

void AppWindows::setLoginWindowMaker(LoginWindowMaker maker)
{
    makers().login = std::move(maker);
}

void AppWindows::setPasswordDialogMaker(PasswordDialogMaker maker)
{
    makers().password = std::move(maker);
}

void AppWindows::setSetupWindowMaker(SetupWindowMaker maker)
{
    makers().setup = std::move(maker);
}

void AppWindows::setMainWindowMaker(MainWindowMaker maker)
{
    makers().main = std::move(maker);
}

} // namespace controller
} // namespace qx
