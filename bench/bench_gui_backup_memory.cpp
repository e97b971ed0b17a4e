// The program's memory during a backup over the real libqxBackup (linked
// into this program, not the fake): QX_BENCH_ENGINE_FILES (100000) files of
// 16 bytes, 1,000 a folder, below QX_BENCH_ENGINE_SOURCE_DIR (by default
// QX_BENCH_ENGINE_DIR), backed up onto a device folder below
// QX_BENCH_ENGINE_DIR (/tmp; a tmpfs, or an ext4 image made with enough
// inodes for the run not to end "disk full": mkfs.ext4 -N 1100000 holds the
// copies of 1,000,000 files, the source lying elsewhere), through the real
// controllers: the engine set up and started
// by the backup controller, a profile whose rule backs up the source, the
// run's events fetched by the program's own poller (20 ms, 250 events).
//
// QX_BENCH_ENGINE_RUN=program (the default) starts the run from the
// program with the progress window (SyncLogDialog) following it, offscreen;
// QX_BENCH_ENGINE_RUN=engine starts it as the engine starts a run by itself
// (live backup: no window, nothing feeds the progress model).
//
// The heap in use (mallinfo2 over every arena, the engine's threads'
// included, trimmed) and the resident size from before the run to its end,
// per file; for a run from the program the progress list's own rows are
// measured by emptying it afterwards (the heap that goes), and the rest is
// what the goal bounds (at most 300 bytes per file):
//
//   real engine, program run with the progress window (100000 files on tmpfs): COMPLETE in ... s;
//   heap ... B per file (the list's rows ... B per row, the rest ... B per file); RSS ... B per file
//
// The source is written once and kept for the next run when
// QX_BENCH_ENGINE_KEEP=1 (the device folder is always made anew).

#include "BenchPeer.h"

#include "branding/TestEdition.h"
#include "core/ActionControllerLazyFactory.h"
#include "core/ApplicationSetup.h"
#include "core/BackupActionController.h"
#include "core/EngineText.h"
#include "core/InstallPathSingleton.h"
#include "model/EventLoggerModel.h"
#include "model/ModelLazyFactory.h"
#include "model/SyncLogModel.h"
#include "model/SyncStartModel.h"
#include "view/tray/SyncLogDialog.h"
#include "view/tray/SyncLogWidget.h"

#include <qxBackup.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

using qx::core::BackupActionController;

namespace {

double trimmedHeap()
{
    malloc_trim(0);
    return double(mallinfo2().uordblks);
}

double residentBytes()
{
    QFile statm("/proc/self/statm");
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toDouble() * double(sysconf(_SC_PAGESIZE)) : 0;
}

const char* fileSystemOf(const std::string& folder)
{
    struct statfs fs {};
    if (::statfs(folder.c_str(), &fs) != 0)
        return "?";
    switch (static_cast<unsigned long>(fs.f_type)) {
    case 0x01021994UL: return "tmpfs";
    case 0xEF53UL: return "ext4";
    case 0x58465342UL: return "xfs";
    case 0x9123683EUL: return "btrfs";
    default: return "another file system";
    }
}

// count files of 16 bytes, 1,000 a folder, below tree; false when one
// could not be written (a full disk, too few inodes).
bool writeSource(const std::string& tree, long count)
{
    ::mkdir(tree.c_str(), 0755);
    for (long i = 0; i < count; ++i) {
        const std::string folder = tree + "/d" + std::to_string(i / 1000);
        if (i % 1000 == 0 && ::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST)
            return false;
        const std::string path = folder + "/f" + std::to_string(i) + ".txt";
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0)
            return false;
        char bytes[16];
        std::snprintf(bytes, sizeof bytes, "%015ld", i);
        const bool written = ::write(fd, bytes, 16) == 16;
        ::close(fd);
        if (!written)
            return false;
    }
    return true;
}

QList<int> s_kinds;

void recordKind(const QDomElement&, qx::core::lastRequestType_t kind)
{
    s_kinds << int(kind);
}

bool waitForKind(int kind, int seconds)
{
    QElapsedTimer clock;
    clock.start();
    while (!s_kinds.contains(kind)) {
        if (clock.elapsed() > qint64(seconds) * 1000)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

int fail(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    qx::core::registerResources();
    qx::core::nameTimeZoneFile();
    edition::makeTest();

    const long files = std::max(1L, std::atol(qx::bench::env("QX_BENCH_ENGINE_FILES", "100000").c_str()));
    const std::string base = qx::bench::env("QX_BENCH_ENGINE_DIR", "/tmp");
    const bool fromProgram = qx::bench::env("QX_BENCH_ENGINE_RUN", "program") != "engine";
    const bool keep = qx::bench::env("QX_BENCH_ENGINE_KEEP", "0") == "1";
    const std::string sourceBase = qx::bench::env("QX_BENCH_ENGINE_SOURCE_DIR", base.c_str());
    const std::string source = sourceBase + "/qxbench-engine-source-" + std::to_string(files);
    const std::string root = qx::bench::makeTemp(base, "engine");
    if (root.empty())
        return fail("no folder for the device");
    const std::string device = root + "/device";
    ::mkdir(device.c_str(), 0755);
    const std::string marker = source + "/.written";
    if (!keep || ::access(marker.c_str(), F_OK) != 0) {
        if (!writeSource(source, files))
            return fail("the source could not be written (disk full, or too few inodes)");
        QFile(QString::fromStdString(marker)).open(QIODevice::WriteOnly);
    }

    qx::core::InstallPathSingleton::setInstallPath(QString::fromStdString(device), false);
    const QSharedPointer<BackupActionController> controller = BackupActionController::getInstance();
    if (controller.isNull())
        return fail("no backup controller");
    BackupActionController::watchDispatchForTesting(&recordKind);
    controller->setupEngine(QStringLiteral("1"));
    controller->startEngine();
    if (!waitForKind(qx::core::REQ_ENGINE_STARTED, 60))
        return fail("no engine_started");
    if (qx::core::fromEngine(qxBackup_CreateProfile(L"bench", L"", nullptr)) != QLatin1String("SUCCESS"))
        return fail("the profile was not made");
    qxBackup_SetCurrentProfile(L"bench", L"");
    if (!waitForKind(qx::core::REQ_PROFILE_LOADED, 60))
        return fail("the profile was not loaded");
    qxBackup_OptionsClearTargets(L"FILE", L"LOCAL");
    qxBackup_OptionsAddTarget(L"FILE", L"LOCAL", QString::fromStdString(source).toStdWString().c_str(), true);
    const std::wstring profile = qx::core::fromEngine(qxBackup_ReadProfile(nullptr)).toStdWString();
    if (!qx::core::fromEngine(qxBackup_UpdateCurrentProfile(profile.c_str())).isEmpty())
        return fail("the rule was not set");

    const auto progress = qx::model::ModelLazyFactory::getSyncStartModel();
    std::unique_ptr<qx::view::SyncLogDialog> window;
    if (fromProgram) {
        QSharedPointer<QWidget> content(new qx::view::SyncLogWidget(progress));
        window.reset(new qx::view::SyncLogDialog(content));
        window->show();
    }
    QString status;
    QObject context;
    QObject::connect(progress.data(), &qx::model::SyncStartModel::signal_syncEnded, &context,
                     [&status](QString ended) { status = ended; });
    // A run the engine started by itself reports its end to the event
    // dispatch only.
    s_kinds.clear();
    QCoreApplication::processEvents();

    const double heapBefore = trimmedHeap(), residentBefore = residentBytes();
    double peakResident = residentBefore;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] { peakResident = std::max(peakResident, residentBytes()); });
    sampler.start(1000);
    QElapsedTimer clock;
    clock.start();
    if (fromProgram)
        controller->startSync(progress);
    else
        qxBackup_StartSync(L"sync");
    // Hours at most; the run ends by itself.
    if (!waitForKind(qx::core::REQ_SYNC_END, 6 * 3600))
        return fail("no end of the backup");
    QCoreApplication::processEvents();
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    sampler.stop();
    const double heapAfter = trimmedHeap(), residentAfter = residentBytes();
    peakResident = std::max(peakResident, residentAfter);
    const auto log = qx::model::ModelLazyFactory::getSyncLogModel();
    const int rows = log->rowCount();
    log->clear();
    QCoreApplication::processEvents();
    const double rowsBytes = heapAfter - trimmedHeap();
    const double perFile = (heapAfter - heapBefore) / double(files);
    const int lines = qx::model::ModelLazyFactory::getLocalEventLoggerModel()->rowCount();

    if (fromProgram)
        std::printf("real engine, program run with the progress window (%ld files on %s): %s in %.1f s; heap %.0f B "
                    "per file (the list's rows %.0f B per row of %d, the rest %.0f B per file; goal: at most 300); "
                    "RSS %.0f B per file, peak %.0f MB; %d event log lines (load %s)\n",
                    files, fileSystemOf(base), qPrintable(status.isEmpty() ? QStringLiteral("ended") : status),
                    seconds, perFile, rows > 0 ? rowsBytes / rows : 0.0, rows,
                    perFile - rowsBytes / double(files), (residentAfter - residentBefore) / double(files),
                    peakResident / (1 << 20), lines, qx::bench::loadAverage().c_str());
    else
        std::printf("real engine, run the engine started (no window; %ld files on %s): ended in %.1f s; heap %.0f B "
                    "per file (goal: at most 300, flat past the event logs' bound); RSS %.0f B per file, peak %.0f "
                    "MB; %d event log lines (load %s)\n",
                    files, fileSystemOf(base), seconds, perFile, (residentAfter - residentBefore) / double(files),
                    peakResident / (1 << 20), lines, qx::bench::loadAverage().c_str());

    window.reset();
    controller->stopEngine();
    controller->tearDownEngine();
    BackupActionController::watchDispatchForTesting(nullptr);
    qx::bench::runPeer({"rm", "-rf", root});
    if (!keep)
        qx::bench::runPeer({"rm", "-rf", source});
    return 0;
}
