#include "controller/AppWindows.h"

#include "view/login/BackupManagerLoginDialog.h"
#include "view/login/LoginWindow.h"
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
    static Makers registered;
    return registered;
}

} // namespace

AppWindows::LoginWindow AppWindows::makeLoginWindow(bool flag)
{
    if (makers().login)
        return makers().login(flag);
    const QSharedPointer<view::LoginWindow> window(new view::LoginWindow(flag, nullptr));
    const QWeakPointer<view::LoginWindow> weak = window;
    LoginWindow made;
    made.window = window;
    made.isSilentMode = [weak] {
        const QSharedPointer<view::LoginWindow> w = weak.toStrongRef();
        return !w.isNull() && w->isSilentMode();
    };
    return made;
}

AppWindows::PasswordDialog AppWindows::makePasswordDialog(const QString& profileName)
{
    if (makers().password)
        return makers().password(profileName);
    const QSharedPointer<view::BackupManagerLoginDialog> dialog(
        new view::BackupManagerLoginDialog(profileName, nullptr));
    const QWeakPointer<view::BackupManagerLoginDialog> weak = dialog;
    PasswordDialog made;
    made.dialog = dialog;
    made.setProfileManager = [weak](const QString& name, const QString& hint) {
        if (const QSharedPointer<view::BackupManagerLoginDialog> d = weak.toStrongRef())
            d->setProfileManager(name, hint);
    };
    made.setBadPassword = [weak](bool bad) {
        if (const QSharedPointer<view::BackupManagerLoginDialog> d = weak.toStrongRef())
            d->setBadPassword(bad);
    };
    return made;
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
