// The item log of a running backup: per poller tick, 250 "sync_item" events
// fetched from the fake engine, read by the poller (an answer of items only
// without a DOM), dispatched, read by the progress parser into the progress
// model and put on top of the item log (SyncLogModel), a QTableView
// attached (offscreen) and painted; against the same rows (texts, mark,
// alignment) put at the top of a QStandardItemModel with the same view,
// painted too. The fake's queue and the peer's rows are filled outside the
// timed part; program and peer ticks alternate.
//
//   ratio log tick (250 sync_item): program / QStandardItemModel = ...
//   p95 tick: program ... us, QStandardItemModel ... us
//   bytes per row: program ..., QStandardItemModel ... (1M rows: ... MB, ... MB)
//
//   tick (250 sync_item) at 25000 lines: median ... ms, p95 ... ms
//   ratio tick at 1000000 lines / at 25000 lines = ...
//
// QX_BENCH_SYNC_LOG_TICKS (400) ticks of each; the memory is measured apart
// afterwards, QX_BENCH_SYNC_LOG_ROWS (200000) rows into each emptied model,
// as heap bytes in use (mallinfo2) per row. Then the program's tick alone
// once the log holds 25,000, 250,000 and 1,000,000 lines
// (QX_BENCH_SYNC_LOG_SIZES; filled untimed in one insertion),
// QX_BENCH_SYNC_LOG_SIZE_TICKS (40) ticks each, against its tick at the
// first size: each tick's lines go in with one insertion, so a tick stays
// flat as the log grows (the view's own work per insertion, which Qt's
// header does for every row it holds, is what is left).

#include "BenchGui.h"
#include "BenchPeer.h"

#include "core/BackupActionController.h"
#include "model/ModelLazyFactory.h"
#include "model/SyncLogModel.h"
#include "model/SyncStartModel.h"

#include "FakeEngine.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QStandardItemModel>
#include <QTableView>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const int kEvents = 250;

int s_next = 0;

QString uriOf(int i)
{
    return QString("/home/user/Documents/Reports/%1/report-%2.odt").arg(i / 1000).arg(i);
}

std::wstring syncItem(int i)
{
    const std::wstring n = std::to_wstring(i);
    return L"<event type=\"sync_item\">\n    <id>HPFS:" + uriOf(i).toUpper().toStdWString() +
           L"/</id>\n    <status>BACKEDUP</status>\n    <uri>" + uriOf(i).toStdWString() +
           L"</uri>\n    <dataSize>" + std::to_wstring(1000 + i) + L"</dataSize>\n</event>";
}

// The next tick's events, queued in the fake.
void fillProgramTick()
{
    for (int i = 0; i < kEvents; ++i)
        qx::fake::pushEvent(syncItem(s_next++));
}

// The next tick's names for the peer.
QStringList peerTick()
{
    QStringList names;
    for (int i = 0; i < kEvents; ++i)
        names << uriOf(s_next++);
    return names;
}

class Peer {
  public:
    explicit Peer(const qx::model::SyncLogModel& log)
        : action_(log.actionToTranslatedTag(257)), kind_(log.typeToTranslatedTag(512))
    {
        model.setColumnCount(3);
        // The same kept mark the log shows.
        qx::model::SyncLogModel marks;
        marks.add(QSharedPointer<qx::model::SyncedItem>::create());
        mark_ = marks.data(marks.index(0, 0), Qt::DecorationRole);
    }

    void add(const QStringList& names)
    {
        for (const QString& name : names) {
            auto* action = new QStandardItem(action_);
            action->setData(mark_, Qt::DecorationRole);
            action->setData(int(Qt::AlignCenter), Qt::TextAlignmentRole);
            auto* kind = new QStandardItem(kind_);
            kind->setData(int(Qt::AlignCenter), Qt::TextAlignmentRole);
            model.insertRow(0, QList<QStandardItem*>({action, kind, new QStandardItem(name)}));
        }
    }

    QStandardItemModel model;

  private:
    QString action_;
    QString kind_;
    QVariant mark_;
};

void programTick()
{
    qx::core::BackupActionController::getInstance()->slot_pollerTimer();
    QCoreApplication::processEvents();
}

void peerAdd(Peer& peer, const QStringList& names)
{
    peer.add(names);
    QCoreApplication::processEvents();
}

Peer* s_peer = nullptr;

void BM_ProgramTick(benchmark::State& s)
{
    for (auto _ : s) {
        s.PauseTiming();
        fillProgramTick();
        s.ResumeTiming();
        programTick();
    }
}

void BM_QStandardItemModelTick(benchmark::State& s)
{
    for (auto _ : s) {
        s.PauseTiming();
        const QStringList names = peerTick();
        s.ResumeTiming();
        peerAdd(*s_peer, names);
    }
}

BENCHMARK(BM_ProgramTick)->Unit(benchmark::kMicrosecond)->Iterations(40);
BENCHMARK(BM_QStandardItemModelTick)->Unit(benchmark::kMicrosecond)->Iterations(40);

} // namespace

int main(int argc, char** argv)
{
    qx::bench::drawOffscreen();
    QApplication application(argc, argv);
    qx::bench::startProgram();
    const auto controller = qx::core::BackupActionController::getInstance();
    if (controller.isNull()) {
        std::fprintf(stderr, "no backup controller\n");
        return 1;
    }
    const int ticks = std::atoi(qx::bench::env("QX_BENCH_SYNC_LOG_TICKS", "400").c_str());
    const int rows = std::atoi(qx::bench::env("QX_BENCH_SYNC_LOG_ROWS", "200000").c_str());

    const auto log = qx::model::ModelLazyFactory::getSyncLogModel();
    controller->startSync(qx::model::ModelLazyFactory::getSyncStartModel());
    Peer peer(*log);
    s_peer = &peer;
    QTableView programView, peerView;
    programView.setModel(log.data());
    peerView.setModel(&peer.model);
    for (QTableView* view : {&programView, &peerView}) {
        view->resize(600, 400);
        view->show();
    }
    QCoreApplication::processEvents();

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (log->rowCount() != peer.model.rowCount()) {
        std::fprintf(stderr, "the two models hold %d and %d rows\n", log->rowCount(), peer.model.rowCount());
        return 1;
    }

    using qx::bench::quantile;
    std::vector<double> program, standard;
    for (int round = 0; round < ticks; ++round) {
        fillProgramTick();
        program.push_back(qx::bench::seconds(programTick));
        qx::fake::clearCalls();
        const QStringList names = peerTick();
        standard.push_back(qx::bench::seconds([&] { peerAdd(peer, names); }));
    }
    const double p = quantile(program, 0.5), q = quantile(standard, 0.5);
    std::printf("ratio log tick (%d sync_item): program / QStandardItemModel = %.2f   (program %.0f us, "
                "QStandardItemModel %.0f us, medians of %d; %d rows at the end; load %s)\n",
                kEvents, p / q, p * 1e6, q * 1e6, ticks, log->rowCount(), qx::bench::loadAverage().c_str());
    std::printf("p95 tick: program %.0f us, QStandardItemModel %.0f us\n", quantile(program, 0.95) * 1e6,
                quantile(standard, 0.95) * 1e6);

    // Memory, each model emptied and filled alone.
    log->clear();
    peer.model.removeRows(0, peer.model.rowCount());
    QCoreApplication::processEvents();
    malloc_trim(0);
    std::size_t before = qx::bench::heapInUse();
    for (int added = 0; added < rows; added += kEvents) {
        fillProgramTick();
        programTick();
        qx::fake::clearCalls();
    }
    const double programBytes = double(qx::bench::heapInUse() - before) / log->rowCount();
    log->clear();
    QCoreApplication::processEvents();
    malloc_trim(0);
    before = qx::bench::heapInUse();
    for (int added = 0; added < rows; added += kEvents)
        peerAdd(peer, peerTick());
    const double peerBytes = double(qx::bench::heapInUse() - before) / peer.model.rowCount();
    std::printf("bytes per row: program %.0f, QStandardItemModel %.0f (1M rows: %.0f MB, %.0f MB; %d rows "
                "measured)\n",
                programBytes, peerBytes, programBytes * 1e6 / (1 << 20), peerBytes * 1e6 / (1 << 20), rows);

    // The program's tick as the log grows.
    peerView.hide();
    peer.model.clear();
    QList<long> sizes;
    for (const QString& size :
         QString::fromStdString(qx::bench::env("QX_BENCH_SYNC_LOG_SIZES", "25000,250000,1000000")).split(','))
        if (size.toLong() > 0)
            sizes << size.toLong();
    const int sizeTicks = std::max(1, std::atoi(qx::bench::env("QX_BENCH_SYNC_LOG_SIZE_TICKS", "40").c_str()));
    std::vector<double> medians;
    for (const long size : sizes) {
        log->beginBatch();
        const auto progress = qx::model::ModelLazyFactory::getSyncStartModel();
        for (long i = log->rowCount(); i < size; ++i) {
            qx::model::SyncedItem item;
            item.setName(uriOf(s_next++));
            item.setActionType(257);
            item.setType(QStringLiteral("ITEM_FILE"));
            progress->addItemSynced(item, qx::model::SSEP_FILES);
        }
        log->endBatch();
        QCoreApplication::processEvents();
        std::vector<double> times;
        for (int t = 0; t < sizeTicks; ++t) {
            fillProgramTick();
            times.push_back(qx::bench::seconds(programTick));
            qx::fake::clearCalls();
        }
        medians.push_back(quantile(times, 0.5));
        std::printf("tick (%d sync_item) at %ld lines: median %.2f ms, p95 %.2f ms (%d ticks; load %s)\n", kEvents,
                    size, medians.back() * 1e3, quantile(times, 0.95) * 1e3, sizeTicks,
                    qx::bench::loadAverage().c_str());
    }
    if (medians.size() > 1)
        std::printf("ratio tick at %ld lines / at %ld lines = %.2f   (processor %s; load %s)\n", sizes.last(),
                    sizes.first(), medians.back() / medians.front(), qx::bench::processorName().c_str(),
                    qx::bench::loadAverage().c_str());
    return 0;
}
