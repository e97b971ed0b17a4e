// The progress window following a backup: QX_BENCH_PROGRESS_LINES (100000)
// log lines (after 20 warm-up ticks of each) in poller ticks of 250 "sync_item" events, fetched from the fake
// engine and dispatched through the progress parser into the progress and
// log models, which the progress window (SyncLogDialog around
// SyncLogWidget, offscreen) follows and paints; against the same rows
// appended to a QStandardItemModel shown in a plain QTableView of the same
// size, painted too. The fake's queue and the peer's rows are filled
// outside the timed part; program and peer ticks alternate.
//
//   ratio window tick (250 lines): program / QTableView+QStandardItemModel = ...
//   p95 tick: program ... us, peer ... us
//   RSS: ... MB after both (program lines ..., peer rows ...)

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
#include <QFile>
#include <QStandardItemModel>
#include <QTableView>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const int kEvents = 250;
int s_next = 0;

QString uriOf(int i)
{
    return QString("/home/user/Documents/Reports/%1/report-%2.odt").arg(i / 1000).arg(i);
}

void fillProgramTick()
{
    for (int i = 0; i < kEvents; ++i, ++s_next)
        qx::fake::pushEvent(L"<event type=\"sync_item\"><status>BACKEDUP</status><uri>" +
                            uriOf(s_next).toStdWString() + L"</uri></event>");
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

double residentMegabytes()
{
    QFile statm("/proc/self/statm");
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toDouble() * sysconf(_SC_PAGESIZE) / (1024.0 * 1024.0) : 0;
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
    QSharedPointer<QWidget> content(new qx::view::SyncLogWidget(progress));
    qx::view::SyncLogDialog window(content);
    window.show();
    qx::fake::pushEvent(L"<event type=\"presync_begin\"/>");
    qx::fake::pushEvent(L"<event type=\"presync_info\"><count>" + std::to_wstring(lines) + L"</count></event>");
    qx::fake::pushEvent(L"<event type=\"presync_end\"/>");
    qx::fake::pushEvent(L"<event type=\"sync_begin\"/>");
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
        const QStringList names = peerTick();
        standard.push_back(qx::bench::seconds([&] { peerAdd(names); }));
    }
    const double p = quantile(program, 0.5), q = quantile(standard, 0.5);
    std::printf("ratio window tick (%d lines): program / QTableView+QStandardItemModel = %.2f   (program %.0f us, "
                "peer %.0f us, medians of %zu ticks; load %s)\n",
                kEvents, p / q, p * 1e6, q * 1e6, program.size(), qx::bench::loadAverage().c_str());
    std::printf("p95 tick: program %.0f us, peer %.0f us\n", quantile(program, 0.95) * 1e6,
                quantile(standard, 0.95) * 1e6);
    std::printf("RSS: %.1f MB after both (program lines %d, peer rows %d)\n", residentMegabytes(), log->rowCount(),
                peer.rowCount());
    return 0;
}
