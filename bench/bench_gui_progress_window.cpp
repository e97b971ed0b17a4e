// The progress window following a backup (SyncLogDialog around
// SyncLogWidget, offscreen, shown and painted), the events fetched from the
// fake engine and dispatched by the program's poller through the progress
// parser into the progress and log models. Four parts:
//
// 1. QX_BENCH_PROGRESS_LINES (100000) log lines (after 20 warm-up ticks of
//    each) in ticks of 250 "sync_item" events, against the same rows
//    appended to a QStandardItemModel shown in a plain QTableView of the same
//    size, painted too; the fake's answer (rendered ahead) and the peer's
//    rows are made outside the timed part, ticks alternate:
//      ratio window tick (250 lines): program / QTableView+QStandardItemModel = ...
//      p95 tick: program ... us, peer ... us
// 2. One tick of 250 events once the list holds 25,000, 250,000 and
//    1,000,000 lines (QX_BENCH_PROGRESS_SIZES; the list filled untimed in
//    one insertion), QX_BENCH_PROGRESS_SIZE_TICKS (40) ticks each, in
//    QX_BENCH_PROGRESS_SIZE_ROUNDS (3) rounds, the list emptied before each,
//    the machine's processor printed; goal: the last size's tick at most 1.5
//    times the first's, and at most 10 ms on the figures table's machine:
//      tick (250 sync_item) at 25000 lines: median ... ms, p95 ... ms
//      ratio tick at 1000000 lines / at 25000 lines = ...
// 3. The program's memory during backups of 100,000 and 1,000,000 files
//    (QX_BENCH_PROGRESS_FILES) started from the program, the window
//    following: heap bytes in use (mallinfo2, trimmed) per file from before
//    the run's begin to its end, against the list's own rows (the same
//    lines put in the emptied list alone, per row); goal: the rest at most
//    300 bytes per file:
//      memory with the progress window (100000 files): ... B per file, the list's rows ... B per row,
//      the rest ... B per file
// 4. The time from the engine's "sync_end" to the window's end for a backup
//    of QX_BENCH_PROGRESS_END_FILES (100000) files whose events the fake
//    holds all at once (the engine ran ahead), through the program's own
//    poller (its 20 ms timer, 250 events a tick): measured, no goal; the
//    poller's own floor (ticks x 20 ms) printed beside it:
//      sync_end to the window's end (100000 files): ... s in ... ticks (floor ... s)

#include "BenchGui.h"
#include "BenchPeer.h"

#include "branding/BrandingSingleton.h"
#include "core/ApplicationSetup.h"
#include "core/BackupActionController.h"
#include "model/ModelLazyFactory.h"
#include "model/SyncLogModel.h"
#include "model/SyncStartModel.h"
#include "view/tray/SyncLogDialog.h"
#include "view/tray/SyncLogWidget.h"

#include "FakeEngine.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QStandardItemModel>
#include <QTableView>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const int kEvents = 250;
long s_next = 0;

QString uriOf(long i)
{
    return QString("/home/user/Documents/Reports/%1/report-%2.odt").arg(i / 1000).arg(i);
}

// The fake engine's answer of the next tick, made before the tick is timed:
// its making is the stand-in's cost, not the program's (the program's whole
// handling of the answer, from the engine's text to the rows shown, is timed).
void fillProgramTick()
{
    for (int i = 0; i < kEvents; ++i, ++s_next)
        qx::fake::pushEvent(qx::bench::fileEvent(s_next));
    qx::fake::renderEventsAhead(kEvents);
}

QStringList peerTick()
{
    QStringList names;
    for (int i = 0; i < kEvents; ++i)
        names << uriOf(s_next++);
    return names;
}

void programTick()
{
    qx::core::BackupActionController::getInstance()->slot_pollerTimer();
    QCoreApplication::processEvents();
}

QStandardItemModel* s_peer = nullptr;

void peerAdd(const QStringList& names)
{
    for (const QString& name : names)
        s_peer->appendRow(QList<QStandardItem*>{new QStandardItem(QStringLiteral("Backed up")),
                                                new QStandardItem(QStringLiteral("File")), new QStandardItem(name)});
    QCoreApplication::processEvents();
}

void BM_ProgressWindowTick(benchmark::State& s)
{
    for (auto _ : s) {
        s.PauseTiming();
        fillProgramTick();
        s.ResumeTiming();
        programTick();
    }
}

void BM_TableViewTick(benchmark::State& s)
{
    for (auto _ : s) {
        s.PauseTiming();
        const QStringList names = peerTick();
        s.ResumeTiming();
        peerAdd(names);
    }
}

BENCHMARK(BM_ProgressWindowTick)->Unit(benchmark::kMicrosecond)->Iterations(20);
BENCHMARK(BM_TableViewTick)->Unit(benchmark::kMicrosecond)->Iterations(20);

QList<long> sizesFrom(const char* name, const char* fallback)
{
    QList<long> sizes;
    for (const QString& size : QString::fromStdString(qx::bench::env(name, fallback)).split(','))
        if (size.toLong() > 0)
            sizes << size.toLong();
    return sizes;
}

// A line as the progress parser makes it of a backed-up file.
qx::model::SyncedItem lineOf(long i)
{
    qx::model::SyncedItem item;
    item.setName(uriOf(i));
    item.setActionType(257);
    item.setType(QStringLiteral("ITEM_FILE"));
    return item;
}

// The list holds `lines` lines (added untimed, in one insertion).
void fillListTo(long lines)
{
    const auto log = qx::model::ModelLazyFactory::getSyncLogModel();
    const auto progress = qx::model::ModelLazyFactory::getSyncStartModel();
    log->beginBatch();
    for (long i = log->rowCount(); i < lines; ++i)
        progress->addItemSynced(lineOf(s_next++), qx::model::SSEP_FILES);
    log->endBatch();
    QCoreApplication::processEvents();
}

// Part 2. The sizes are taken in rounds (the list emptied before each), so
// that a change of the machine's pace during the run weighs on every size
// alike; each size's median is that of its ticks of every round.
void ticksBySize()
{
    const QList<long> sizes = sizesFrom("QX_BENCH_PROGRESS_SIZES", "25000,250000,1000000");
    const int ticks = std::max(1, std::atoi(qx::bench::env("QX_BENCH_PROGRESS_SIZE_TICKS", "40").c_str()));
    const int rounds = std::max(1, std::atoi(qx::bench::env("QX_BENCH_PROGRESS_SIZE_ROUNDS", "3").c_str()));
    std::printf("processor: %s\n", qx::bench::processorName().c_str());
    const auto log = qx::model::ModelLazyFactory::getSyncLogModel();
    // A run under way (its begin would empty the list).
    qx::core::BackupActionController::getInstance()->startSync(qx::model::ModelLazyFactory::getSyncStartModel());
    std::vector<std::vector<double>> times(static_cast<std::size_t>(sizes.size()));
    for (int round = 1; round <= rounds; ++round) {
        log->clear();
        QCoreApplication::processEvents();
        std::printf("round %d:", round);
        for (int i = 0; i < sizes.size(); ++i) {
            fillListTo(sizes[i]);
            std::vector<double> own;
            for (int t = 0; t < ticks; ++t) {
                fillProgramTick();
                own.push_back(qx::bench::seconds(programTick));
                qx::fake::clearCalls();
            }
            times[static_cast<std::size_t>(i)].insert(times[static_cast<std::size_t>(i)].end(), own.begin(), own.end());
            std::printf(" %ld lines %.2f ms;", sizes[i], qx::bench::quantile(own, 0.5) * 1e3);
        }
        std::printf(" load %s\n", qx::bench::loadAverage().c_str());
    }
    std::vector<double> medians;
    for (int i = 0; i < sizes.size(); ++i) {
        const std::vector<double>& all = times[static_cast<std::size_t>(i)];
        medians.push_back(qx::bench::quantile(all, 0.5));
        std::printf("tick (%d sync_item) at %ld lines: median %.2f ms, p95 %.2f ms (%d ticks in %d rounds; load %s)\n",
                    kEvents, sizes[i], medians.back() * 1e3, qx::bench::quantile(all, 0.95) * 1e3, ticks * rounds,
                    rounds, qx::bench::loadAverage().c_str());
    }
    if (medians.size() > 1)
        std::printf("ratio tick at %ld lines / at %ld lines = %.2f   (goal: at most 1.5; load %s)\n", sizes.last(),
                    sizes.first(), medians.back() / medians.front(), qx::bench::loadAverage().c_str());
    qx::bench::pushRunEnd();
    qx::bench::drainThroughThePoller();
}

// Part 3: one backup of `files` files started from the program, the
// window following; the heap per file from before its begin to its end.
double heapPerFileOfARun(long files)
{
    const auto controller = qx::core::BackupActionController::getInstance();
    const auto progress = qx::model::ModelLazyFactory::getSyncStartModel();
    qx::model::ModelLazyFactory::getSyncLogModel()->clear();
    QCoreApplication::processEvents();
    qx::fake::clearCalls();
    const double before = qx::bench::trimmedHeap();
    controller->startSync(progress);
    qx::bench::pushRunBegin(files);
    qx::bench::drainThroughThePoller();
    qx::bench::backUpThroughThePoller(0, files);
    qx::bench::pushRunEnd();
    qx::bench::drainThroughThePoller();
    return (qx::bench::trimmedHeap() - before) / double(files);
}

// The list's own rows: the same lines in the emptied list alone.
double heapPerRowOfTheList(long files)
{
    const auto log = qx::model::ModelLazyFactory::getSyncLogModel();
    const auto progress = qx::model::ModelLazyFactory::getSyncStartModel();
    log->clear();
    QCoreApplication::processEvents();
    const double before = qx::bench::trimmedHeap();
    log->beginBatch();
    for (long i = 0; i < files; ++i)
        progress->addItemSynced(lineOf(i), qx::model::SSEP_FILES);
    log->endBatch();
    QCoreApplication::processEvents();
    return (qx::bench::trimmedHeap() - before) / double(files);
}

void memoryWithTheWindow()
{
    for (const long files : sizesFrom("QX_BENCH_PROGRESS_FILES", "100000,1000000")) {
        const double perFile = heapPerFileOfARun(files);
        const double rss = qx::bench::residentMegabytes();
        const double perRow = heapPerRowOfTheList(files);
        std::printf("memory with the progress window (%ld files): %.0f B per file, the list's rows %.0f B per row, "
                    "the rest %.0f B per file (goal: at most 300); RSS %.0f MB at the end (load %s)\n",
                    files, perFile, perRow, perFile - perRow, rss, qx::bench::loadAverage().c_str());
    }
}

// Part 4.
void endThroughTheOwnPoller(qx::view::SyncLogWidget& window)
{
    const long files = std::atol(qx::bench::env("QX_BENCH_PROGRESS_END_FILES", "100000").c_str());
    const auto controller = qx::core::BackupActionController::getInstance();
    const auto progress = qx::model::ModelLazyFactory::getSyncStartModel();
    bool ended = false;
    QObject context;
    QObject::connect(progress.data(), &qx::model::SyncStartModel::signal_syncEnded, &context,
                     [&] { ended = true; });
    controller->startSync(progress);
    qx::bench::pushRunBegin(files);
    for (long i = 0; i < files; ++i)
        qx::fake::pushEvent(qx::bench::fileEvent(i));
    qx::bench::pushRunEnd();
    qx::fake::clearCalls();
    // The engine is done: its last event waits in the queue.
    QElapsedTimer clock;
    clock.start();
    controller->setupEngine(QStringLiteral("1"));
    while (!ended)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    controller->stopEngine();
    const std::size_t ticks = qx::fake::calls("qxBackup_GetEvents").size();
    std::printf("sync_end to the window's end (%ld files): %.2f s in %zu ticks (the poller's floor %.2f s; the "
                "window %s; load %s)\n",
                files, seconds, ticks, double(ticks) * 0.02, window.isVisible() ? "shown" : "hidden",
                qx::bench::loadAverage().c_str());
}

} // namespace

int main(int argc, char** argv)
{
    qx::bench::drawOffscreen();
    QApplication application(argc, argv);
    qx::bench::startProgram();
    // The shipped edition, whose window this is.
    qx::branding::BrandingSingleton::init("LOCKVANEBRELLON", "/opt/Morvane/MorvaneBackup.app");
    const auto controller = qx::core::BackupActionController::getInstance();
    if (controller.isNull()) {
        std::fprintf(stderr, "no backup controller\n");
        return 1;
    }
    const int lines = std::atoi(qx::bench::env("QX_BENCH_PROGRESS_LINES", "100000").c_str());

    const auto progress = qx::model::ModelLazyFactory::getSyncStartModel();
    auto* widget = new qx::view::SyncLogWidget(progress);
    QSharedPointer<QWidget> content(widget);
    qx::view::SyncLogDialog window(content);
    window.show();
    qx::bench::pushRunBegin(lines);
    controller->startSync(progress);
    programTick();

    QStandardItemModel peer;
    peer.setColumnCount(3);
    s_peer = &peer;
    QTableView peerView;
    peerView.setModel(&peer);
    peerView.resize(window.size());
    peerView.show();
    QCoreApplication::processEvents();

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();

    using qx::bench::quantile;
    std::vector<double> program, standard;
    const auto log = qx::model::ModelLazyFactory::getSyncLogModel();
    // The timed lines come after the warm-up ticks of the two benchmarks.
    for (int tick = 0; tick < lines / kEvents; ++tick) {
        fillProgramTick();
        program.push_back(qx::bench::seconds(programTick));
        qx::fake::clearCalls();
        const QStringList names = peerTick();
        standard.push_back(qx::bench::seconds([&] { peerAdd(names); }));
    }
    const double p = quantile(program, 0.5), q = quantile(standard, 0.5);
    std::printf("ratio window tick (%d lines): program / QTableView+QStandardItemModel = %.2f   (program %.0f us, "
                "peer %.0f us, medians of %zu ticks; load %s)\n",
                kEvents, p / q, p * 1e6, q * 1e6, program.size(), qx::bench::loadAverage().c_str());
    std::printf("p95 tick: program %.0f us, peer %.0f us\n", quantile(program, 0.95) * 1e6,
                quantile(standard, 0.95) * 1e6);
    std::printf("RSS: %.1f MB after both (program lines %d, peer rows %d)\n", qx::bench::residentMegabytes(),
                log->rowCount(), peer.rowCount());
    peerView.hide();
    peer.clear();
    qx::bench::pushRunEnd();
    qx::bench::drainThroughThePoller();

    ticksBySize();
    memoryWithTheWindow();
    endThroughTheOwnPoller(*widget);
    return 0;
}
