// Loading and saving the backup options against a plain loop over the same
// XML, interleaved in one run: each round times the engine, then the loop,
// on the same element, so both see the same machine state. The loop reads
// (or writes) every target or property once and does nothing else, so the
// ratio tells what the engine adds per item; it must stay flat as the
// count grows tenfold.
//
//   ratio options load (1000 targets): engine / plain loop = ...

#include "options/EmptyTargetfactory.h"
#include "options/FilterFactory.h"
#include "options/Options.h"
#include "options/SyncRule.h"
#include "tools/Strings.h"
#include "tools/TiXmlTools.h"

#include <benchmark/benchmark.h>
#include <tinyxml.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

using qx::tools::TiXmlTools;

namespace {

typedef std::chrono::steady_clock Clock;

// An options element whose one rule holds `targets` targets that all
// survive normalisation (an excluded folder below an included one, and an
// included one below that), and `properties` host properties.
std::unique_ptr<TiXmlElement> optionsElement(int targets, int properties)
{
    std::unique_ptr<TiXmlElement> options(new TiXmlElement("options"));
    TiXmlElement* host = TiXmlTools::AddChildElement(options.get(), "mainHost");
    for (int i = 0; i < properties; ++i) {
        TiXmlElement* p =
            TiXmlTools::AddElementSimpleElementValue(host, "property", "value " + std::to_string(i));
        TiXmlTools::SetElementAttribute(p, "key", "key" + std::to_string(i));
    }
    TiXmlElement* rule =
        TiXmlTools::AddChildElement(TiXmlTools::AddChildElement(options.get(), "syncRules"), "syncRule");
    TiXmlTools::SetElementAttribute(rule, "type", "FILE");
    TiXmlElement* list = TiXmlTools::AddChildElement(rule, "targets");
    TiXmlTools::AddElementSimpleElementValue(list, "target", std::string("/home/u"));
    for (int i = 1; i < targets; ++i) {
        const std::string folder = "/home/u/folder" + std::to_string(i / 2);
        TiXmlElement* t =
            TiXmlTools::AddElementSimpleElementValue(list, "target", i % 2 ? folder : folder + "/keep");
        if (i % 2)
            TiXmlTools::SetElementAttribute(t, "include", false);
    }
    TiXmlTools::AddChildElement(rule, "filters");
    return options;
}

qx::options::Options newOptions()
{
    return qx::options::Options(std::make_shared<qx::options::EmptyTargetfactory>(),
                                std::make_shared<qx::options::FilterFactory>(), nullptr, "");
}

struct Item {
    std::wstring text;
    bool flag;
};

// The plain loop's reading: every property and target once, its texts
// trimmed and widened as the engine reads them.
std::vector<Item> plainRead(const TiXmlElement& options)
{
    std::vector<Item> items;
    for (const TiXmlElement* p = options.FirstChildElement("mainHost")->FirstChildElement("property"); p;
         p = p->NextSiblingElement("property")) {
        items.push_back(Item{qx::tools::widen(TiXmlTools::GetElementAttribute(p, "key", "", true)), true});
        items.push_back(Item{TiXmlTools::GetElementSimpleValue(p, std::wstring(), true), true});
    }
    const TiXmlElement* rule = options.FirstChildElement("syncRules")->FirstChildElement("syncRule");
    for (const TiXmlElement* t = rule->FirstChildElement("targets")->FirstChildElement("target"); t;
         t = t->NextSiblingElement("target")) {
        items.push_back(Item{TiXmlTools::GetElementSimpleValue(t, std::wstring(), true),
                             TiXmlTools::GetElementAttribute(t, "include", true)});
    }
    return items;
}

// The plain loop's writing: the same elements the engine writes for them.
void plainWrite(const std::vector<Item>& properties, const std::vector<Item>& targets, TiXmlElement& options)
{
    TiXmlElement* host = TiXmlTools::AddChildElement(&options, "mainHost");
    for (std::size_t i = 0; i + 1 < properties.size(); i += 2) {
        TiXmlElement* p = TiXmlTools::AddChildElement(host, "property");
        TiXmlTools::SetElementAttribute(p, "key", properties[i].text);
        TiXmlTools::SetElementSimpleValue(p, properties[i + 1].text);
    }
    TiXmlElement* list = TiXmlTools::AddChildElement(
        TiXmlTools::AddChildElement(TiXmlTools::AddChildElement(&options, "syncRules"), "syncRule"),
        "targets");
    for (const Item& t : targets) {
        TiXmlElement* e = TiXmlTools::AddChildElement(list, "target");
        if (!t.flag)
            TiXmlTools::SetElementAttribute(e, "include", false);
        TiXmlTools::SetElementSimpleValue(e, t.text);
    }
}

std::map<std::string, double> s_ratios;

// One benchmark per case; each iteration times the engine and the loop
// back to back and the benchmark's own time is the engine's.
void BM_load(benchmark::State& state)
{
    const int targets = static_cast<int>(state.range(0));
    const int properties = static_cast<int>(state.range(1));
    const std::unique_ptr<TiXmlElement> element = optionsElement(targets, properties);
    qx::options::Options options = newOptions();
    options.load(*element);
    if (options.getSyncRules().front()->getTargets().size() != static_cast<std::size_t>(targets) ||
        options.getMainHostProperties()->getProperties().size() != static_cast<std::size_t>(properties))
        state.SkipWithError("the options did not keep every target and property");
    double engine = 0, peer = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        options.load(*element);
        auto t1 = Clock::now();
        std::vector<Item> items = plainRead(*element);
        benchmark::DoNotOptimize(items.data());
        auto t2 = Clock::now();
        engine += std::chrono::duration<double>(t1 - t0).count();
        peer += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    s_ratios["options load (" + std::to_string(targets) + " targets, " + std::to_string(properties) +
             " properties)"] = engine / peer;
    state.counters["engine/loop"] = engine / peer;
}

void BM_save(benchmark::State& state)
{
    const int targets = static_cast<int>(state.range(0));
    const int properties = static_cast<int>(state.range(1));
    const std::unique_ptr<TiXmlElement> element = optionsElement(targets, properties);
    qx::options::Options options = newOptions();
    options.load(*element);
    const std::vector<Item> items = plainRead(*element);
    const std::vector<Item> propertyItems(items.begin(), items.begin() + 2 * properties);
    const std::vector<Item> targetItems(items.begin() + 2 * properties, items.end());
    double engine = 0, peer = 0;
    for (auto _ : state) {
        // Building and dropping the elements happen outside the timings.
        std::unique_ptr<TiXmlElement> a(new TiXmlElement("options")), b(new TiXmlElement("options"));
        auto t0 = Clock::now();
        options.save(*a);
        auto t1 = Clock::now();
        plainWrite(propertyItems, targetItems, *b);
        auto t2 = Clock::now();
        engine += std::chrono::duration<double>(t1 - t0).count();
        peer += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    s_ratios["options save (" + std::to_string(targets) + " targets, " + std::to_string(properties) +
             " properties)"] = engine / peer;
    state.counters["engine/loop"] = engine / peer;
}

void cases(benchmark::internal::Benchmark* b)
{
    b->Args({1000, 0})->Args({10000, 0})->Args({1, 5000})->Args({1, 50000})->UseManualTime();
}

BENCHMARK(BM_load)->Apply(cases);
BENCHMARK(BM_save)->Apply(cases);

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
