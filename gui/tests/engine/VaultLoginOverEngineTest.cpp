// ctest-label: engine
// The vault login window over the real libqxBackup, in a mount namespace of
// its own with a tmpfs drive: a first run from a temporary tree outside any
// drive root shows the install page; the drive chosen there receives a copy
// of the running bundle, the creation page follows, "My Vault" is created
// and loaded (names the engine would refuse are refused on the creation page
// with their reason first) and the window reports the login done, with no
// clear password left in the login model and the settings files on the
// drive 0600. A second run from that drive opens on the login page, refuses
// a wrong password (emptied from the field and the login model) and opens
// the vault with the right one.
#include "support/QxTest.h"

#include "controller/LockvaneLoginController.h"
#include "core/AppActionController.h"
#include "core/BackupActionController.h"
#include "core/InstallPathSingleton.h"
#include "core/QxApplication.h"
#include "engine/OverEngine.h"
#include "model/LoginProfileModel.h"
#include "model/ModelLazyFactory.h"
#include "support/ChildWidget.h"
#include "support/RunningBundle.h"
#include "view/login/InstallWidgetv2.h"
#include "view/vault/LockvaneLoginWidget.h"
#include "view/vault/LockvaneLoginWindow.h"
#include "view/vault/LockvaneSetupWidget.h"
#include "view/vault/PasswordHintWidget.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/mount.h>
#include <sys/stat.h>

using qx::core::InstallPathSingleton;
using qx::model::ModelLazyFactory;
using qx::test::child;
using qx::test::waitFor;
using qx::view::LockvaneLoginWindow;

namespace vaultlogin {

const char* const kDrive = "/mnt/QXVAULT";
const char* const kPassword = "Secret42x";

// Accepts every modal dialog (the password reminder, a message) while it
// lives, and counts them.
class DialogCloser {
  public:
    DialogCloser()
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                ++closed;
                dialog->done(QDialog::Accepted);
            }
        });
        timer_.start(20);
    }
    int closed = 0;

  private:
    QTimer timer_;
};

// Makes `executable` the running program's; its bundle.
QString runFrom(const QString& executable)
{
    InstallPathSingleton::setExecutableFileForTesting(executable);
    return InstallPathSingleton::getCurrentExecutablePath();
}

bool fail(const char* what)
{
    std::printf("%s\n", what);
    return false;
}

// The vault's settings files on the drive are its user's alone.
bool settingsArePrivate()
{
    int found = 0;
    QDirIterator it(kDrive, {"vaultConfig.ini", "eula.xml"}, QDir::Files | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        if (file.contains(".app/"))
            continue;
        ++found;
        struct stat st;
        if (::stat(QFile::encodeName(file).constData(), &st) != 0 || (st.st_mode & 0777) != 0600) {
            std::printf("%s is not 0600\n", qPrintable(file));
            return false;
        }
    }
    return found > 0 || fail("no settings file was written on the drive");
}

bool firstRun(const QString& tree)
{
    // The install checks the copy of the program and of the engine beside it.
    const QString bundle = qx::test::makeRunningBundle(tree, "BrellonGatewell");
    if (InstallPathSingleton::getCurrentExecutablePath() != bundle)
        return fail("the running bundle is not the one made");
    if (!qx::test::startAsEditionOn(tree + "/data", "LOCKVANEBRELLON", bundle))
        return fail("the engine did not start");

    LockvaneLoginWindow window;
    QSignalSpy done(&window, &LockvaneLoginWindow::signal_loginDone);
    window.show();
    qx::view::InstallWidgetv2* install = window.installPage();
    if (install == nullptr || window.widget().data() != install)
        return fail("no install page first");
    bool chosen = false;
    for (QPushButton* button : install->findChildren<QPushButton*>()) {
        if (!button->property("driverIndex").isValid())
            continue;
        button->click();
        if (install->selectedPath() == kDrive) {
            chosen = true;
            break;
        }
    }
    if (!chosen)
        return fail("the tmpfs drive is not on the install page");
    child<QPushButton>(window, "okButton")->click();
    if (!QFileInfo(QString(kDrive) + "/BrellonGatewell.app/Contents/MacOS/BrellonGatewell").isExecutable() ||
        !QFile::exists(QString(kDrive) + "/BrellonGatewell.app/Contents/MacOS/libqxBackup.so"))
        return fail("the bundle was not copied onto the drive");
    qx::view::LockvaneSetupWidget* setup = window.createPage();
    if (setup == nullptr || window.widget().data() != setup)
        return fail("no creation page after the copy");

    DialogCloser closer;
    // The companion manager is not installed on this machine.
    if (child<QCheckBox>(*setup, "checkInstall")->isChecked())
        child<QCheckBox>(*setup, "checkInstall")->click();
    child<QLineEdit>(*setup, "passwordValue")->setText(kPassword);
    child<QLineEdit>(*setup, "passwordConfValue")->setText(kPassword);
    child<QLineEdit>(*setup, "hintValue")->setText("a hint");
    child<QCheckBox>(*setup, "acceptEulaCheck")->click();
    QPushButton* create = child<QPushButton>(*setup, "createBtn");
    // Names the engine would refuse (too long for a folder, a tab) are
    // refused on the page, with the reason, before anything is asked.
    QLabel* reason = child<QLabel>(*setup, "errorTxt");
    const struct {
        QString name;
        const char* key;
    } refused[] = {{QString(300, 'x'), "QT_BACKUP_BCKP_PROFILE_NAME_TOO_LONG_ERROR"},
                   {"My\tVault", "QT_BACKUP_BCKP_PROFILE_NAME_CONTROL_CHAR_ERROR"}};
    for (const auto& r : refused) {
        child<QLineEdit>(*setup, "vaultNameValue")->setText(r.name);
        setup->passwordForm()->retreiveModel();
        create->click();
        if (create->isEnabled() || !reason->isVisibleTo(setup) ||
            !reason->text().contains(qx::core::AppActionController::translate(r.key)))
            return fail("a name the engine refuses passed the creation page, or without its reason");
        if (window.widget().data() != setup || done.count() != 0)
            return fail("a refused name left the creation page");
    }
    child<QLineEdit>(*setup, "vaultNameValue")->setText("My Vault");
    setup->passwordForm()->retreiveModel();
    if (!waitFor([&] { return create->isEnabled(); }))
        return fail("the creation page refused its input");
    create->click();
    if (!waitFor([&] { return done.count() == 1; }))
        return fail("the new vault did not open");
    const auto login = ModelLazyFactory::getLoginProfileModel();
    if (login->getProfile()->getProfileName() != "My Vault")
        return fail("the vault opened is not \"My Vault\"");
    if (!login->getTypedPassword().isEmpty() || !login->getProfile()->getProfilePassword1().isEmpty() ||
        !login->getProfile()->getProfilePassword2().isEmpty())
        return fail("a clear password stayed in the login model");
    if (!login->passwordVerifier().matches(kPassword))
        return fail("the verifier does not know the password");
    qx::test::stop();
    return settingsArePrivate();
}

bool secondRun()
{
    ModelLazyFactory::release();
    if (runFrom(QString(kDrive) + "/BrellonGatewell.app/Contents/MacOS/BrellonGatewell") !=
        QString(kDrive) + "/BrellonGatewell.app")
        return fail("the copied bundle does not run from the drive");
    if (!qx::test::startAsEditionOn(kDrive, "LOCKVANEBRELLON", QString(kDrive) + "/BrellonGatewell.app"))
        return fail("the engine did not start on the drive");
    LockvaneLoginWindow window;
    QSignalSpy done(&window, &LockvaneLoginWindow::signal_loginDone);
    window.show();
    qx::view::LockvaneLoginWidget* page = window.loginPage();
    if (page == nullptr || window.widget().data() != page)
        return fail("no login page on the second run");
    QLineEdit* password = child<QLineEdit>(*page, "passwordLineEdit");
    QLabel* error = child<QLabel>(*page, "passwordErrorMsg");
    password->setText("Wrong42x");
    child<QPushButton>(*page, "loginBtn")->click();
    if (!waitFor([&] { return error->isVisible(); }) || done.count() != 0)
        return fail("a wrong password was not refused");
    const auto login = ModelLazyFactory::getLoginProfileModel();
    if (!password->text().isEmpty() || !login->getTypedPassword().isEmpty() ||
        !login->getProfile()->getProfilePassword1().isEmpty())
        return fail("the refused password stayed in the field or the login model");
    password->setText(kPassword);
    child<QPushButton>(*page, "loginBtn")->click();
    if (!waitFor([&] { return done.count() == 1; }))
        return fail("the right password did not open the vault");
    qx::test::stop();
    return true;
}

int loginChild(int, char**)
{
    if (::mount("none", "/mnt", "tmpfs", 0, "size=1m,mode=0755") != 0 || ::mkdir(kDrive, 0755) != 0 ||
        ::mount("none", kDrive, "tmpfs", 0, "size=96m,mode=0755") != 0) {
        std::printf("cannot mount a tmpfs: %s\n", std::strerror(errno));
        return qx::test::kNoMounts;
    }
    QTemporaryDir tree;
    const bool passed = firstRun(tree.path()) && secondRun();
    InstallPathSingleton::setExecutableFileForTesting(QString());
    if (!passed)
        return 1;
    std::printf("ok\n");
    return 0;
}
QX_TEST_CHILD(VaultLoginChild, loginChild)

} // namespace vaultlogin

class VaultLoginOverEngineTest : public QObject {
    Q_OBJECT

  private slots:
    void firstRunInstallsCreatesAndSecondRunLogsIn();
};

void VaultLoginOverEngineTest::firstRunInstallsCreatesAndSecondRunLogsIn()
{
    const qx::test::ChildOutcome outcome = qx::test::runWithPrivateMounts("VaultLoginChild");
    if (!outcome.skipReason.isEmpty())
        QSKIP(qPrintable(outcome.skipReason));
    QVERIFY2(outcome.passed, qPrintable(outcome.said));
}

QX_TEST_CLASS(VaultLoginOverEngineTest)
#include "VaultLoginOverEngineTest.moc"
