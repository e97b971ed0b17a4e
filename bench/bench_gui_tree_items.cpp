// The program's tree items built from the engine's "read_item_info" events
// against plain QStandardItems built from the same parsed events, timed back
// to back in each round (the program's classes over the fake engine; the
// events are made and parsed once, and the items are destroyed, outside the
// timings).
//
// Both sides read the same child elements of every item, write its size with
// its unit and its date for the interface language, and hang the items under
// one root; the tree items add what the folder tree needs (check state from
// the inclusion fields, a placeholder under each folder). 50,000 items in
// 2,500 events of 20 by default (QX_BENCH_TREE_ITEMS, a multiple of 20).
//
//   ratio tree items (50000 items, 2500 events): tree items / standard items = ...

#include "core/ApplicationSetup.h"
#include "BenchPeer.h"

#include "FakeEngine.h"
#include "core/FileUtils.h"
#include "core/LanguageUtils.h"
#include "model/TreeItem.h"
#include "parser/GetChildrenParser.h"

#include <QDateTime>
#include <QDomDocument>
#include <QStandardItem>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

using qx::model::TreeItem;

namespace {

typedef std::chrono::steady_clock Clock;

const int kPerEvent = 20;

// One event as the engine writes it: one folder in four, the rest files.
QString eventText(int event)
{
    QString text = QStringLiteral("<event type=\"read_item_info\" parentId=\"HPFS:/HOME/BENCH/\"><items>");
    for (int i = 0; i < kPerEvent; ++i) {
        const int n = event * kPerEvent + i;
        const bool folder = i % 4 == 0;
        const QString name = folder ? QStringLiteral("folder %1").arg(n) : QStringLiteral("document %1.txt").arg(n);
        text += QStringLiteral("<item><id>HPFS:/HOME/BENCH/%1%2</id><name>%3</name><parent>HPFS:/HOME/BENCH/</parent>"
                               "<leaf>%4</leaf><uri>/home/bench/%3</uri>")
                    .arg(name.toUpper(), folder ? "/" : "", name, folder ? "false" : "true");
        if (folder)
            text += QStringLiteral("<lastModification>20110315T142530</lastModification><isIncluded>1</isIncluded>"
                                   "<hasChildrenUriIncluded>0</hasChildrenUriIncluded>"
                                   "<hasChildrenUriExcluded>0</hasChildrenUriExcluded><hasChildren>true</hasChildren>");
        else
            text += QStringLiteral("<size>%1</size><lastModification>20110315T142530</lastModification>"
                                   "<lastModificationUTC>20110315T132530</lastModificationUTC>")
                        .arg(1000 + 37 * n);
        text += QStringLiteral("</item>");
    }
    return text + QStringLiteral("</items></event>");
}

QString childText(const QDomElement& element, const char* name)
{
    return element.firstChildElement(QLatin1String(name)).text();
}

// The peer: what a plain standard item needs from the same element.
void standardItems(const QDomElement& event, QStandardItem* root)
{
    const QDomElement items = event.firstChildElement(QStringLiteral("items"));
    for (QDomElement e = items.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        QStandardItem* item = new QStandardItem(childText(e, "name"));
        item->setCheckable(true);
        item->setData(childText(e, "id"), Qt::UserRole + 1);
        item->setData(childText(e, "parent"), Qt::UserRole + 2);
        item->setData(childText(e, "uri"), Qt::UserRole + 3);
        item->setData(childText(e, "leaf") == QLatin1String("true"), Qt::UserRole + 4);
        item->setData(childText(e, "isIncluded") != QLatin1String("0"), Qt::UserRole + 5);
        item->setData(qx::core::FileUtils::getConvertedSizeWithUnit(childText(e, "size"), true), Qt::UserRole + 6);
        const QDateTime when =
            QDateTime::fromString(childText(e, "lastModification"), QStringLiteral("yyyyMMdd'T'HHmmss"));
        item->setData(qx::core::LanguageUtils::convertDateInLanguage(when, QString()), Qt::UserRole + 7);
        root->appendRow(item);
    }
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double load()
{
    double avg[3] = {0, 0, 0};
    return ::getloadavg(avg, 3) < 1 ? -1 : avg[0];
}

int itemCount()
{
    const int asked = std::atoi(qx::bench::env("QX_BENCH_TREE_ITEMS", "50000").c_str());
    return std::max(kPerEvent, asked / kPerEvent * kPerEvent);
}

struct Round {
    double treeItems;
    double standardItems;
};

Round round(const std::vector<QDomDocument>& events)
{
    std::unique_ptr<TreeItem> treeRoot(new TreeItem(QStringLiteral("HPFS:"), false));
    std::unique_ptr<QStandardItem> standardRoot(new QStandardItem(QStringLiteral("HPFS:")));
    const auto t0 = Clock::now();
    for (const QDomDocument& event : events) {
        for (TreeItem* item : qx::parser::GetChildrenParser::parseReadChildren(event.documentElement(), false, true))
            treeRoot->appendChild(item);
    }
    const auto t1 = Clock::now();
    for (const QDomDocument& event : events)
        standardItems(event.documentElement(), standardRoot.get());
    const auto t2 = Clock::now();
    if (treeRoot->rowCount() != standardRoot->rowCount())
        std::fprintf(stderr, "the two sides built %d and %d items\n", treeRoot->rowCount(), standardRoot->rowCount());
    // The fake engine logs every call; its log is emptied outside the timings.
    qx::fake::clearCalls();
    return Round{std::chrono::duration<double>(t1 - t0).count(), std::chrono::duration<double>(t2 - t1).count()};
}

std::vector<QDomDocument> makeEvents(int items)
{
    std::vector<QDomDocument> events(items / kPerEvent);
    for (std::size_t i = 0; i < events.size(); ++i)
        events[i].setContent(eventText(static_cast<int>(i)));
    return events;
}

void BM_treeItems(benchmark::State& state)
{
    const std::vector<QDomDocument> events = makeEvents(static_cast<int>(state.range(0)));
    for (auto _ : state)
        state.SetIterationTime(round(events).treeItems);
}
BENCHMARK(BM_treeItems)->Arg(5000)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The sizes' unit texts, as the engine's English catalogue gives them.
    qx::fake::setAnswer("qxAPP_Translate", [](const qx::fake::Call& call) {
        const std::wstring& key = call.args.at(0);
        return qx::fake::Answer(key == L"QT_SYNC_IHM_PLEASE_WAIT_GENERAL" ? L"Please wait..."
                                                                          : key.substr(key.rfind(L'_') + 1));
    });
    benchmark::Initialize(&argc, argv);
    // As the program does at its start.
    qx::core::nameTimeZoneFile();
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();

    const int items = itemCount();
    const std::vector<QDomDocument> events = makeEvents(items);
    std::vector<double> tree, standard;
    for (int i = 0; i < 5; ++i) {
        const Round r = round(events);
        tree.push_back(r.treeItems);
        standard.push_back(r.standardItems);
    }
    std::printf("ratio tree items (%d items, %zu events): tree items / standard items = %.2f median, %.2f min   "
                "(tree items %.3f s, standard items %.3f s median; load %.1f)\n",
                items, events.size(), median(tree) / median(standard),
                *std::min_element(tree.begin(), tree.end()) / *std::min_element(standard.begin(), standard.end()),
                median(tree), median(standard), load());
    benchmark::Shutdown();
    return 0;
}
