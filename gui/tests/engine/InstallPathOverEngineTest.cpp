// ctest-label: engine
// The install folder over the real libqxBackup: the desktop edition's data
// folder under the engine's user data path (in this run's fresh HOME), and a
// bundle on a tmpfs drive mounted under /mnt in a private mount namespace.
#include "support/QxTest.h"

#include "branding/BrandingSingleton.h"
#include "core/ActionControllerLazyFactory.h"
#include "core/AppActionController.h"
#include "core/BackupActionController.h"
#include "core/InstallPathSingleton.h"
#include "engine/OverEngine.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <qxBackup.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using qx::core::ActionControllerLazyFactory;
using qx::core::BackupActionController;
using qx::core::InstallPathSingleton;

namespace {

using qx::test::kNoMounts;

// Mount point of the test drive. It exists only inside the child's own /mnt.
const char* const kDrive = "/mnt/QXKEY";

// Prints the reason and gives the exit code of a failed check, so that a step can end the child in
// one statement. The parent test shows the printed text.
int installFail(const QString& what)
{
    std::printf("%s\n", what.toLocal8Bit().constData());
    return 1;
}

// Runs in a mount namespace of its own: an empty /mnt, a 8 MiB tmpfs drive
// under it, the bundle at the drive's root.
int tmpfsDriveChild(int, char**)
{
    // The order matters: the first tmpfs hides the real /mnt and gives a place where the drive's
    // folder can be made, and the second is mounted on that folder. The chain stops at the first
    // failure, so errno below belongs to the call that failed.
    if (::mount("none", "/mnt", "tmpfs", 0, "size=1m,mode=0755") != 0 || ::mkdir(kDrive, 0755) != 0 ||
        ::mount("none", kDrive, "tmpfs", 0, "size=8m,mode=0755") != 0) {
        std::printf("cannot mount a tmpfs: %s\n", std::strerror(errno));
        // A code of its own keeps a system that forbids mounts apart from a failed check, which
        // returns 1.
        return kNoMounts;
    }
    const QString bundle = QString(kDrive) + "/MorvaneBackup.app";
    const QString executable = bundle + "/Contents/MacOS/MorvaneBackup";
    QDir().mkpath(bundle + "/Contents/MacOS");
    QFile file(executable);
    if (!file.open(QIODevice::WriteOnly) || file.write("#!/bin/sh\n") < 0)
        return installFail("cannot write the bundle");
    file.close();
    file.setPermissions(file.permissions() | QFileDevice::ExeOwner);

    InstallPathSingleton::setExecutableFileForTesting(executable);
    qx::branding::BrandingSingleton::init("MORVANEONLINE", bundle);
    // The desktop edition keeps its data under the user's data path, as the other test shows, so
    // the checks on the drive would not apply to it.
    if (qx::branding::BrandingSingleton::getBranding()->isBackupDesktop())
        return installFail("the bundle runs as the desktop application");

    QString free;
    // The path is made canonical before it is compared. If the drive is not listed, free stays
    // empty, its conversion to a number fails and the check below reports it.
    for (const auto& drive : BackupActionController::getInstance()->getLocalDrives(true, true))
        if (QDir(drive.path).canonicalPath() == kDrive)
            free = drive.free;
    bool number = false;
    const qulonglong bytes = free.toULongLong(&number);
    // The drive was mounted with 8 MiB, so its free space must lie between 1 and 8388608 bytes; a
    // larger figure would belong to another file system.
    if (!number || bytes == 0 || bytes > 8u * 1024 * 1024)
        return installFail("the engine lists no usable tmpfs drive: free \"" + free + "\"");

    // The install folder is the one that holds the bundle: /mnt/QXKEY/MorvaneBackup.app gives
    // /mnt/QXKEY.
    if (InstallPathSingleton::getInstallPath() != kDrive)
        return installFail("install folder " + InstallPathSingleton::getInstallPath());
    if (!InstallPathSingleton::isRootDrive())
        return installFail("the bundle's drive root is not seen as such");
    if (InstallPathSingleton::getFreeSpace() != free)
        return installFail("free space " + InstallPathSingleton::getFreeSpace() + " in place of " + free);

    // One folder down, the same drive but not its root.
    QDir().mkpath(QString(kDrive) + "/apps");
    // Replaces the folder derived from the bundle. The root check must now say no, while the free
    // space is still found.
    InstallPathSingleton::setInstallPath(QString(kDrive) + "/apps", false);
    if (InstallPathSingleton::isRootDrive() || InstallPathSingleton::getFreeSpace().isEmpty())
        return installFail("a folder below the drive's root");
    std::printf("ok\n");
    return 0;
}
// The name under which bundleAtTheRootOfATmpfsDrive starts this function; the two must match.
QX_TEST_CHILD(TmpfsDriveChild, tmpfsDriveChild)

} // namespace

class InstallPathOverEngineTest : public QObject {
    Q_OBJECT

  private slots:
    void cleanup();
    void desktopFolderUnderTheEnginesDataPath();
    void bundleAtTheRootOfATmpfsDrive();
};

// Qt Test calls this after each test, failed or not, so the branding tag, install folder and
// controllers set by one do not reach the next.
void InstallPathOverEngineTest::cleanup()
{
    qx::core::AppActionController::setMetaTag("APPALIAS", QString());
    InstallPathSingleton::resetForTesting();
    ActionControllerLazyFactory::reset();
}

void InstallPathOverEngineTest::desktopFolderUnderTheEnginesDataPath()
{
    ActionControllerLazyFactory::reset();
    InstallPathSingleton::resetForTesting();
    // The child passes the same branding name with another bundle, so it is the bundle path that
    // makes this the desktop edition.
    qx::branding::BrandingSingleton::init("MORVANEONLINE", "/Applications/Morvane/MorvaneDesktopBackup.app");
    QVERIFY(qx::branding::BrandingSingleton::getBranding()->isBackupDesktop());
    const QString userData = QString::fromWCharArray(qxBackup_GetUserAppDataPath());
    QVERIFY2(userData.startsWith(QDir::homePath() + "/"), qPrintable(userData));
    const QString expected = userData + "/MorvaneDesktop";
    // The folder must be absent here, or the last check could not show that getInstallPath creates
    // it.
    QVERIFY(!QFileInfo::exists(expected));

    QCOMPARE(InstallPathSingleton::getInstallPath(), expected);
    QVERIFY(QFileInfo(expected).isDir());
}

void InstallPathOverEngineTest::bundleAtTheRootOfATmpfsDrive()
{
    const qx::test::ChildOutcome outcome = qx::test::runWithPrivateMounts("TmpfsDriveChild");
    // Tested before passed, so that a system without private mounts skips the test and does not
    // fail it.
    if (!outcome.skipReason.isEmpty())
        QSKIP(qPrintable(outcome.skipReason));
    QVERIFY2(outcome.passed, qPrintable(outcome.said));
}

QX_TEST_CLASS(InstallPathOverEngineTest)
#include "InstallPathOverEngineTest.moc"
