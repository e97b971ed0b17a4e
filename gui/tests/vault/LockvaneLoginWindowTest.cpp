// The vault login window over the fake engine: its first page by the
// controller's rule, the install page's OK following the page's drives and
// committing the chosen drive, OK doing nothing without an install page,
// a second login page replacing the first, the deletion of the last vault
// leading to the creation page, the controller's end becoming
// signal_loginDone; and the window factory of the vault edition.
#include "support/QxTest.h"

#include "branding/EditionSupport.h"
#include "controller/LockvaneLoginController.h"
#include "core/ActionControllerLazyFactory.h"
#include "core/AppActionController.h"
#include "core/BackupActionController.h"
#include "core/InstallPathSingleton.h"
#include "core/QxApplication.h"
#include "fakeengine/FakeEngine.h"
#include "model/LoginProfileModel.h"
#include "model/ModelLazyFactory.h"
#include "support/ChildWidget.h"
#include "support/ModalAnswers.h"
#include "support/ScriptedCopies.h"
#include "support/ViewSupport.h"
#include "support/ScriptedDrives.h"
#include "support/ScriptedVaults.h"
#include "view/frame/PleaseWaitDialog.h"
#include "view/login/InstallWidgetv2.h"
#include "view/vault/LockvaneLoginWidget.h"
#include "view/vault/LockvaneLoginWindow.h"
#include "view/vault/LockvaneSetupWidget.h"
#include "view/vault/LockvaneMainWindow.h"
#include "view/vault/WindowFactory.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using qx::core::BackupActionController;
using qx::core::InstallPathSingleton;
using qx::core::QxApplication;
using qx::fake::Answer;
using qx::model::ModelLazyFactory;
using qx::view::LockvaneLoginWindow;

namespace loginwindow {

// Makes the engine report a configuration, which leads the window to the login page. Each name
// becomes an English vault without a hint, "Travel" giving "Travel|EN|". The call is qualified
// because the plain name would find this function again and recurse without end.
void scriptVaults(const QStringList& names)
{
    qx::fake::setAnswer("qxBackup_IsConfigFound", Answer(L"true"));
    QStringList vaults;
    for (const QString& name : names)
        vaults << name + "|EN|";
    qx::test::scriptVaults(vaults);
}

// Gives null if the window has no such button; callers use it once an install page is there.
QPushButton* okButton(const QWidget& window)
{
    return window.findChild<QPushButton*>("okButton");
}

} // namespace loginwindow

// The window shows one page at a time: widget() is the page shown, while loginPage(),
// installPage() and createPage() give the page of each kind or null. Engine answers, drives and
// arguments must be set before the window is built, as its constructor already picks the first
// page.
class LockvaneLoginWindowTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();
    void firstPage_data();
    void firstPage();
    void installOkFollowsTheDrives_data();
    void installOkFollowsTheDrives();
    void okCommitsTheDriveAndGoesOn();
    void anIncompleteCopyKeepsTheInstallPage();
    void everyPageCanBeLeft_data();
    void everyPageCanBeLeft();
    void backFromANewVaultGivesAFreshLoginPage();
    void okWithoutInstallPageDoesNothing();
    void aSecondLoginPageReplacesTheFirst();
    void deletingTheLastVaultGivesTheCreationPage();
    void newVaultButtonGivesTheCreationPage();
    void openedVaultEndsTheLogin();
    void factory();

  private:
    // Holds the install path for one test. The next init() replaces it, which also removes the
    // former directory from disk.
    QScopedPointer<QTemporaryDir> m_install;
};

// Leaves no configuration, no drives and no arguments, so a window built right after this starts
// on the install page.
void LockvaneLoginWindowTest::init()
{
    qx::fake::reset();
    qx::core::ActionControllerLazyFactory::reset();
    ModelLazyFactory::release();
    qx::core::AppActionController::release();
    edition::make("LOCKVANEBRELLON");
    // The command line is static, so a --skipInstaller parsed by one test would otherwise change
    // the first page of the next.
    QxApplication::commandLine = qx::parser::CommandLineParser();
    m_install.reset(new QTemporaryDir);
    // Keeps the drives of the machine that runs the tests out of the install page.
    qx::test::scriptDrives({});
    InstallPathSingleton::setInstallPath(m_install->path(), false);
}

void LockvaneLoginWindowTest::cleanup()
{
    QxApplication::commandLine = qx::parser::CommandLineParser();
    InstallPathSingleton::resetForTesting();
    qx::core::ActionControllerLazyFactory::reset();
    ModelLazyFactory::release();
    qx::core::AppActionController::release();
}

void LockvaneLoginWindowTest::firstPage_data()
{
    QTest::addColumn<bool>("config");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("page");
    QTest::newRow("vaults") << true << QStringList() << "login";
    QTest::newRow("nothing") << false << QStringList() << "install";
    // Without a configuration the install page would come first; this argument goes straight to
    // the creation page.
    QTest::newRow("--skipInstaller") << false << QStringList{"--skipInstaller"} << "create";
}

// Exactly one of the three page checks expects true in each row, so a wrong page fails twice: once
// where it is, once where it should be.
void LockvaneLoginWindowTest::firstPage()
{
    QFETCH(bool, config);
    QFETCH(QStringList, arguments);
    QFETCH(QString, page);
    if (config)
        loginwindow::scriptVaults({"Travel"});
    // The first entry stands for the program's name; the options follow it.
    QxApplication::commandLine.parse(QStringList{"MorvaneBackup"} + arguments);
    LockvaneLoginWindow window;
    QWidget* shown = window.widget().data();
    // The null check matters: with no page at all, widget() and loginPage() would both be null and
    // compare equal.
    QCOMPARE(shown != nullptr && shown == window.loginPage(), page == "login");
    QCOMPARE(shown != nullptr && shown == window.installPage(), page == "install");
    QCOMPARE(shown != nullptr && shown == window.createPage(), page == "create");
    // The install page has the header and OK; the others neither.
    QCOMPARE(window.isButtonRowShown(), page == "install");
}

void LockvaneLoginWindowTest::installOkFollowsTheDrives_data()
{
    QTest::addColumn<QStringList>("drives");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("a drive") << QStringList{"KEY|REMOVABLE|900|1000|/media/key|key"} << true;
    QTest::newRow("no drive") << QStringList() << false;
}

// The drives are scripted after the page was built without any, so an enabled OK shows that the
// page reads them again when it is shown.
void LockvaneLoginWindowTest::installOkFollowsTheDrives()
{
    QFETCH(QStringList, drives);
    QFETCH(bool, enabled);
    LockvaneLoginWindow window;
    QVERIFY(window.installPage() != nullptr);
    qx::test::scriptDrives(drives);
    window.show();
    QTRY_VERIFY(window.installPage()->isVisible());
    QCOMPARE(loginwindow::okButton(window)->isEnabled(), enabled);
    QCOMPARE(loginwindow::okButton(window)->text(), QString("T(QT_SYNC_IHM_DIALOG_OK)"));
}

// The full path of a good installation: a running bundle to copy, a temporary directory as the
// drive, one copy call, then the next page in the same window.
void LockvaneLoginWindowTest::okCommitsTheDriveAndGoesOn()
{
    QTemporaryDir drive;
    QTemporaryDir running;
    qx::test::makeRunningBundle(running.path(), "MorvaneBackup");
    qx::test::scriptCopies();
    qx::test::scriptDrives({"KEY|REMOVABLE|900|1000|" + drive.path() + "|key"});
    LockvaneLoginWindow window;
    QSignalSpy accepted(&window, &QDialog::accepted);
    window.show();
    QTRY_VERIFY(window.installPage() != nullptr && window.installPage()->isVisible());
    // A QPointer turns null when the page is deleted, so the last check can tell a hidden page
    // from a destroyed one.
    QPointer<qx::view::InstallWidgetv2> install = window.installPage();
    loginwindow::okButton(window)->click();
    const std::vector<qx::fake::Call> copies = qx::fake::calls("qxBackup_CopyFile");
    QCOMPARE(int(copies.size()), 1);
    // The copy goes to the root of the drive, with a closing slash.
    QCOMPARE(QString::fromStdWString(copies.at(0).args.at(1)), drive.path() + "/");
    // Copied and no vault there yet: the creation page, the window stays.
    QVERIFY(window.createPage() != nullptr);
    QCOMPARE(window.widget().data(), static_cast<QWidget*>(window.createPage()));
    QVERIFY(!window.isButtonRowShown());
    QVERIFY(window.isVisible());
    // OK moves to the next page here; it must not also accept the dialog, which would close the
    // window.
    QCOMPARE(accepted.count(), 0);
    QVERIFY(!install.isNull() && !install->isVisible());
}

// The engine's success is not enough: the window has to look at the copied files, report the
// failure in one message and stay on the install page.
void LockvaneLoginWindowTest::anIncompleteCopyKeepsTheInstallPage()
{
    QTemporaryDir drive;
    QTemporaryDir running;
    qx::test::makeRunningBundle(running.path(), "MorvaneBackup");
    // The engine says done; the drive kept the names and emptied the files.
    qx::test::scriptCopies(qx::test::CopySpoil::Truncate);
    qx::test::scriptDrives({"KEY|REMOVABLE|900|1000|" + drive.path() + "|key"});
    LockvaneLoginWindow window;
    window.show();
    QTRY_VERIFY(window.installPage() != nullptr && window.installPage()->isVisible());
    QPointer<qx::view::InstallWidgetv2> install = window.installPage();
    // Prepared before the click, because the message is modal and click() does not return until it
    // is answered.
    qx::test::ModalSequence answers({QDialog::Accepted});
    loginwindow::okButton(window)->click();
    QVERIFY(!answers.timedOut());
    QCOMPARE(answers.classes(), QStringList{"qx::view::MessageDialog"});
    // value(0) gives an empty string when no dialog came, so the check fails instead of reading
    // past the end of the list.
    QVERIFY(answers.texts().value(0).contains("T(QT_BACKUP_BCKP_POP_INSTALL_FAILED)"));
    // The program's file is there by name, so a check for existence alone would take this copy as
    // complete.
    QVERIFY(QFileInfo(drive.path() + "/MorvaneBackup.app/Contents/MacOS/MorvaneBackup").exists());
    QVERIFY(!window.controller()->isInstalled());
    QCOMPARE(window.widget().data(), static_cast<QWidget*>(install.data()));
    QVERIFY(install->isVisible());
    QVERIFY(window.createPage() == nullptr);
    // The path must not be handed to the engine after a failed copy.
    QVERIFY(qx::fake::calls("qxBackup_SetPath").empty());
    QVERIFY(!window.pleaseWait()->isVisible());
}

void LockvaneLoginWindowTest::everyPageCanBeLeft_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<int>("screenHeight"); // below 768 the frame hides its header
    QTest::newRow("install, no drive") << "install" << 900;
    // At a height of 600 the frame hides its header, and the header's close button with it, so the
    // page needs its own.
    QTest::newRow("install, no drive, low screen") << "install" << 600;
    QTest::newRow("creation") << "creation" << 900;
    QTest::newRow("login") << "login" << 900;
    QTest::newRow("login, low screen") << "login" << 600;
}

// For each page and screen height: one visible close button, inside the window, not covered, and
// one signal_windowClosed when clicked. Nothing but the signal happens; the page stays.
void LockvaneLoginWindowTest::everyPageCanBeLeft()
{
    QFETCH(QString, page);
    QFETCH(int, screenHeight);
    // Set before the window is built, and kept for the whole test, so the window sees this height.
    const qx::test::ScopedScreens screens({QRect(0, 0, 1440, screenHeight)});
    if (page == "login")
        loginwindow::scriptVaults({"Travel"});
    else if (page == "creation")
        QxApplication::commandLine.parse(QStringList{"MorvaneBackup", "--skipInstaller"});
    LockvaneLoginWindow window;
    QSignalSpy closed(&window, &qx::view::QxWindow::signal_windowClosed);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QWidget* shown = window.widget().data();
    // The casts give the three page types one common pointer type, which the conditional operator
    // needs.
    QCOMPARE(shown, page == "install"  ? static_cast<QWidget*>(window.installPage())
                    : page == "login" ? static_cast<QWidget*>(window.loginPage())
                                      : static_cast<QWidget*>(window.createPage()));
    // Escape still leaves nothing.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&window, &escape);
    QCOMPARE(closed.count(), 0);
    QPushButton* control = window.closeControl();
    QVERIFY(control != nullptr);
    QVERIFY(control->isVisible());
    // Inside the window, clear of the page's own widgets' clicks.
    const QRect inWindow(control->mapTo(&window, QPoint(0, 0)), control->size());
    QVERIFY(window.rect().contains(inWindow));
    // childAt() gives the topmost child at that point; another widget lying over the button would
    // take the click.
    QCOMPARE(control->parentWidget()->childAt(control->geometry().center()), static_cast<QWidget*>(control));
    // On the install page with its header, the header's own button.
    const QWidget* header = qx::test::child<QWidget>(window, "containerHeader");
    // "install" at 900 expects closeButton; "install" at 600 and the other two pages expect
    // pageCloseButton.
    QCOMPARE(control->objectName(), QString(page == "install" && !header->isHidden() ? "closeButton" : "pageCloseButton"));
    // Counts both kinds of button together: two would confuse the user, none would lock him in.
    QCOMPARE(window.findChildren<QPushButton*>("pageCloseButton").size() +
                 (header->isHidden() ? 0 : int(qx::test::child<QPushButton>(window, "closeButton")->isVisible())),
             1);
    QVERIFY(window.backControl() == nullptr || !window.backControl()->isVisible());
    QTest::mouseClick(control, Qt::LeftButton);
    QCOMPARE(closed.count(), 1);
    // The frame stays as it was: its owner quits the program.
    QCOMPARE(window.widget().data(), shown);
}

// Goes from login to creation and back. The way back builds a new login page, so list and model
// are read again and Travel replaces the unfinished "My Vault".
void LockvaneLoginWindowTest::backFromANewVaultGivesAFreshLoginPage()
{
    loginwindow::scriptVaults({"Travel", "Work"});
    LockvaneLoginWindow window;
    window.show();
    QPointer<qx::view::LockvaneLoginWidget> first = window.loginPage();
    QVERIFY(!first.isNull());
    qx::test::child<QPushButton>(*first, "addButton")->click();
    qx::view::LockvaneSetupWidget* setup = window.createPage();
    QVERIFY(setup != nullptr);
    QCOMPARE(window.widget().data(), static_cast<QWidget*>(setup));
    // The form works on a new vault, not on the one chosen at login.
    QCOMPARE(ModelLazyFactory::getLoginProfileModel()->getProfile()->getProfileName(), QString("My Vault"));
    QVERIFY(window.closeControl() != nullptr && window.closeControl()->isVisible());
    QPushButton* back = window.backControl();
    QVERIFY(back != nullptr);
    QVERIFY(back->isVisible());
    QCOMPARE(back->text(), QString("T(QT_SYNC_BUTTON_BACK)"));
    QTest::mouseClick(back, Qt::LeftButton);
    QVERIFY(window.loginPage() != nullptr);
    QVERIFY(window.loginPage() != first.data());
    QCOMPARE(window.widget().data(), static_cast<QWidget*>(window.loginPage()));
    QVERIFY(!setup->isVisible());
    // The old page is deleted from the event loop, so the test waits for it.
    QTRY_VERIFY(first.isNull());
    QCOMPARE(qx::test::child<QComboBox>(*window.loginPage(), "vaultList")->count(), 2);
    QCOMPARE(ModelLazyFactory::getLoginProfileModel()->getProfile()->getProfileName(), QString("Travel"));
}

// Calls the slot by name while the login page is shown. It must neither pass the click on, nor
// accept the dialog, nor start a copy.
void LockvaneLoginWindowTest::okWithoutInstallPageDoesNothing()
{
    loginwindow::scriptVaults({"Travel"});
    LockvaneLoginWindow window;
    QSignalSpy ok(&window, &qx::view::QxWindow::signal_clickOkButton);
    QSignalSpy accepted(&window, &QDialog::accepted);
    window.show();
    QTRY_VERIFY(window.loginPage() != nullptr && window.loginPage()->isVisible());
    QMetaObject::invokeMethod(&window, "slot_clickOkButton");
    QCOMPARE(ok.count(), 0);
    QCOMPARE(accepted.count(), 0);
    QVERIFY(window.isVisible());
    QVERIFY(qx::fake::calls("qxBackup_CopyFile").empty());
}

void LockvaneLoginWindowTest::aSecondLoginPageReplacesTheFirst()
{
    loginwindow::scriptVaults({"Travel"});
    LockvaneLoginWindow window;
    window.show();
    QPointer<qx::view::LockvaneLoginWidget> first = window.loginPage();
    QVERIFY(!first.isNull());
    // Changed before the signal, as the new page reads the vaults when it is built.
    loginwindow::scriptVaults({"Travel", "Work"});
    // Emitted in the controller's place, to ask for a login page while one is already open.
    emit window.controller()->signal_openLogin();
    QVERIFY(window.loginPage() != first.data());
    QCOMPARE(window.widget().data(), static_cast<QWidget*>(window.loginPage()));
    QVERIFY(first.isNull() || !first->isVisible());
    QTRY_VERIFY(first.isNull());
    // Freshly read: the new page lists both vaults.
    QCOMPARE(qx::test::child<QComboBox>(*window.loginPage(), "vaultList")->count(), 2);
}

// The chain under test: the engine's end of deletion reaches the login page, the page finds no
// vaults left, and the window answers with the creation page.
void LockvaneLoginWindowTest::deletingTheLastVaultGivesTheCreationPage()
{
    loginwindow::scriptVaults({"Travel"});
    LockvaneLoginWindow window;
    window.show();
    QVERIFY(window.loginPage() != nullptr);
    QVERIFY(window.createPage() == nullptr);
    // The list has to be empty before the signal, since the page reads it on receiving it.
    loginwindow::scriptVaults({});
    emit BackupActionController::getInstance()->signal_profileDeleted();
    QVERIFY(window.createPage() != nullptr);
    QCOMPARE(window.widget().data(), static_cast<QWidget*>(window.createPage()));
    QVERIFY(window.createPage()->isVisible());
    // A new vault, not the one deleted; no vault to go back to.
    QCOMPARE(ModelLazyFactory::getLoginProfileModel()->getProfile()->getProfileName(), QString("My Vault"));
    // Unlike after the add button, there is no back button at all, as no login page could list a
    // vault.
    QVERIFY(window.backControl() == nullptr);
    QVERIFY(window.closeControl() != nullptr && window.closeControl()->isVisible());
}

// The first signal leaves the login page alive behind the creation page, so it can ask a second
// time; that request must not reuse the half-filled form.
void LockvaneLoginWindowTest::newVaultButtonGivesTheCreationPage()
{
    loginwindow::scriptVaults({"Travel"});
    LockvaneLoginWindow window;
    window.show();
    emit window.loginPage()->signal_newProfile();
    QPointer<qx::view::LockvaneSetupWidget> first = window.createPage();
    QVERIFY(!first.isNull());
    QCOMPARE(window.widget().data(), static_cast<QWidget*>(first.data()));
    // A second request builds a new page; the former one goes.
    emit window.loginPage()->signal_newProfile();
    QVERIFY(window.createPage() != first.data());
    QTRY_VERIFY(first.isNull());
}

// The window is never shown: the controller's signal alone must give one signal_loginDone.
void LockvaneLoginWindowTest::openedVaultEndsTheLogin()
{
    loginwindow::scriptVaults({"Travel"});
    LockvaneLoginWindow window;
    QSignalSpy done(&window, &LockvaneLoginWindow::signal_loginDone);
    emit window.controller()->signal_openMainScreen();
    QCOMPARE(done.count(), 1);
}

// Checks the kinds of window the factory makes. None has a parent, so the shared pointer is the
// sole owner; a parent would delete the window a second time.
void LockvaneLoginWindowTest::factory()
{
    const qx::view::WindowFactory factory;
    const QSharedPointer<QWidget> login = factory.createLoginWindow(nullptr);
    QVERIFY(qobject_cast<LockvaneLoginWindow*>(login.data()) != nullptr);
    QVERIFY(login->parent() == nullptr);
    // The vault main window, whatever the flag; never a set-up dialog.
    for (bool created : {true, false}) {
        const QSharedPointer<QWidget> main = factory.createMainWindow(created);
        QVERIFY(qobject_cast<qx::view::LockvaneMainWindow*>(main.data()) != nullptr);
        QVERIFY(main->parent() == nullptr);
    }
    // A null pointer is the expected answer for this edition, so callers have to check it before
    // use.
    QVERIFY(factory.createSetupDialog(true, true, true, nullptr).isNull());
}

QX_TEST_CLASS(LockvaneLoginWindowTest)
#include "LockvaneLoginWindowTest.moc"
