// Delivering the engine's events to the host by polling: 200 000 queued
// "sync_item" events drained through qxBackup_GetEvents(250), as the program
// polls them, against `xmllint --noout` reading one file that holds the same
// events (a plain read of the same XML by the standard tool). Both sides
// handle every event once as XML text; the queue is filled, and the file
// written, outside the timed part. Rounds are interleaved, best of three.
//
//   ratio events drain (200000 sync_item): engine / xmllint = ...

#include "BenchPeer.h"

#include "app/Application.h"
#include "events/EventQueue.h"
#include "sync/SyncEventFactory.h"
#include "tools/Strings.h"

#include <qxBackup.h>

#include <benchmark/benchmark.h>

#include <boost/filesystem.hpp>

#include <algorithm>
#include <chrono>
#include <cwchar>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

namespace {

const long kEvents = 200000;
std::string g_dir;

std::string file()
{
    return g_dir + "/events.xml";
}

void fill()
{
    qx::sync::SyncEventFactory factory;
    const std::shared_ptr<qx::events::EventQueue> queue = qx::app::Application::getInstance().getEventQueue();
    for (long i = 0; i < kEvents; ++i)
        queue->push(factory.syncItemEvent("HPFS:/HOME/USER/DOCUMENTS/FILE" + std::to_string(i) + ".TXT/",
                                          qx::engine::AbstractSyncItemEvent::BACKEDUP,
                                          "/home/user/Documents/file" + std::to_string(i) + ".txt"));
}

// Drains the queue as the program does; answers the events seen.
long drain()
{
    long seen = 0;
    for (;;) {
        const wchar_t* events = qxBackup_GetEvents(250);
        long count = 0;
        for (const wchar_t* at = std::wcsstr(events, L"<event "); at != nullptr; at = std::wcsstr(at + 1, L"<event "))
            ++count;
        if (count == 0)
            return seen;
        seen += count;
    }
}

void writeFile()
{
    fill();
    std::ofstream out(file(), std::ios::binary);
    out << qx::tools::narrow(qxBackup_GetEvents(static_cast<unsigned int>(kEvents)));
}

void peer()
{
    qx::bench::runPeer({"xmllint", "--noout", file()});
}

using qx::bench::seconds;

void BM_EngineDrain(benchmark::State& s)
{
    for (auto _ : s) {
        s.PauseTiming();
        fill();
        s.ResumeTiming();
        if (drain() != kEvents)
            std::fprintf(stderr, "the drain saw another number of events\n");
    }
}
void BM_XmllintRead(benchmark::State& s)
{
    for (auto _ : s)
        peer();
}
BENCHMARK(BM_EngineDrain)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_XmllintRead)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    g_dir = (boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("qx-bench-events-%%%%-%%%%"))
                .string();
    boost::filesystem::create_directories(g_dir);
    qxBackup_Setup(L"1");
    writeFile();

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();

    double engine = 1e9, xmllint = 1e9;
    for (int round = 0; round < 3; ++round) {
        fill();
        engine = std::min(engine, seconds([] { drain(); }));
        xmllint = std::min(xmllint, seconds(peer));
    }
    std::printf("ratio events drain (%ld sync_item): engine / xmllint = %.2f   (engine %.3f s, xmllint %.3f s)\n",
                kEvents, engine / xmllint, engine, xmllint);

    qxBackup_TearDown();
    boost::system::error_code ec;
    boost::filesystem::remove_all(g_dir, ec);
    return 0;
}
