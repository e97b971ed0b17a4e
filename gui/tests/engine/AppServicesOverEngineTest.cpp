// ctest-label: engine
// The application services and the drive requests over the real
// libqxBackup, in this run's fresh HOME and XDG folders, the application
// channel set up as the program's start-up does: a spawned program seen
// running, then not; no companion manager installed. In a private mount
// namespace, a backup device (a loop device that udev's database, private
// to the namespace, describes as a USB key) holding the data path: its
// unmount announced once as unplugged, its mount again once as replugged.
#include "support/QxTest.h"

#include "branding/TestEdition.h"
#include "core/ActionControllerLazyFactory.h"
#include "core/AppActionController.h"
#include "core/BackupActionController.h"
#include "core/InstallPathSingleton.h"
#include "engine/OverEngine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <qxBackup.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/loop.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using qx::core::ActionControllerLazyFactory;
using qx::core::AppActionController;
using qx::core::BackupActionController;
using qx::core::lastRequestType_t;

namespace {

using qx::test::kNoMounts;

// The child's last line (its message to the test) and its failing status.
int childFails(const QString& what)
{
    std::printf("%s\n", what.toLocal8Bit().constData());
    std::fflush(stdout);
    return 1;
}
const char* const kKey = "/media/u/KEY";

int unavailable(const QString& what)
{
    std::printf("%s: %s\n", what.toLocal8Bit().constData(), std::strerror(errno));
    std::fflush(stdout);
    return kNoMounts;
}

int s_unplugEvents = 0;
int s_replugEvents = 0;

void countPlugEvents(const QDomElement&, lastRequestType_t kind)
{
    if (kind == qx::core::REQ_UNPLUGGED_DEVICE)
        ++s_unplugEvents;
    if (kind == qx::core::REQ_REPLUGGED_DEVICE)
        ++s_replugEvents;
}

// A loop device over the image (its node's path in `node`), cleared by the
// kernel once its last user (this process, or the mount) lets it go; -1
// when there is none to have.
int attachLoop(const QString& image, QByteArray& node)
{
    const int control = ::open("/dev/loop-control", O_RDWR | O_CLOEXEC);
    const int backing = ::open(QFile::encodeName(image).constData(), O_RDWR | O_CLOEXEC);
    int loop = -1;
    // Another process may take the free device first.
    for (int attempt = 0; control >= 0 && backing >= 0 && loop < 0 && attempt < 8; ++attempt) {
        const int number = ::ioctl(control, LOOP_CTL_GET_FREE);
        if (number < 0)
            break;
        node = "/dev/loop" + QByteArray::number(number);
        const int candidate = ::open(node.constData(), O_RDWR | O_CLOEXEC);
        if (candidate >= 0 && ::ioctl(candidate, LOOP_SET_FD, backing) == 0) {
            loop_info64 info;
            std::memset(&info, 0, sizeof info);
            info.lo_flags = LO_FLAGS_AUTOCLEAR;
            ::ioctl(candidate, LOOP_SET_STATUS64, &info);
            loop = candidate;
        } else if (candidate >= 0) {
            ::close(candidate);
        }
    }
    if (backing >= 0)
        ::close(backing);
    if (control >= 0)
        ::close(control);
    return loop;
}

bool writeText(const QString& path, const QByteArray& text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

// In a mount namespace of its own: an ext2 image on a loop device, described
// to udev's readers as a USB key with a serial, mounted at /media/u/KEY; the
// backup engine started on a data folder in it.
int devicePlugChild(int, char**)
{
    const QString mke2fs = QStandardPaths::findExecutable("mke2fs", {"/usr/sbin", "/sbin", "/usr/bin"});
    if (mke2fs.isEmpty()) {
        errno = ENOENT;
        return unavailable("mke2fs");
    }
    QTemporaryDir work;
    const QString image = work.path() + "/key.img";
    {
        QFile file(image);
        if (!file.open(QIODevice::WriteOnly) || !file.resize(16 * 1024 * 1024))
            return childFails("cannot make the image");
    }
    if (QProcess::execute(mke2fs, {"-q", "-F", "-t", "ext2", image}) != 0)
        return childFails("mke2fs failed");
    QByteArray node;
    const int loop = attachLoop(image, node);
    if (loop < 0)
        return unavailable("no loop device");
    struct stat device;
    if (::fstat(loop, &device) != 0)
        return childFails("fstat");

    // udev's database of this namespace only.
    if (::mount("none", "/run", "tmpfs", 0, "size=1m,mode=0755") != 0)
        return unavailable("cannot mount /run");
    QDir().mkpath("/run/udev/data");
    const QString entry =
        QString("/run/udev/data/b%1:%2").arg(major(device.st_rdev)).arg(minor(device.st_rdev));
    if (!writeText(entry, "E:ID_BUS=usb\nE:ID_SERIAL_SHORT=QXGUITESTKEY\nE:ID_FS_LABEL=KEY\n"))
        return childFails("cannot write the udev entry");
    if (::mount("none", "/media", "tmpfs", 0, "size=1m,mode=0755") != 0)
        return unavailable("cannot mount /media");
    QDir().mkpath(kKey);
    const QByteArray key = kKey;
    if (::mount(node.constData(), key.constData(), "ext2", 0, nullptr) != 0)
        return unavailable("cannot mount the key");
    const QString data = QString(kKey) + "/data";
    QDir().mkpath(data);

    edition::makeTest();
    qx::core::InstallPathSingleton::setInstallPath(data, false);
    const QSharedPointer<BackupActionController> c = BackupActionController::getInstance();
    QList<bool> plugged;
    QObject context;
    QObject::connect(c.data(), &BackupActionController::signal_devicePlugged, &context,
                     [&](bool isUnplugged) { plugged << isUnplugged; });
    bool started = false;
    QObject::connect(c.data(), &BackupActionController::signal_engineStarted, &context,
                     [&] { started = true; });
    BackupActionController::watchDispatchForTesting(&countPlugEvents);
    c->setupEngine("1");
    c->startEngine(data);
    if (!qx::test::waitFor([&] { return started; }))
        return childFails("the engine did not start");

    QString said;
    // The engine's two watches (its poll of the data path, the volume
    // change) each report the unplug; the program says it once.
    if (::umount2(key.constData(), MNT_DETACH) != 0)
        return childFails("cannot unmount the key");
    if (!qx::test::waitFor([&] { return !plugged.isEmpty(); }))
        return childFails("no unplug announced");
    qx::test::waitFor([&] { return s_unplugEvents >= 2; });
    said += QString("unplug: events %1, announced %2; ").arg(s_unplugEvents).arg(plugged.size());

    if (::mount(node.constData(), key.constData(), "ext2", 0, nullptr) != 0)
        return childFails("cannot mount the key again");
    if (!qx::test::waitFor([&] { return plugged.size() >= 2; }))
        return childFails(said + "no replug announced");
    c->rescanDevice();
    qx::test::waitFor([&] { return s_replugEvents >= 2; });
    said += QString("replug: events %1").arg(s_replugEvents);

    c->stopEngine();
    c->tearDownEngine();
    BackupActionController::watchDispatchForTesting(nullptr);
    ::close(loop);
    if (plugged != QList<bool>({true, false}))
        return childFails(said + QString(", announced %1 times").arg(plugged.size()));
    std::printf("%s\nok\n", said.toLocal8Bit().constData());
    return 0;
}
QX_TEST_CHILD(DevicePlugChild, devicePlugChild)

} // namespace

class AppServicesOverEngineTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void cleanupTestCase();
    void aSpawnedProgramIsSeenRunning();
    void noManagerInstalled();
    void unplugAndReplugAnnouncedOnce();

  private:
    QTemporaryDir m_data;
};

void AppServicesOverEngineTest::initTestCase()
{
    // As the program's start-up: set up, the receiver of events, start.
    edition::makeTest();
    QVERIFY(m_data.isValid());
    QByteArray program = QFile::encodeName(QCoreApplication::applicationFilePath());
    char* argv[] = {program.data(), nullptr};
    const std::wstring data = m_data.path().toStdWString();
    const QString setup =
        QString::fromWCharArray(qxAPP_Setup(data.c_str(), L"MorvaneBackup.app", 1, argv, L"TESTEDITION"));
    QVERIFY2(setup.contains("started=\"true\""), qPrintable(setup));
    AppActionController::attachToEngine();
    qxAPP_Start(data.c_str(), L"TESTEDITION", L"1", L"1.1.00000");
}

void AppServicesOverEngineTest::cleanupTestCase()
{
    AppActionController::detachFromEngine();
    qxAPP_TearDown();
    AppActionController::release();
}

void AppServicesOverEngineTest::aSpawnedProgramIsSeenRunning()
{
    // A copy of sleep under a folder of a name of its own: the engine matches
    // whole components of the executable's path.
    const QString sleep = QStandardPaths::findExecutable("sleep");
    QVERIFY(!sleep.isEmpty());
    QTemporaryDir dir;
    const QString name = QString("qxprobe-%1").arg(QCoreApplication::applicationPid());
    const QString copy = dir.path() + "/" + name + "/sleep";
    QVERIFY(QDir().mkpath(QFileInfo(copy).path()));
    QVERIFY(QFile::copy(sleep, copy));
    const QSharedPointer<AppActionController> c = AppActionController::getInstance();
    QVERIFY(!c->isProcessRunning(name));
    QCOMPARE(c->getNumberOfProcessRunning(name), 0);

    QProcess child;
    child.start(copy, {"60"});
    QVERIFY(child.waitForStarted(10000));
    QVERIFY(c->isProcessRunning(name));
    QCOMPARE(c->getNumberOfProcessRunning(name), 1);
    child.kill();
    QVERIFY(child.waitForFinished(10000));
    QVERIFY(!c->isProcessRunning(name));
}

void AppServicesOverEngineTest::noManagerInstalled()
{
    QVERIFY(!AppActionController::getInstance()->isManagerInstalled());
    // The request empties the channel either way.
    QCOMPARE(QString::fromWCharArray(qxAPP_GetLastError()), QString());
}

void AppServicesOverEngineTest::unplugAndReplugAnnouncedOnce()
{
    const qx::test::ChildOutcome outcome = qx::test::runWithPrivateMounts("DevicePlugChild");
    if (!outcome.skipReason.isEmpty())
        QSKIP(qPrintable(outcome.skipReason));
    QVERIFY2(outcome.passed, qPrintable(outcome.said));
}

QX_TEST_CLASS(AppServicesOverEngineTest)
#include "AppServicesOverEngineTest.moc"
