/*
 * Pins down the behaviour of EventQueue as its callers see it, along with the observer that
 * forwards into it and the event made from an exception. A pushed event is either held for pop or,
 * while a callback is set, written as an XML document and handed over at once; the observers are
 * notified after that. The helpers stand in for the two kinds of listener: callbacks and observers
 * that record what they get, and others that throw. Most cases push numbered or named events and
 * compare what comes out, and the threaded ones use bounded joins so that a lock held too long
 * shows as a failure.
 */
#include "events/EventQueue.h"
#include "events/BasicEvent.h"
#include "events/DefaultEventsObserver.h"
#include "events/ExceptionEvent.h"
#include "system/SystemEvent.h"
#include "tools/FileException.h"

#include "support/BoundedThread.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <tinyxml.h>
#include <vector>

using namespace qx::events;

namespace {

// An event with content of its own: an attribute, a nested child and text.
class SampleEvent : public BasicEvent {
  public:
    SampleEvent(const std::string& type, int id = 0) : BasicEvent(type), id(id) {}

    // The base class writes the type attribute, so it goes first: the expected documents have type
    // ahead of id.
    void save(TiXmlElement& element) const override
    {
        BasicEvent::save(element);
        element.SetAttribute("id", id);
        TiXmlElement* item = new TiXmlElement("item");
        item->SetAttribute("path", "/Users/\xc3\xa9t\xc3\xa9 & co");
        TiXmlElement* size = new TiXmlElement("size");
        size->LinkEndChild(new TiXmlText("42"));
        item->LinkEndChild(size);
        // LinkEndChild hands the node to its parent, which frees it; nothing allocated here is
        // deleted by hand.
        element.LinkEndChild(item);
    }

    const int id;
};

std::shared_ptr<SampleEvent> event(const std::string& type, int id = 0)
{
    return std::make_shared<SampleEvent>(type, id);
}

// The host callback: records every document it is handed.
struct Received {
    std::vector<std::wstring> documents;
    EventQueue* queue = nullptr;
    bool queueWasFree = true;
};

// The text is copied into a wstring, so the record does not depend on the pointer after the call.
// The user data must point to a Received, as there is no check.
void recordingCallback(const wchar_t* text, void* userData)
{
    static_cast<Received*>(userData)->documents.push_back(text);
}

// Ignores its user data, so it can be registered with a null one.
void throwingCallback(const wchar_t*, void*)
{
    throw std::runtime_error("host failed");
}

// Keeps the event pointers themselves, so tests can compare identity and not just type. The vector
// has no lock: pushes reaching one observer must not overlap between threads.
class RecordingObserver : public IObserver<EventQueueMsg> {
  public:
    void notify(std::shared_ptr<EventQueueMsg> msg) override { seen.push_back(msg->getEvent()); }
    std::vector<std::shared_ptr<IEvent>> seen;
};

class ThrowingObserver : public IObserver<EventQueueMsg> {
  public:
    void notify(std::shared_ptr<EventQueueMsg>) override { throw std::runtime_error("observer failed"); }
};

// Reduces a batch to its type names, oldest first, so that a whole poll can be compared with one
// list.
std::vector<std::string> types(const std::list<EventQueue::EventPtr>& events)
{
    std::vector<std::string> result;
    for (const auto& e : events)
        result.push_back(e->getType());
    return result;
}

} // namespace

TEST(EventQueue, CallbackReceivesTheExactEventDocument)
{
    struct Case {
        const char* name;
        std::shared_ptr<IEvent> event;
        std::wstring document;
    };
    // The cases fix the details a host may parse: an engine exception keeps its code (13) and its
    // line break becomes &#x0A;, a standard exception gets code 0, and an empty message is still
    // written as an open and a close tag.
    const Case cases[] = {
        {"basic", std::make_shared<BasicEvent>("engine_started"),
         L"<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
         L"<event type=\"engine_started\" />\n"},
        {"nested content", event("sync_item", 7),
         L"<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
         L"<event type=\"sync_item\" id=\"7\">\n"
         L"    <item path=\"/Users/\u00e9t\u00e9 &amp; co\">\n"
         L"        <size>42</size>\n"
         L"    </item>\n"
         L"</event>\n"},
        {"engine exception",
         std::make_shared<ExceptionEvent>(
             qx::tools::FileException("Access denied", L"/a", boost::system::errc::permission_denied)),
         L"<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
         L"<event type=\"exception\">\n"
         L"    <exception code=\"13\">Access denied&#x0A;Path1: /a</exception>\n"
         L"</event>\n"},
        {"standard exception", std::make_shared<ExceptionEvent>(std::out_of_range("index")),
         L"<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
         L"<event type=\"exception\">\n"
         L"    <exception code=\"0\">index</exception>\n"
         L"</event>\n"},
        {"system event", std::make_shared<qx::system::SystemEvent>(L"--force-backup"),
         L"<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
         L"<event type=\"sys_event\">\n"
         L"    <message>--force-backup</message>\n"
         L"</event>\n"},
        {"system event, empty message", std::make_shared<qx::system::SystemEvent>(L""),
         L"<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
         L"<event type=\"sys_event\">\n"
         L"    <message></message>\n"
         L"</event>\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same event object goes through both ways of pushing, so this also requires that
        // saving it once does not change its next document.
        for (bool replaceLast : {false, true}) {
            EventQueue queue;
            Received received;
            queue.setEventCallBack(recordingCallback, &received);
            if (replaceLast)
                queue.pushAndReplaceLast(c.event);
            else
                queue.push(c.event);
            // Checked before the element is read, and fatal, since documents[0] would not exist
            // after a missed delivery.
            ASSERT_EQ(received.documents.size(), 1u);
            EXPECT_EQ(received.documents[0], c.document);
            queue.removeEventCallBack();
            EXPECT_FALSE(queue.pop()) << "a delivered event is not held";
        }
    }
}

TEST(EventQueue, PollOrderFrontPushAndReplaceLast)
{
    // Back and Front are push with its second argument false or true; ReplaceLast is the separate
    // method.
    enum Op { Back, Front, ReplaceLast };
    struct Step {
        Op op;
        const char* type;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::vector<std::string> polled; // type and step number of each event, oldest first
    };
    // Traced for back a, back b, replace-last b: the last held event is b1 and has the same type,
    // so b2 takes its place and a0 stays, giving a0, b2. With replace-last a instead, the last is
    // still b1, so a2 is appended although a0 is held.
    const Case cases[] = {
        {"back pushes keep their order", {{Back, "a"}, {Back, "b"}, {Back, "c"}}, {"a0", "b1", "c2"}},
        {"front push goes ahead of everything", {{Back, "a"}, {Back, "b"}, {Front, "v"}}, {"v2", "a0", "b1"}},
        {"replace-last on an empty queue appends", {{ReplaceLast, "p"}}, {"p0"}},
        {"replace-last replaces a last of the same type",
         {{Back, "a"}, {Back, "b"}, {ReplaceLast, "b"}},
         {"a0", "b2"}},
        {"replace-last appends after another type",
         {{Back, "a"}, {Back, "b"}, {ReplaceLast, "a"}},
         {"a0", "b1", "a2"}},
        {"a run collapses into the latest",
         {{Back, "a"}, {ReplaceLast, "p"}, {ReplaceLast, "p"}, {ReplaceLast, "p"}},
         {"a0", "p3"}},
        {"types differing in case are different", {{Back, "P"}, {ReplaceLast, "p"}}, {"P0", "p1"}},
        {"a prefix is a different type",
         {{Back, "pre"}, {ReplaceLast, "prefix"}, {ReplaceLast, "pre"}},
         {"pre0", "prefix1", "pre2"}},
        {"only the last event is examined",
         {{Back, "p"}, {Back, "a"}, {ReplaceLast, "p"}},
         {"p0", "a1", "p2"}},
        {"a front event at the back is replaced", {{Front, "p"}, {ReplaceLast, "p"}}, {"p1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EventQueue queue;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            // The step number becomes the id, which tells two events of one type apart: p3 can
            // only be the event pushed by step 3.
            auto e = event(c.steps[i].type, static_cast<int>(i));
            switch (c.steps[i].op) {
            case Back:
                queue.push(e, false);
                break;
            case Front:
                queue.push(e, true);
                break;
            case ReplaceLast:
                queue.pushAndReplaceLast(e);
                break;
            }
        }
        std::vector<std::string> polled;
        // An empty pointer from pop ends the loop. The cast is valid because this queue has only
        // been given events made by the event helper.
        while (auto e = queue.pop())
            polled.push_back(e->getType() + std::to_string(std::static_pointer_cast<SampleEvent>(e)->id));
        EXPECT_EQ(polled, c.polled);
    }
}

// Events pushed together stay together: an observer's reaction to the first
// (as the application's to "sync_end") comes after the last, and another
// thread's event comes before or after them, never between.
TEST(EventQueue, EventsPushedTogetherStayTogether)
{
    // Pushes from inside its own notification. Only "end" triggers it, so the nested notification
    // of "reaction" does not push again.
    struct Reacting : IObserver<EventQueueMsg> {
        EventQueue* queue = nullptr;
        void notify(std::shared_ptr<EventQueueMsg> msg) override
        {
            if (msg->getEvent()->getType() == "end")
                queue->push(event("reaction"));
        }
    };
    {
        EventQueue queue;
        auto reacting = std::make_shared<Reacting>();
        reacting->queue = &queue;
        auto seen = std::make_shared<RecordingObserver>();
        // Because reacting is registered first, its nested push can reach seen before "end" itself
        // does. That is why only the number of events seen is checked below, not their order.
        queue.addObserver(reacting);
        queue.addObserver(seen);
        // Both events must be in the queue before the first observer runs; if "end" were notified
        // before "exception" was held, the poll would give end, reaction, exception.
        queue.pushTogether({event("end"), event("exception")});
        EXPECT_EQ(types(queue.pop(10)), (std::vector<std::string>{"end", "exception", "reaction"}));
        // Each observer hears each of them (the reaction nested in the
        // notification of "end").
        EXPECT_EQ(seen->seen.size(), 3u);
    }
    {
        // Delivered to the callback one after the other, in order.
        EventQueue queue;
        Received received;
        queue.setEventCallBack(recordingCallback, &received);
        queue.pushTogether({event("first"), event("second")});
        ASSERT_EQ(received.documents.size(), 2u);
        EXPECT_NE(received.documents[0].find(L"type=\"first\""), std::wstring::npos);
        EXPECT_NE(received.documents[1].find(L"type=\"second\""), std::wstring::npos);
    }
    {
        // Another thread pushing all along never lands between a pair.
        EventQueue queue;
        // Runs against the pairs pushed below. Its events may fall before or after a pair in any
        // number, so only the neighbours of a "pair" are examined.
        qx::test::BoundedThread other([&] {
            for (int i = 0; i < 5000; ++i)
                queue.push(event("other"));
        });
        for (int i = 0; i < 200; ++i)
            queue.pushTogether({event("pair"), event("second")});
        EXPECT_TRUE(other.join());
        // The count is far above the 5000 + 2 * 200 = 5400 events pushed, so one call takes them
        // all, after the other thread has ended.
        const std::vector<std::string> polled = types(queue.pop(1u << 30));
        int pairs = 0;
        for (size_t i = 0; i < polled.size(); ++i)
            if (polled[i] == "pair") {
                ++pairs;
                // A "pair" at the very end would have no successor, so this must stop the test
                // before the next index is read.
                ASSERT_LT(i + 1, polled.size());
                EXPECT_EQ(polled[i + 1], "second");
            }
        EXPECT_EQ(pairs, 200);
    }
    {
        // An empty event: nothing is pushed.
        EventQueue queue;
        // The valid first event must not stay behind: the whole list is refused when one pointer
        // in it is empty.
        EXPECT_THROW(queue.pushTogether({event("a"), nullptr}), std::invalid_argument);
        EXPECT_FALSE(queue.pop());
    }
}

TEST(EventQueue, PopWithACount)
{
    EventQueue queue;
    EXPECT_FALSE(queue.pop()) << "pop never waits";
    EXPECT_TRUE(queue.pop(10).empty());
    for (const char* t : {"a", "b", "c"})
        queue.push(event(t));
    // A count of 0 takes nothing, even with three events held.
    EXPECT_TRUE(queue.pop(0).empty());
    // Taking two of three leaves "c" at the front, so a later "d" is polled behind it. Asking for
    // 10 then gives the two that exist, without waiting for more.
    EXPECT_EQ(types(queue.pop(2)), (std::vector<std::string>{"a", "b"}));
    queue.push(event("d"));
    EXPECT_EQ(types(queue.pop(10)), (std::vector<std::string>{"c", "d"}));
    EXPECT_FALSE(queue.pop());
}

TEST(EventQueue, SwitchingBetweenPollingAndCallback)
{
    EventQueue queue;
    auto observer = std::make_shared<RecordingObserver>();
    queue.addObserver(observer);
    Received received;
    int otherData = 0;

    EXPECT_EQ(queue.getEventCallBack(), nullptr);
    // Pushed while no callback is set, so it is held; registering a callback afterwards does not
    // deliver it.
    queue.push(event("held_before"));
    queue.setEventCallBack(recordingCallback, &otherData);
    queue.setEventCallBack(recordingCallback, &received); // the last registration wins
    EXPECT_EQ(queue.getEventCallBack(), &recordingCallback);
    EXPECT_EQ(queue.getUserData(), &received);

    auto delivered = event("delivered");
    // The front flag makes no difference here: with a callback set the event is delivered at once
    // and takes no place in the queue.
    queue.push(delivered, true);
    EXPECT_EQ(received.documents.size(), 1u);
    // Written out instead of using EXPECT_THROW so that the message can be compared. Only the pop
    // without a count refuses in callback mode; pop with a count still works.
    try {
        queue.pop();
        ADD_FAILURE() << "pop in callback mode must refuse";
    } catch (const std::logic_error& e) {
        // The text is compared letter for letter, its spelling included, so changing the message
        // breaks this test.
        EXPECT_STREQ(e.what(), "event queue cannot be poped if callback is set");
    }
    // The event held before the switch is still there for pop(count).
    EXPECT_EQ(types(queue.pop(10)), (std::vector<std::string>{"held_before"}));

    // Takes away the function and its user data together, and pushes are held again from here on.
    queue.removeEventCallBack();
    EXPECT_EQ(queue.getEventCallBack(), nullptr);
    EXPECT_EQ(queue.getUserData(), nullptr);
    queue.push(event("held_after"));
    EXPECT_EQ(received.documents.size(), 1u);
    EXPECT_EQ(types(queue.pop(10)), (std::vector<std::string>{"held_after"}));

    // Observers see every push, whatever the mode.
    ASSERT_EQ(observer->seen.size(), 3u);
    // The pushes were held_before, delivered and held_after, so index 1 is the one that went to
    // the callback; observers get the same object, not a copy.
    EXPECT_EQ(observer->seen[1], delivered);
}

TEST(EventQueue, ObserversAddedTwiceAreNotifiedTwiceAndRemovedTogether)
{
    EventQueue queue;
    auto twice = std::make_shared<RecordingObserver>();
    auto once = std::make_shared<RecordingObserver>();
    queue.addObserver(twice);
    queue.addObserver(once);
    queue.addObserver(twice);
    queue.removeObserver(std::make_shared<RecordingObserver>()); // not registered: nothing changes

    auto first = event("first");
    queue.push(first);
    ASSERT_EQ(twice->seen.size(), 2u);
    EXPECT_EQ(twice->seen[0], first);
    EXPECT_EQ(twice->seen[1], first);
    EXPECT_EQ(once->seen.size(), 1u);

    // One call drops both registrations of this observer, so the second push leaves its count at 2
    // while the other observer goes from 1 to 2.
    queue.removeObserver(twice);
    queue.push(event("second"));
    EXPECT_EQ(twice->seen.size(), 2u);
    EXPECT_EQ(once->seen.size(), 2u);
}

TEST(EventQueue, ObserversRunAfterTheQueueLockIsReleased)
{
    // The observer lets another thread use the queue while it is being
    // notified, and pushes into the same queue itself. Were the queue's
    // lock still held, the other thread could not finish (bounded wait).
    struct Observer : IObserver<EventQueueMsg> {
        // A plain pointer, so the queue has to outlive the notification; the test keeps it in a
        // shared_ptr for its whole length.
        EventQueue* queue = nullptr;
        std::vector<std::string> otherThreadPolled;
        bool otherThreadFinished = false;
        void notify(std::shared_ptr<EventQueueMsg> msg) override
        {
            // The push at the end of notify comes back here with "from_observer". Without this
            // return it would start a thread and push again without end.
            if (msg->getEvent()->getType() != "trigger")
                return;
            // Only a second thread can show that the lock is free: the notifying thread might own
            // it and still get through if the lock allowed re-entry.
            qx::test::BoundedThread other([this] {
                otherThreadPolled = types(queue->pop(10));
                queue->getEventCallBack();
                queue->addObserver(std::make_shared<RecordingObserver>());
            });
            // The join comes before the fields are read by the test, and before the next push, so
            // the other thread finds "trigger" alone in the queue.
            otherThreadFinished = other.join();
            queue->push(event("from_observer"));
        }
    };
    auto queue = std::make_shared<EventQueue>();
    auto observer = std::make_shared<Observer>();
    observer->queue = queue.get();
    queue->addObserver(observer);

    queue->push(event("trigger"));
    EXPECT_TRUE(observer->otherThreadFinished);
    // The triggering event was already held when its observer ran, which is how another thread
    // could poll it.
    EXPECT_EQ(observer->otherThreadPolled, (std::vector<std::string>{"trigger"}));
    EXPECT_EQ(types(queue->pop(10)), (std::vector<std::string>{"from_observer"}));
}

TEST(EventQueue, FailuresLeaveThePushAndTheQueueUsable)
{
    {
        // A failing observer: the event is held already; later observers miss it.
        EventQueue queue;
        auto before = std::make_shared<RecordingObserver>();
        auto after = std::make_shared<RecordingObserver>();
        queue.addObserver(before);
        queue.addObserver(std::make_shared<ThrowingObserver>());
        queue.addObserver(after);
        // The observer's exception reaches the pusher, although the event was accepted. A caller
        // that pushes again on failure would therefore queue it twice.
        EXPECT_THROW(queue.push(event("a")), std::runtime_error);
        EXPECT_EQ(before->seen.size(), 1u);
        EXPECT_TRUE(after->seen.empty());
        EXPECT_EQ(types(queue.pop(10)), (std::vector<std::string>{"a"}));
    }
    {
        // A failing host callback: nothing is held, nobody is notified, and
        // the lock was released on the way out.
        EventQueue queue;
        auto observer = std::make_shared<RecordingObserver>();
        queue.addObserver(observer);
        queue.setEventCallBack(throwingCallback, nullptr);
        EXPECT_THROW(queue.push(event("a")), std::runtime_error);
        // Replace-last delivers to the callback too, so it fails in the same way as a plain push.
        EXPECT_THROW(queue.pushAndReplaceLast(event("a")), std::runtime_error);
        EXPECT_TRUE(observer->seen.empty());
        queue.removeEventCallBack();
        queue.push(event("b"));
        EXPECT_EQ(types(queue.pop(10)), (std::vector<std::string>{"b"}));
    }
    {
        // Empty pointers are refused before they can reach a poller.
        EventQueue queue;
        EXPECT_THROW(queue.push(nullptr), std::invalid_argument);
        EXPECT_THROW(queue.pushAndReplaceLast(nullptr), std::invalid_argument);
        // A null function is refused here; going back to polling is done with removeEventCallBack.
        // The null user data is not the reason, as the block above registers one.
        EXPECT_THROW(queue.setEventCallBack(nullptr, nullptr), std::invalid_argument);
        EXPECT_FALSE(queue.pop());
    }
}

TEST(EventQueue, CopyHoldsTheSameEventsWithoutObserversOrCallback)
{
    EventQueue queue;
    auto observer = std::make_shared<RecordingObserver>();
    queue.addObserver(observer);
    auto a = event("a");
    queue.push(a);
    Received received;
    // Set only after "a" was pushed, so the original holds an event and has a callback at the same
    // time, and the copy must take over the first without the second.
    queue.setEventCallBack(recordingCallback, &received);

    EventQueue copy(queue);
    EXPECT_EQ(copy.getEventCallBack(), nullptr);
    // Had the copy kept the callback, this would be delivered rather than held; had it kept the
    // observer, that observer would have seen two events.
    copy.push(event("b"));
    EXPECT_EQ(observer->seen.size(), 1u);
    EXPECT_TRUE(received.documents.empty());
    auto held = copy.pop(10);
    ASSERT_EQ(held.size(), 2u);
    // The pointers are equal: the copy shares the event objects and duplicates only the list of
    // them.
    EXPECT_EQ(held.front(), a);
}

TEST(EventQueue, AProducerWaitingForRoomKeepsTheHeldEventsBoundedAndInOrder)
{
    EventQueue queue;
    const std::size_t most = 10;
    const int count = 1000;
    // A patience no busy machine reaches: the host below always takes.
    const boost::chrono::milliseconds patience(60000);
    // Asking for room and pushing are two separate calls, so the limit is exact only for a single
    // producer; several could all find room and then push.
    qx::test::BoundedThread producer([&] {
        for (int i = 0; i < count; ++i) {
            queue.waitForRoom(most, patience);
            queue.push(event("sync_item", i));
        }
    });
    std::vector<int> ids;
    std::size_t mostHeld = 0;
    // The bound only keeps a broken queue from hanging the test.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (ids.size() < static_cast<std::size_t>(count) && std::chrono::steady_clock::now() < giveUp) {
        // Sampled before the pop, when the queue is at its fullest for this round. The wait can
        // return with 10 held and the push that follows makes 11, the highest count accepted
        // below.
        mostHeld = std::max(mostHeld, queue.heldCount());
        // An empty queue gives an empty pointer, and the cast passes it on as empty; the consumer
        // then yields and tries again.
        if (const auto taken = std::dynamic_pointer_cast<SampleEvent>(queue.pop()))
            ids.push_back(taken->id);
        else
            boost::this_thread::yield();
    }
    ASSERT_TRUE(producer.join());
    // One producer checks, then pushes one: never more than one past the bound.
    EXPECT_LE(mostHeld, most + 1);
    // Fatal, because the loop below indexes ids up to count and the consumer may have given up
    // early.
    ASSERT_EQ(ids.size(), static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(ids[static_cast<std::size_t>(i)], i);
}

TEST(EventQueue, AHostThatTakesNothingIsWaitedForOnceUntilItTakesAgain)
{
    EventQueue queue;
    for (int i = 0; i < 5; ++i)
        queue.push(event("sync_item", i));
    // Nobody takes: the first wait runs out, the next answers without
    // waiting its hour.
    qx::test::BoundedThread idle([&] {
        // Five are held and two allowed, and nobody pops, so this wait ends by its timeout of one
        // millisecond.
        queue.waitForRoom(2, boost::chrono::milliseconds(1));
        // Still nothing taken since that timeout, so the call has to return at once; waiting out
        // the hour would fail the bounded join below.
        queue.waitForRoom(2, boost::chrono::hours(1));
    });
    ASSERT_TRUE(idle.join());
    // Running out of patience drops nothing: all five events are still there for a host that comes
    // late.
    EXPECT_EQ(queue.heldCount(), 5u);

    // Once the host takes again it is waited for again, until few enough
    // are held.
    ASSERT_TRUE(queue.pop());
    std::size_t heldAfterWait = 0;
    // One pop has left four events, still over the limit of two. That pop also ended the state in
    // which waits are skipped, so this wait is a real one, unless the loop below empties the queue
    // first.
    qx::test::BoundedThread waiter([&] {
        queue.waitForRoom(2, boost::chrono::hours(1));
        heldAfterWait = queue.heldCount();
    });
    // Pops down to exactly two, which is enough room for waitForRoom(2); it need not get below the
    // limit.
    while (queue.heldCount() > 2)
        queue.pop();
    ASSERT_TRUE(waiter.join());
    // Nobody pushes between the end of the wait and the count, so what the waiter saw cannot be
    // above its limit.
    EXPECT_LE(heldAfterWait, 2u);

    // In callback mode nothing is waited for, whatever is still held.
    for (int i = 0; i < 5; ++i)
        queue.push(event("sync_item", i));
    Received received;
    // Registered after the pushes, so 2 + 5 = 7 events stay held and no wait with a limit of 0
    // could be satisfied by room alone.
    queue.setEventCallBack(recordingCallback, &received);
    qx::test::BoundedThread callback([&] { queue.waitForRoom(0, boost::chrono::hours(1)); });
    EXPECT_TRUE(callback.join());
}

TEST(DefaultEventsObserver, ForwardsToTheBackOfItsQueueOrToItsCallback)
{
    auto queue = std::make_shared<EventQueue>();
    // Shares the queue with the test, so what it forwards can be polled from here.
    DefaultEventsObserver forwarder(queue);
    queue->push(event("a"));
    // "a" is already held, which makes the order show that forwarding pushes to the back.
    forwarder.notify(event("b"));
    EXPECT_EQ(types(queue->pop(10)), (std::vector<std::string>{"a", "b"}));

    Received received;
    queue->setEventCallBack(recordingCallback, &received);
    forwarder.notify(std::make_shared<BasicEvent>("c"));
    ASSERT_EQ(received.documents.size(), 1u);
    // An event without content of its own closes in its start tag, so the whole element can be
    // searched for.
    EXPECT_NE(received.documents[0].find(L"<event type=\"c\" />"), std::wstring::npos);
}

TEST(ExceptionEvent, IsASnapshotThatCanBeSavedAgain)
{
    qx::tools::SerializableException e("first", 5);
    ExceptionEvent ev(e);
    // Changing the source afterwards must not show: the event has to have taken the text "first"
    // and the code 5 when it was built.
    e = qx::tools::SerializableException("changed", 6);
    // Saved twice into fresh elements, so a save that used up or moved out its content would fail
    // the second round.
    for (int i = 0; i < 2; ++i) {
        TiXmlElement element("event");
        ev.save(element);
        TiXmlPrinter printer;
        element.Accept(&printer);
        EXPECT_EQ(printer.Str(),
                  "<event type=\"exception\">\n    <exception code=\"5\">first</exception>\n</event>\n");
    }
}
