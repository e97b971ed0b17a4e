// The online progress panel and the space bar following an online backup:
// poller ticks of 250 "online_backup_item_event" events, fetched from the
// fake engine, dispatched by the backup controller to the online account
// controller (its counters) and to the panel (OnlineRemoteWidget, with its
// spinner, offscreen), beside a space bar (OnlineSpaceWidget) updated as
// its host does; against the same 250 event texts parsed into elements and
// handed to a bare slot. The fake's queue is filled outside the timed part;
// program and peer ticks alternate, after 20 warm-up ticks of each.
//
//   ratio online tick (250 items): program / bare slot = ...   (medians; load ...)
//   p95 tick: program ... us, peer ... us

#include "BenchGui.h"
#include "BenchPeer.h"

#include "controller/OnlineBackupController.h"
#include "core/BackupActionController.h"
#include "model/BackupProfileModel.h"
#include "model/LoginProfileModel.h"
#include "model/ModelLazyFactory.h"
#include "view/online/OnlineRemoteWidget.h"
#include "view/online/OnlineSpaceWidget.h"

#include "FakeEngine.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDomDocument>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

const int kEvents = 250;
int s_next = 0;

std::wstring itemEvent(int i)
{
    return L"<event type=\"online_backup_item_event\"><status>" +
           std::wstring(i % 50 == 7 ? L"ERROR" : L"BACKEDUP") +
           L"</status><fileName>/home/user/Documents/report-" + std::to_wstring(i) +
           L".odt</fileName></event>";
}

void fillProgramTick()
{
    for (int i = 0; i < kEvents; ++i)
        qx::fake::pushEvent(itemEvent(s_next++));
}

std::vector<QString> peerTick()
{
    std::vector<QString> texts;
    for (int i = 0; i < kEvents; ++i)
        texts.push_back(QString::fromStdWString(itemEvent(s_next++)));
    return texts;
}

void programTick()
{
    qx::core::BackupActionController::getInstance()->slot_pollerTimer();
    QCoreApplication::processEvents();
}

// The bare receiver of the peer, with the slots' signature.
int s_seen = 0;

void bareSlot(const QDomElement& event, qx::core::lastRequestType_t)
{
    s_seen += event.isNull() ? 0 : 1;
}

void peerHand(const std::vector<QString>& texts)
{
    for (const QString& text : texts) {
        QDomDocument document;
        document.setContent(text);
        bareSlot(document.documentElement(), qx::core::REQ_ONLINE_BACKUP_ITEM);
    }
    QCoreApplication::processEvents();
}

void BM_OnlinePanelTick(benchmark::State& s)
{
    for (auto _ : s) {
        s.PauseTiming();
        fillProgramTick();
        s.ResumeTiming();
        programTick();
    }
}

void BM_BareSlotTick(benchmark::State& s)
{
    for (auto _ : s) {
        s.PauseTiming();
        const std::vector<QString> texts = peerTick();
        s.ResumeTiming();
        peerHand(texts);
    }
}

BENCHMARK(BM_OnlinePanelTick)->Unit(benchmark::kMicrosecond)->Iterations(20);
BENCHMARK(BM_BareSlotTick)->Unit(benchmark::kMicrosecond)->Iterations(20);

} // namespace

int main(int argc, char** argv)
{
    qx::bench::drawOffscreen();
    QApplication application(argc, argv);
    qx::bench::startProgram();
    // The shipped edition, whose panels these are.
    qx::branding::BrandingSingleton::init("LOCKVANEBRELLON", "/opt/Morvane/MorvaneBackup.app");
    const auto controller = qx::core::BackupActionController::getInstance();
    if (controller.isNull() || qx::controller::OnlineBackupController::getInstance().isNull()) {
        std::fprintf(stderr, "no backup or online controller\n");
        return 1;
    }
    const int ticks = std::atoi(qx::bench::env("QX_BENCH_ONLINE_TICKS", "400").c_str());

    QSharedPointer<qx::model::BackupProfileModel> profile(new qx::model::BackupProfileModel);
    profile->setUsedOnlineSpace("1073741824");
    profile->setTotalOnlineSpace("5368709120");
    qx::model::ModelLazyFactory::getLoginProfileModel()->setProfile(profile);

    qx::view::OnlineRemoteWidget panel(nullptr, true);
    qx::view::OnlineSpaceWidget bar;
    QObject::connect(profile.data(), &qx::model::BackupProfileModel::signal_updateOnlineSpace, &bar, [&] {
        bar.updateSpaceBar(profile->getUsedOnlineSpace().toLongLong(),
                           profile->getTotalOnlineSpace().toLongLong());
    });
    bar.updateSpaceBar(profile->getUsedOnlineSpace().toLongLong(),
                       profile->getTotalOnlineSpace().toLongLong());
    panel.show();
    bar.show();
    qx::fake::pushEvent(L"<event type=\"online_pre_sync_begin\"/>");
    qx::fake::pushEvent(L"<event type=\"online_pre_sync_info\"><count>" +
                        std::to_wstring((ticks + 40) * kEvents) + L"</count></event>");
    qx::fake::pushEvent(L"<event type=\"online_pre_sync_end\"/>");
    qx::fake::pushEvent(L"<event type=\"online_backup_begin\"/>");
    programTick();

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();

    using qx::bench::quantile;
    std::vector<double> program, bare;
    for (int tick = 0; tick < ticks; ++tick) {
        fillProgramTick();
        program.push_back(qx::bench::seconds(programTick));
        const std::vector<QString> texts = peerTick();
        bare.push_back(qx::bench::seconds([&] { peerHand(texts); }));
    }
    const double p = quantile(program, 0.5), q = quantile(bare, 0.5);
    std::printf("ratio online tick (%d items): program / bare slot = %.2f   (program %.0f us, peer %.0f us, "
                "medians of %zu ticks; load %s)\n",
                kEvents, p / q, p * 1e6, q * 1e6, program.size(), qx::bench::loadAverage().c_str());
    std::printf("p95 tick: program %.0f us, peer %.0f us (items counted %d, handed %d)\n",
                quantile(program, 0.95) * 1e6, quantile(bare, 0.95) * 1e6,
                qx::controller::OnlineBackupController::getInstance()->getBackupProgress()->processedCount(),
                s_seen);
    return 0;
}
