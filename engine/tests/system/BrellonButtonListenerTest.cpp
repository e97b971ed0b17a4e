/*
 * Runs the button listener and its detector against a real EventQueue and compares the event types
 * they leave there. The listener tests destroy the listener before they drain the queue, because
 * its destruction waits for the thread that pushes. The detector test calls run() and stop() on
 * the test's own thread, so it needs no such wait.
 */
#include "system/BrellonButtonListener.h"
#include "events/EventQueue.h"
#include "system/detail/BrellonButtonDetector.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using qx::events::EventQueue;
using qx::system::BrellonButtonListener;
using qx::system::detail::BrellonButtonDetector;

namespace {

// Stops at the first null pointer and doesn't wait for late events, so the producer must have
// finished.
std::vector<std::string> drain(EventQueue& queue)
{
    std::vector<std::string> types;
    while (EventQueue::EventPtr event = queue.pop())
        types.push_back(event->getType());
    return types;
}

TEST(BrellonButtonListener, ReportsOnceThatNoButtonIsAvailable)
{
    for (const wchar_t* device : {L"", L"SERIAL-0042", L"\u00e9t\u00e9"}) {
        SCOPED_TRACE(testing::Message() << "device length " << std::wstring(device).size());
        auto queue = std::make_shared<EventQueue>();
        {
            BrellonButtonListener listener(device, queue);
        } // destruction waits for the thread
        EXPECT_EQ(drain(*queue), std::vector<std::string>{"button_not_implemented"});
    }
}

TEST(BrellonButtonListener, EveryListenerReportsAgain)
{
    auto queue = std::make_shared<EventQueue>();
    auto first = std::make_shared<BrellonButtonListener>(L"A", queue);
    // The new listener exists before the assignment destroys the old one. Both push the same type,
    // so their order doesn't matter.
    first = std::make_shared<BrellonButtonListener>(L"B", queue); // the owner replaces its listener
    first.reset();
    EXPECT_EQ(drain(*queue), (std::vector<std::string>{"button_not_implemented", "button_not_implemented"}));
}

TEST(BrellonButtonDetector, RunsOnceFindsNoDeviceAndReportsErrors)
{
    auto queue = std::make_shared<EventQueue>();
    BrellonButtonDetector detector(L"SERIAL", queue);
    detector.stop(); // no thread yet: nothing to wait for
    detector.run();
    // The second run() adds no event: the list below holds one button_not_implemented.
    detector.run();
    detector.stop();
    EXPECT_TRUE(detector.searchDevice(qx::system::detail::DEVICEGUID_T()).empty());
    detector.dumpEventError(L"access denied \u00e9");
    EXPECT_EQ(drain(*queue), (std::vector<std::string>{"button_not_implemented",
                                                       "button_createfile_error: access denied \xc3\xa9"}));
}

} // namespace
