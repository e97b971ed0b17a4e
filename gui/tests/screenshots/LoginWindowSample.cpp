/*
 * Builds the vault login window, the data folder message box and the manager's tray menu for the
 * screenshot tool, each in a fixed state. The login window's state is prepared before it exists:
 * scripted drives, fake engine answers and a parsed command line are set first, and the window is
 * then constructed over them. Buttons and error texts are applied last, to the finished window.
 * Drives and engine answers stay in place afterwards, so each call sets them all again, while the
 * command line is reset.
 */
#include "LoginWindowSample.h"

#include "../support/ScriptedDrives.h"
#include "FakeEngine.h"
#include "VaultPagesSample.h"
#include "controller/AbstractAppController.h"
#include "controller/LockvaneManagerController.h"
#include "core/DataFolderCheck.h"
#include "core/QxApplication.h"
#include "view/tray/SysTray.h"
#include "view/vault/LockvaneLoginWidget.h"
#include "view/vault/LockvaneLoginWindow.h"
#include "view/vault/LockvaneSetupWidget.h"

#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>

namespace screenshots {

QWidget* vaultLoginWindow(LoginWindowPage page)
{
    vaultEditionLook();
    if (page == LoginWindowPage::InstallNoDrive)
        qx::test::scriptDrives({});
    else
        qx::test::scriptDrives({"Photos|FIXED|231544|476940|/media/photos|External hard drive",
                                "BACKUP KEY|REMOVABLE|6120|7629|/media/key|USB flash drive"});
    // SetupFromLogin needs existing vaults as much as Login does, because it starts on the login
    // page and leaves it by a button.
    const bool vaults = page == LoginWindowPage::Login || page == LoginWindowPage::SetupFromLogin;
    qx::fake::setAnswer("qxBackup_IsConfigFound", qx::fake::Answer(vaults ? L"true" : L"false"));
    qx::fake::setAnswer("qxBackup_ListProfiles",
                        qx::fake::Answer(L"<profiles><name>Travel papers</name><name>Family</name></profiles>"));
    // Echoes the requested name into the profile, so one answer serves both listed vaults: asking
    // for "Family" gives a login named "Family".
    qx::fake::setAnswer("qxBackup_ReadProfile", [](const qx::fake::Call& call) {
        return qx::fake::Answer(QString("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<profile version=\"2\">"
                                        "<profileinfo uid=\"uid\"><login name=\"%1\" hostPlatform=\"mac\" />"
                                        "<encryption doCrypt=\"true\" recovery=\"Our first street\" />"
                                        "</profileinfo><options><gui language=\"EN\" /><syncRules /></options>"
                                        "</profile>")
                                    .arg(QString::fromStdWString(call.args.at(0)))
                                    .toStdWString());
    });
    QStringList arguments{"BrellonGatewell"};
    // Install and Setup have the same drives and engine answers; this argument alone tells them
    // apart.
    if (page == LoginWindowPage::Setup || page == LoginWindowPage::SetupDataFolder)
        arguments << "--skipInstaller";
    qx::core::QxApplication::commandLine.parse(arguments);
    auto* window = new qx::view::LockvaneLoginWindow;
    // The command line is shared by the whole process. Resetting it keeps --skipInstaller from
    // reaching windows built later, and it must wait until the constructor has run.
    qx::core::QxApplication::commandLine = qx::parser::CommandLineParser();
    if (page == LoginWindowPage::SetupFromLogin)
        window->loginPage()->findChild<QPushButton*>("addButton")->click();
    if (page == LoginWindowPage::SetupDataFolder) {
        // The folder the program cannot write to, as the refusal finds it.
        // The page's own statement, for a folder named as on a user's drive.
        window->createPage()->showErrorText(qx::view::LockvaneSetupWidget::dataFolderStatement(
                                                qx::core::DataFolderCheck::NotWritable, "/media/anna/BACKUP KEY/My Vaults"),
                                            3);
    }
    return window;
}

QWidget* dataFolderMessage(int cause)
{
    vaultEditionLook();
    // Only the Missing cause names a folder under the home directory; the other causes share the
    // removable drive's path.
    const QString folder = cause == qx::core::DataFolderCheck::Missing ? QStringLiteral("/home/anna/Vault test")
                                                                         : QStringLiteral("/media/BACKUP KEY");
    return qx::controller::AbstractAppController::makeQuitMessage(
        qx::core::DataFolderCheck::message(qx::core::DataFolderCheck::Cause(cause), folder));
}

QWidget* managerTrayMenu()
{
    vaultEditionLook();
    // Built on the first call and kept for the process, since the actions handed out below belong
    // to this tray's menu and must outlive each returned menu.
    static qx::view::SysTray* tray = [] {
        auto* made = new qx::view::SysTray(":/res/images/Lockvane/Blue_64x64.png");
        QList<qx::view::action_t> entries;
        for (int value : qx::controller::LockvaneManagerController::managerMenu())
            entries << qx::view::action_t(value);
        made->setMenu(entries, false);
        return made;
    }();
    // The tool deletes what it shows: a menu of its own with the tray's
    // entries.
    auto* menu = new QMenu;
    // addActions shares the actions without taking ownership, so deleting this menu leaves the
    // tray's entries intact for the next call.
    menu->addActions(tray->menu()->actions());
    return menu;
}

} // namespace screenshots
