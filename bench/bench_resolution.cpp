// Text resolution (CoreRes::translate of a value holding 300 references to
// one long value) against a plain loop that builds the same text by
// appending the value 300 times, interleaved in one run. Past 1 MiB the
// engine stops with an error; the loop then stops appending at the same
// size, so both do the same work. The ratio must stay flat from 1,000 to
// 100,000 characters per value.
//
//   ratio resolution (300 x 100000 characters): engine / plain loop = ...

#include "coreres/CoreRes.h"
#include "tools/SerializableException.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>

using qx::coreres::CoreRes;

namespace {

typedef std::chrono::steady_clock Clock;

const int kReferences = 300;
std::map<std::string, double> s_ratios;

// The text the lookup makes, or as much of it as fits under the limit.
std::wstring plainLoop(const std::wstring& value)
{
    std::wstring text;
    for (int i = 0; i < kReferences; ++i) {
        text += L'[';
        if (text.size() + value.size() > CoreRes::kMaxResolvedLength)
            break; // where the engine gives up
        text += value;
        text += L']';
    }
    return text;
}

void BM_resolution(benchmark::State& state)
{
    const std::size_t length = static_cast<std::size_t>(state.range(0));
    const std::wstring value(length, L'v');
    CoreRes::setMetaTag(L"BENCH_VALUE", value);
    std::wstring references;
    for (int i = 0; i < kReferences; ++i)
        references += L"[%BENCH_VALUE%]";
    CoreRes::setMetaTag(L"BENCH_TEXT", references);
    bool refused = false;
    try {
        if (CoreRes::translate(L"BENCH_TEXT") != plainLoop(value))
            state.SkipWithError("the engine and the loop made different texts");
    } catch (const qx::tools::SerializableException&) {
        refused = true;
    }
    double engine = 0, peer = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        try {
            benchmark::DoNotOptimize(CoreRes::translate(L"BENCH_TEXT"));
        } catch (const qx::tools::SerializableException&) {
        }
        auto t1 = Clock::now();
        benchmark::DoNotOptimize(plainLoop(value));
        auto t2 = Clock::now();
        engine += std::chrono::duration<double>(t1 - t0).count();
        peer += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    s_ratios["resolution (300 x " + std::to_string(length) + " characters" +
             (refused ? ", refused past 1 MiB" : "") + ")"] = engine / peer;
    state.counters["engine/loop"] = engine / peer;
}

BENCHMARK(BM_resolution)->Arg(1000)->Arg(3000)->Arg(100000)->UseManualTime();

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    for (const auto& ratio : s_ratios)
        std::printf("ratio %s: engine / plain loop = %.2f\n", ratio.first.c_str(), ratio.second);
    benchmark::Shutdown();
    return 0;
}
