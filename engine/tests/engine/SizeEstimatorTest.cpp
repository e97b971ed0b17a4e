// The size estimate: what a rule would back up, counted over a real DAO of
// the computer on a real worker, with its events.

#include "engine/RunSupport.h"
#include "engine/SizeEndEvent.h"
#include "engine/SizeEstimatorAction.h"
#include "engine/SizeInfoEvent.h"
#include "options/IFilter.h"

#include <gtest/gtest.h>

namespace {

using namespace qxtest;
// The tests here build an Estimate, which lays out three small files, puts the estimating action
// on a real worker's queue and blocks until the closing event has arrived. A queue observer turns
// each event into a short text, and the tests compare those texts in order, some also the totals
// left in the action. The text list is shared between the test and the code that delivers events,
// so it is read and written only under the fixture's mutex. Filters and the hook have to be set
// before run, because the walk may start as soon as the action is queued.
typedef std::vector<std::string> Texts;

// "size_estimate <size>/<count>", "size_end", "exception <code>".
std::string describeSize(const qx::events::IEvent& event)
{
    if (const auto info = dynamic_cast<const qx::engine::SizeInfoEvent*>(&event))
        return "size_estimate " + std::to_string(info->getSize()) + "/" + std::to_string(info->getCount());
    // The exception's code is read from its saved XML; "?" stands in when the child element or its
    // attribute is missing.
    if (event.getType() == "exception") {
        TiXmlElement element("event");
        event.save(element);
        const TiXmlElement* e = element.FirstChildElement("exception");
        return std::string("exception ") + (e && e->Attribute("code") ? e->Attribute("code") : "?");
    }
    return event.getType();
}

struct Estimate {
    Estimate() : folder(t / "src")
    {
        boost::filesystem::create_directories(folder + "/sub");
        // The expected texts rest on these sizes being met in the order a, b, c: the running
        // totals are 10, 30 and 60. The empty sub folder adds to neither size nor count.
        writeFile(folder + "/a", std::string(10, 'a'));
        writeFile(folder + "/b", std::string(20, 'b'));
        writeFile(folder + "/c", std::string(30, 'c'));
        rule = ruleOver(folder);
        observer = std::make_shared<QueueObserverOf>([this](const qx::events::IEvent& event) {
            const std::string text = describeSize(event);
            std::function<void(const std::string&)> hook;
            {
                std::lock_guard<std::mutex> lock(mutex);
                texts.push_back(text);
                // The hook is copied under the lock and called after its release, so it may take
                // the mutex itself without a deadlock.
                hook = onEvent;
            }
            cv.notify_all();
            if (hook)
                hook(text);
        });
        runner.events->addObserver(observer);
    }

    void addFilter(const char* type, const wchar_t* value)
    {
        auto filter = qx::options::FilterFactory().newFilter(type);
        filter->setValue(value);
        rule->getFilters().push_back(filter);
    }

    // Runs a new estimate over a new DAO of the folder; waits for its end
    // and, when it failed, for the worker's report too.
    Texts run(std::shared_ptr<qx::engine::SizeEstimatorAction>* made = nullptr, bool failing = false,
              bool stopFirst = false)
    {
        auto dao = std::make_shared<qx::diskfiledao::HostFileDao>(L"SIZE", rule, false, false);
        action = std::make_shared<qx::engine::SizeEstimatorAction>(runner.events, dao);
        // Handed out before the push, so that a hook called on the first events already finds the
        // action.
        if (made)
            *made = action;
        if (stopFirst) {
            action->stop();
            // The action alone must remember its stop: the DAO's own ends
            // when another user of it clears it.
            dao->clearStop();
        }
        {
            // Must come before the push: a "size_end" left from an earlier run would satisfy the
            // wait at once, and clearing later could drop new events.
            std::lock_guard<std::mutex> lock(mutex);
            texts.clear();
        }
        runner.queue->push(action);
        std::unique_lock<std::mutex> lock(mutex);
        // A failing run sends "size_end" before the exception, so with failing set the wait goes
        // on past it. On a timeout the texts so far are returned and the comparison fails instead
        // of hanging.
        cv.wait_for(lock, std::chrono::seconds(100), [&] {
            return !texts.empty() && ((texts.back() == "size_end" && !failing) ||
                                      texts.back().compare(0, 9, "exception") == 0);
        });
        return texts;
    }

    // Declared ahead of folder, whose initialiser uses it.
    TempDir t;
    std::string folder;
    std::shared_ptr<qx::options::SyncRule> rule;
    std::shared_ptr<QueueObserverOf> observer;
    std::shared_ptr<qx::engine::SizeEstimatorAction> action;
    std::mutex mutex;
    std::condition_variable cv;
    Texts texts;
    std::function<void(const std::string&)> onEvent;
    // Last, so that its worker is joined before what its events reach goes.
    Runner runner;
};

TEST(SizeEstimator, CountsTheFilesThatPassTheRulesFilters)
{
    struct Case {
        const char* filter;
        const wchar_t* value;
        Texts expected;
        std::uint64_t size, count;
    };
    // With a limit of 25 the files of 10 and 20 bytes pass and the one of 30 is left out, giving
    // 30 bytes in 2 files.
    const Case cases[] = {
        {nullptr, nullptr,
         {"size_estimate 0/0", "size_estimate 10/1", "size_estimate 30/2", "size_estimate 60/3", "size_end"}, 60, 3},
        {"MAX_SIZE", L"25", {"size_estimate 0/0", "size_estimate 10/1", "size_estimate 30/2", "size_end"}, 30, 2},
    };
    for (const Case& c : cases) {
        Estimate e;
        if (c.filter)
            e.addFilter(c.filter, c.value);
        EXPECT_EQ(e.run(), c.expected) << (c.filter ? c.filter : "no filter");
        EXPECT_EQ(e.action->getSize(), c.size);
        EXPECT_EQ(e.action->getCount(), c.count);
    }
}

TEST(SizeEstimator, AnEmptyFolderGivesAZeroEstimateAndTheEnd)
{
    Estimate e;
    boost::filesystem::remove_all(e.folder);
    boost::filesystem::create_directories(e.folder);
    EXPECT_EQ(e.run(), (Texts{"size_estimate 0/0", "size_end"}));
}

TEST(SizeEstimator, AStopDuringTheWalkEndsItAtTheNextItem)
{
    Estimate e;
    std::shared_ptr<qx::engine::SizeEstimatorAction> action;
    // The stop comes while the first file is being reported, so b and c are never counted, yet the
    // end event is still sent.
    e.onEvent = [&](const std::string& text) {
        if (text == "size_estimate 10/1")
            action->stop();
    };
    EXPECT_EQ(e.run(&action), (Texts{"size_estimate 0/0", "size_estimate 10/1", "size_end"}));
    EXPECT_TRUE(action->isStopped());
}

TEST(SizeEstimator, AStopBeforeTheRunStartsCountsNothing)
{
    Estimate e;
    EXPECT_EQ(e.run(nullptr, false, true), (Texts{"size_estimate 0/0", "size_end"}));
}

TEST(SizeEstimator, AFilterErrorEndsTheEstimateAndReachesTheWorker)
{
    Estimate e;
    e.addFilter("MIN_DATE", L"");
    // Asks run to wait for the worker's exception as well, which arrives after "size_end".
    const Texts texts = e.run(nullptr, true);
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0], "size_estimate 0/0");
    EXPECT_EQ(texts[1], "size_end");
    EXPECT_EQ(texts[2].compare(0, 10, "exception "), 0);
}

TEST(SizeEstimator, EventsAreWrittenAsTheGuiReadsThem)
{
    TiXmlElement info("event");
    qx::engine::SizeInfoEvent(2048, 5).save(info);
    TiXmlPrinter printer;
    // Stream printing leaves out line breaks and indentation, so the whole element compares as one
    // string.
    printer.SetStreamPrinting();
    info.Accept(&printer);
    EXPECT_EQ(std::string(printer.CStr()), "<event type=\"size_estimate\"><size>2048</size><count>5</count></event>");
    TiXmlElement end("event");
    qx::engine::SizeEndEvent().save(end);
    TiXmlPrinter endPrinter;
    endPrinter.SetStreamPrinting();
    end.Accept(&endPrinter);
    EXPECT_EQ(std::string(endPrinter.CStr()), "<event type=\"size_end\" />");
}

} // namespace
