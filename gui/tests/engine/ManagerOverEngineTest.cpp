// ctest-label: engine
// The manager over the real libqxBackup, in a mount namespace of its own:
// run from a bundle named as the vault edition's manager (its alias
// MANAGER, the only one that scans), it scans the drives, finds the vault
// program on a tmpfs drive, starts the backup engine there and launches the
// program once.
#include "support/QxTest.h"

#include "branding/BrandingSingleton.h"
#include "controller/LockvaneManagerController.h"
#include "controller/TrayHost.h"
#include "core/ActionControllerLazyFactory.h"
#include "core/AppActionController.h"
#include "core/InstallPathSingleton.h"
#include "core/QxApplication.h"
#include "engine/OverEngine.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <qxBackup.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/mount.h>
#include <sys/stat.h>

using qx::controller::LockvaneManagerController;
using qx::core::AppActionController;

namespace managerengine {

// The test runs managerChild in a child process with private mounts and turns its outcome into a
// skip, a pass or a failure. The child builds the drive and a stub program on it, sets up the
// application services, attaches the controllers and only then starts the engine. The stub appends
// a line to a record file at each run, and polling that file is how the child learns of a launch.
// Failures are printed and returned as 1, success as 0.
const char* const kDrive = "/mnt/QXKEY";

int failWith(const QString& what)
{
    std::printf("%s\n", what.toLocal8Bit().constData());
    return 1;
}

// The lines the stub wrote, one run each.
QStringList runs(const QString& record)
{
    QFile file(record);
    // No file yet means the stub hasn't run, so an empty list is the normal answer while polling.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Each echo ends with a newline, so without skipping empty parts one run would count as two
    // entries.
    return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
}

int managerChild(int, char**)
{
    // The first tmpfs gives an empty, writable /mnt to create the directory in; the second makes
    // that directory a mount point of its own, as a plugged drive would be. The chain stops at the
    // first failure, so errno belongs to that call.
    if (::mount("none", "/mnt", "tmpfs", 0, "size=1m,mode=0755") != 0 || ::mkdir(kDrive, 0755) != 0 ||
        ::mount("none", kDrive, "tmpfs", 0, "size=32m,mode=0755") != 0) {
        std::printf("cannot mount a tmpfs: %s\n", std::strerror(errno));
        // Failing to mount says nothing about the manager, so it gets its own result instead of
        // failWith's.
        return qx::test::kNoMounts;
    }
    QTemporaryDir install;
    const QString record = install.path() + "/runs.txt";
    // The vault program where the edition's manager looks for it.
    const QString bundle = QString(kDrive) + "/RunBrellonGatewell_Mac.app";
    QDir().mkpath(bundle + "/Contents/MacOS");
    QFile stub(bundle + "/Contents/MacOS/RunBrellonGatewell_Mac");
    if (!stub.open(QIODevice::WriteOnly))
        return failWith("cannot write the stub");
    // The stub records its first argument and its working directory. Appending keeps every run
    // visible: a second launch adds a line instead of replacing the first.
    stub.write(QString("#!/bin/sh\necho \"$1 $(pwd)\" >> '%1'\n").arg(record).toUtf8());
    // Closing flushes the script, and Linux refuses to execute a file that is still open for
    // writing.
    stub.close();
    stub.setPermissions(stub.permissions() | QFile::ExeOwner);

    qx::branding::BrandingSingleton::init("LOCKVANEBRELLON", install.path() + "/BrellonGatewell_Manager.app");
    const QSharedPointer<qx::branding::IBranding> edition = qx::branding::BrandingSingleton::getBranding();
    if (edition.isNull() || !edition->isBackupManager())
        return failWith("the bundle's name does not make the manager");
    qx::core::InstallPathSingleton::setInstallPath(install.path(), false);
    qx::core::QxApplication::setVersionNumberForTesting("1.1.9");
    qx::controller::TrayHost::setForTesting(0, 0);

    // argv points into this buffer, so the byte array has to stay alive and unchanged while argv
    // is in use.
    QByteArray program = QFile::encodeName(QCoreApplication::applicationFilePath());
    char* argv[] = {program.data(), nullptr};
    const std::wstring data = install.path().toStdWString();
    const QString setup = QString::fromWCharArray(qxAPP_Setup(data.c_str(), L"BrellonGatewell_Manager.app", 1, argv,
                                                              edition->getBrandingName().toStdWString().c_str()));
    if (!setup.contains("started=\"true\""))
        return failWith("the application services did not set up: " + setup);
    // The attachment and the manager come before qxAPP_Start, so they are in place for whatever
    // the start reports.
    AppActionController::attachToEngine();
    const QSharedPointer<LockvaneManagerController> manager = LockvaneManagerController::getInstance();
    qxAPP_Start(data.c_str(), edition->getBrandingName().toStdWString().c_str(), L"1", L"1.1.9");

    // The result is kept rather than acted on, so that the teardown below runs even when nothing
    // was launched.
    const bool launched = qx::test::waitFor([&] { return !runs(record).isEmpty(); });
    // Time for a second launch, would there be one.
    QTest::qWait(500);
    const QStringList said = runs(record);
    // Read before the manager is released; the teardown then undoes the setup in reverse order.
    const QString found = manager->vaultProgramPath();
    LockvaneManagerController::releaseForTesting();
    AppActionController::detachFromEngine();
    qxAPP_TearDown();
    if (!launched)
        return failWith("the program was not launched; found \"" + found + "\"");
    if (found != bundle)
        return failWith("found \"" + found + "\"");
    // One comparison covers the argument, the working directory and the count: a second launch
    // would make the list two entries long.
    if (said != QStringList{"--launch-by-manager " + QString(kDrive)})
        return failWith("the stub ran as: " + said.join(" | "));
    std::printf("ok\n");
    return 0;
}
// The name registered here must match the one the test passes to runWithPrivateMounts.
QX_TEST_CHILD(ManagerScanChild, managerChild)

} // namespace managerengine

class ManagerOverEngineTest : public QObject {
    Q_OBJECT

  private slots:
    void aScanLaunchesTheProgramOnTheDriveOnce();
};

void ManagerOverEngineTest::aScanLaunchesTheProgramOnTheDriveOnce()
{
    const qx::test::ChildOutcome outcome = qx::test::runWithPrivateMounts("ManagerScanChild");
    if (!outcome.skipReason.isEmpty())
        QSKIP(qPrintable(outcome.skipReason));
    QVERIFY2(outcome.passed, qPrintable(outcome.said));
}

QX_TEST_CLASS(ManagerOverEngineTest)
#include "ManagerOverEngineTest.moc"
