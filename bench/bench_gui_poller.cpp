// One tick of the program's event poller: 250 "sync_item" events fetched
// through qxBackup_GetEvents(250) from the fake engine (which writes the
// events document as the engine does), read as the poller reads an answer
// of item events only (a scan without a DOM), each event mapped to its kind
// and dispatched (BackupActionController::slot_pollerTimer; no run is under
// way, so each item is handled as a live backup's, through a DOM element
// made for it), against QDomDocument parsing
// the same answer and reading every event's type. The fake's queue is filled
// outside the timed part. Rounds are interleaved; medians of 200 ticks.
//
//   ratio poller tick (250 sync_item): program / QDomDocument = ...

#include "BenchPeer.h"

#include "branding/BrandingSingleton.h"
#include "core/ApplicationSetup.h"
#include "core/BackupActionController.h"

#include "FakeEngine.h"

#include <qxBackup.h>

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDomDocument>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const int kEvents = 250;
const int kTicks = 200;

std::wstring syncItem(int i)
{
    const std::wstring n = std::to_wstring(i);
    return L"<event type=\"sync_item\">\n    <id>HPFS:/HOME/USER/DOCUMENTS/REPORTS/FILE" + n +
           L".TXT</id>\n    <status>BACKEDUP</status>\n    <uri>/home/user/Documents/Reports/file" + n +
           L".txt</uri>\n    <dataSize>" + std::to_wstring(1000 + i) + L"</dataSize>\n</event>";
}

void fill()
{
    for (int i = 0; i < kEvents; ++i)
        qx::fake::pushEvent(syncItem(i));
}

// The same answer the fake gives a tick, copied as the program copies it.
QString answer()
{
    fill();
    return QString::fromWCharArray(qxBackup_GetEvents(kEvents));
}

void programTick()
{
    qx::core::BackupActionController::getInstance()->slot_pollerTimer();
}

int peerTick(const QString& text)
{
    QDomDocument document;
    document.setContent(text);
    int count = 0;
    const QDomElement events = document.firstChildElement("events");
    for (QDomElement e = events.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        count += e.attribute("type") == QLatin1String("sync_item") ? 1 : 0;
    return count;
}

double seconds(const std::chrono::steady_clock::time_point& from)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void BM_ProgramTick(benchmark::State& s)
{
    for (auto _ : s) {
        s.PauseTiming();
        fill();
        s.ResumeTiming();
        programTick();
    }
}

void BM_QDomDocumentTick(benchmark::State& s)
{
    const QString text = answer();
    for (auto _ : s)
        benchmark::DoNotOptimize(peerTick(text));
}

BENCHMARK(BM_ProgramTick)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QDomDocumentTick)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    // As the program does at its start.
    qx::core::nameTimeZoneFile();
    qx::branding::BrandingSingleton::init("MORVANEONLINE", "/opt/Morvane/MorvaneBackup.app");
    if (qx::core::BackupActionController::getInstance().isNull()) {
        std::fprintf(stderr, "no backup controller\n");
        return 1;
    }
    const QString text = answer();
    if (peerTick(text) != kEvents) {
        std::fprintf(stderr, "the answer does not hold %d events\n", kEvents);
        return 1;
    }

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();

    std::vector<double> program, peer;
    for (int round = 0; round < kTicks; ++round) {
        fill();
        auto start = std::chrono::steady_clock::now();
        programTick();
        program.push_back(seconds(start));
        start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(peerTick(text));
        peer.push_back(seconds(start));
    }
    const double p = median(program), q = median(peer);
    std::printf("ratio poller tick (%d sync_item): program / QDomDocument = %.2f   (program %.0f us, QDomDocument "
                "%.0f us, medians of %d; load %s)\n",
                kEvents, p / q, p * 1e6, q * 1e6, kTicks, qx::bench::loadAverage().c_str());
    return 0;
}
