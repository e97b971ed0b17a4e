// narrow/widen against glibc iconv on the same text, in the same run.
// Both sides produce a fresh std::string / std::wstring per call, as the
// engine's callers get; iconv's descriptor is opened once, outside the loop.

#include "tools/Strings.h"

#include <benchmark/benchmark.h>
#include <iconv.h>

#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Mixed text like names and paths in a backup: mostly ASCII, accented Latin,
// some CJK and an emoji.
std::wstring sampleText(std::size_t characters)
{
    // With glibc's 32-bit wchar_t this piece is 62 units and 73 bytes of UTF-8: 55 ASCII, 4
    // two-byte, 2 three-byte and 1 four-byte character.
    const std::wstring piece = L"/Users/Ren\u00e9e/Documents/Fa\u00e7ade \u00e9t\u00e9 2024/"
                               L"\u5199\u771f \U0001F600 report-final.docx ";
    std::wstring text;
    while (text.size() < characters)
        text += piece;
    // The loop overshoots by whole pieces and this cuts back to the exact length. For 64, two
    // pieces (124 units) are cut to one piece plus "/U"; a request for 0 gives an empty text.
    text.resize(characters);
    return text;
}

class Iconv {
  public:
    Iconv(const char* to, const char* from) : m_cd(iconv_open(to, from))
    {
        // iconv_open reports failure as -1, not as null. Throwing here also keeps the destructor
        // from running, so iconv_close never gets the invalid value.
        if (m_cd == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error("iconv_open failed");
    }
    ~Iconv() { iconv_close(m_cd); }
    // The object owns the descriptor; a copy would make two destructors close the same one.
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;

    // Converts into a worst-case buffer, then copies the result once.
    template <typename Out, typename In> Out convert(const In& in, std::size_t maxBytesPerUnit) const
    {
        // The extra unit keeps the buffer non-empty for empty input. 64 wide characters at 4 bytes
        // each give 64 * 4 + 1 = 257 bytes for UTF-8.
        std::vector<char> buffer(in.size() * maxBytesPerUnit + sizeof(typename Out::value_type));
        char* src = const_cast<char*>(reinterpret_cast<const char*>(in.data()));
        // iconv counts bytes on both sides, so 64 wchar_t of 4 bytes are passed as 256.
        std::size_t srcLeft = in.size() * sizeof(typename In::value_type);
        char* dst = buffer.data();
        std::size_t dstLeft = buffer.size();
        // Puts the descriptor back into its initial state, since one descriptor serves every call
        // and must not carry anything over from the last text.
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv(m_cd, &src, &srcLeft, &dst, &dstLeft) == static_cast<std::size_t>(-1))
            throw std::runtime_error("iconv failed");
        // iconv moved dst past the last byte written, so the length comes from that distance,
        // turned from bytes into units. Its return value is no length.
        return Out(reinterpret_cast<const typename Out::value_type*>(buffer.data()),
                   (dst - buffer.data()) / sizeof(typename Out::value_type));
    }

  private:
    iconv_t m_cd;
};

// printRatios treats the second entry as the main size and prints it without a label, so the order
// matters.
const std::size_t kSizes[] = {64, 65536};

void BM_narrow_engine(benchmark::State& state)
{
    const std::wstring text = sampleText(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(qx::tools::narrow(text));
    state.SetItemsProcessed(state.iterations() * text.size());
}

void BM_narrow_iconv(benchmark::State& state)
{
    const std::wstring text = sampleText(state.range(0));
    const Iconv cd("UTF-8", "WCHAR_T");
    // Checked once, before timing. After SkipWithError the loop runs no iterations and the
    // reporter leaves the run out, so no ratio is printed for differing results.
    if (cd.convert<std::string>(text, 4) != qx::tools::narrow(text))
        state.SkipWithError("iconv and narrow disagree");
    for (auto _ : state)
        benchmark::DoNotOptimize(cd.convert<std::string>(text, 4));
    state.SetItemsProcessed(state.iterations() * text.size());
}

void BM_widen_engine(benchmark::State& state)
{
    // The argument counts wide characters, not bytes: 64 of them become 75 bytes here, and the
    // throughput below is computed from those bytes.
    const std::string text = qx::tools::narrow(sampleText(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(qx::tools::widen(text));
    state.SetBytesProcessed(state.iterations() * text.size());
}

void BM_widen_iconv(benchmark::State& state)
{
    const std::string text = qx::tools::narrow(sampleText(state.range(0)));
    const Iconv cd("WCHAR_T", "UTF-8");
    if (cd.convert<std::wstring>(text, sizeof(wchar_t)) != qx::tools::widen(text))
        state.SkipWithError("iconv and widen disagree");
    for (auto _ : state)
        benchmark::DoNotOptimize(cd.convert<std::wstring>(text, sizeof(wchar_t)));
    state.SetBytesProcessed(state.iterations() * text.size());
}

void sizes(benchmark::internal::Benchmark* b)
{
    for (std::size_t n : kSizes)
        b->Arg(static_cast<int64_t>(n));
}

BENCHMARK(BM_narrow_engine)->Apply(sizes);
BENCHMARK(BM_narrow_iconv)->Apply(sizes);
BENCHMARK(BM_widen_engine)->Apply(sizes);
BENCHMARK(BM_widen_iconv)->Apply(sizes);

// Keeps the console table and remembers each run's time per iteration (the
// mean when repetitions are asked for) to print the ratios at the end.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // A run that failed has no usable time; without an entry, printRatios passes over its
            // pair.
            if (run.error_occurred)
                continue;
            const bool aggregate = run.run_type == Run::RT_Aggregate;
            if (aggregate && run.aggregate_name != "mean")
                continue;
            const std::string name = run.run_name.str();
            // Once a mean is stored for a name, single repetitions must not overwrite it. Before
            // that, each plain run replaces the one before.
            if (!aggregate && m_sawMean.count(name))
                continue;
            if (aggregate)
                m_sawMean[name] = true;
            m_time[name] = run.GetAdjustedRealTime();
        }
    }

    void printRatios() const
    {
        for (const char* what : {"narrow", "widen"}) {
            for (std::size_t n : kSizes) {
                const std::string size = std::to_string(n);
                // The keys must equal the registered function name plus the argument, such as
                // "BM_narrow_engine/64"; renaming a benchmark silently drops its ratio.
                const auto engine = m_time.find(std::string("BM_") + what + "_engine/" + size);
                const auto peer = m_time.find(std::string("BM_") + what + "_iconv/" + size);
                // Either side may be absent, for instance through a benchmark filter.
                if (engine == m_time.end() || peer == m_time.end() || peer->second <= 0)
                    continue;
                const bool main = n == kSizes[1];
                // The temporary label string lives until the end of the whole printf call, so its
                // c_str() stays valid here.
                std::printf("ratio %s%s: engine / iconv = %.2f\n", what,
                            main ? "" : (" (" + size + " characters)").c_str(),
                            engine->second / peer->second);
            }
        }
    }

  private:
    std::map<std::string, double> m_time;
    std::map<std::string, bool> m_sawMean;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
