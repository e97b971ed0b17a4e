/*
 * Checks how an emitter action hands its event to its observers: in list order, with a throwing
 * observer ending the round, and with observers or event changed while the action is queued or
 * running. Recorders append their name and the event to one log owned by the test, so order and
 * identity are both read from a single vector. The threaded cases use gates to force one
 * interleaving and check the result of every bounded join, so that a blocked call shows as a
 * failed test.
 */
#include "actions/EventEmitterAction.h"
#include "actions/ActionQueue.h"
#include "actions/ActionThread.h"
#include "events/BasicEvent.h"
#include "events/DefaultEventsObserver.h"
#include "events/EventQueue.h"

#include "actions/ActionTestSupport.h"
#include "support/BoundedThread.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace qx::actions;
using namespace qx::events;

namespace {

class Recorder : public IObserver<IEvent> {
  public:
    // Holds the log by reference, so the log must outlive the recorder. There is no lock: a test
    // reads the log only once no delivery is running.
    Recorder(std::vector<std::pair<std::string, std::shared_ptr<IEvent>>>& log, std::string name)
        : m_log(log), m_name(std::move(name))
    {
    }
    void notify(std::shared_ptr<IEvent> event) override { m_log.emplace_back(m_name, event); }

  private:
    std::vector<std::pair<std::string, std::shared_ptr<IEvent>>>& m_log;
    std::string m_name;
};

class Failing : public IObserver<IEvent> {
  public:
    // Throws std::runtime_error, which is unrelated to the std::invalid_argument that a null
    // observer causes, so the two failures can be told apart.
    void notify(std::shared_ptr<IEvent>) override { throw std::runtime_error("observer failed"); }
};

} // namespace

TEST(EventEmitterAction, NotifiesItsObserversInOrderWithTheSameEvent)
{
    std::vector<std::pair<std::string, std::shared_ptr<IEvent>>> log;
    auto first = std::make_shared<Recorder>(log, "first");
    auto second = std::make_shared<Recorder>(log, "second");
    auto event = std::make_shared<BasicEvent>("sync_end");

    // An empty observer list is allowed: execute() then does nothing and does not throw.
    EventEmitterAction({}, event).execute();
    EXPECT_TRUE(log.empty());

    EventEmitterAction emitter({first, second}, event);
    emitter.execute();
    ASSERT_EQ(log.size(), 2u);
    // The shared pointers compare by address, so a copy of the event, even with the same type
    // text, would not pass.
    EXPECT_EQ(log[0], std::make_pair(std::string("first"), std::shared_ptr<IEvent>(event)));
    EXPECT_EQ(log[1], std::make_pair(std::string("second"), std::shared_ptr<IEvent>(event)));

    // Has the same type text as the first event, so only its address tells the two apart. The
    // second round brings the log from 2 to 4 entries, and indexes 2 and 3 belong to it.
    auto replacement = std::make_shared<BasicEvent>("sync_end");
    emitter.setEvent(replacement);
    EXPECT_EQ(emitter.getEvent(), replacement);
    emitter.execute();
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[2].second, replacement);
    EXPECT_EQ(log[3].second, replacement);
}

TEST(EventEmitterAction, AFailingObserverEndsTheDelivery)
{
    std::vector<std::pair<std::string, std::shared_ptr<IEvent>>> log;
    EventEmitterAction emitter({std::make_shared<Recorder>(log, "before"), std::make_shared<Failing>(),
                                std::make_shared<Recorder>(log, "after")},
                               std::make_shared<BasicEvent>("e"));
    // The exception leaves execute() itself. The first observer has been notified by then and the
    // third has not, hence one entry.
    EXPECT_THROW(emitter.execute(), std::runtime_error);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].first, "before");

    EXPECT_THROW(EventEmitterAction({nullptr}, std::make_shared<BasicEvent>("e")), std::invalid_argument);
}

// The way engines use it: queued behind other work, its event replaced from
// another thread before it runs, delivered into the application's queue.
TEST(EventEmitterAction, AQueuedEmitterDeliversTheEventSetBeforeItRuns)
{
    auto events = std::make_shared<EventQueue>();
    auto actions = std::make_shared<ActionQueue>();
    ActionThread worker(events, actions);
    qx::test::Gate started, release;
    // Keeps the worker busy inside the first action, so the emitter behind it is certain to be
    // waiting still when its event is replaced.
    actions->push(qx::test::action([&] {
        started.open();
        ASSERT_TRUE(release.wait());
    }));
    auto emitter = std::make_shared<EventEmitterAction>(
        std::list<EventEmitterAction::ObserverPtr>{std::make_shared<DefaultEventsObserver>(events)},
        std::make_shared<BasicEvent>("restore_end"));
    actions->push(emitter);
    worker.run();
    ASSERT_TRUE(started.wait());

    auto interrupted = std::make_shared<BasicEvent>("restore_end");
    // Joined before the release opens: the replacement is complete before the emitter can run, and
    // setEvent() must not wait for the queued action to get its turn.
    qx::test::BoundedThread stopper([&] { emitter->setEvent(interrupted); });
    ASSERT_TRUE(stopper.join());
    release.open();
    // The emitter may still be queued at this point; the check below relies on finish() letting
    // queued actions run before the thread ends.
    worker.finish();
    qx::test::BoundedThread joiner([&] { worker.join(); });
    ASSERT_TRUE(joiner.join());

    auto delivered = events->pop(10);
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered.front(), interrupted);
}

TEST(EventEmitterAction, ObserversAddedOrRemovedWhileItWaitsAreHeeded)
{
    std::vector<std::pair<std::string, std::shared_ptr<IEvent>>> log;
    const auto a = std::make_shared<Recorder>(log, "a"), b = std::make_shared<Recorder>(log, "b"),
               c = std::make_shared<Recorder>(log, "c");
    EventEmitterAction emitter({a, b}, std::make_shared<BasicEvent>("sync_end"));
    // The list goes from a, b to a, b, c and then to b, c: an added observer joins at the end, and
    // the refused null below changes nothing.
    emitter.addObserver(c);
    emitter.removeObserver(a);
    EXPECT_THROW(emitter.addObserver(nullptr), std::invalid_argument);
    emitter.execute();
    ASSERT_EQ(2u, log.size());
    EXPECT_EQ("b", log[0].first);
    EXPECT_EQ("c", log[1].first);
}

// A change from another thread waits until the running delivery has ended;
// one made by an observer during the delivery applies to the next one.
TEST(EventEmitterAction, AChangeWaitsForARunningDelivery)
{
    qx::test::Gate inDelivery, mayEnd;
    std::vector<std::pair<std::string, std::shared_ptr<IEvent>>> log;
    const auto late = std::make_shared<Recorder>(log, "late");
    struct Blocking : IObserver<IEvent> {
        std::function<void()> body;
        void notify(std::shared_ptr<IEvent>) override { body(); }
    };
    const auto blocking = std::make_shared<Blocking>();
    EventEmitterAction emitter({blocking}, std::make_shared<BasicEvent>("sync_end"));
    const auto self = std::make_shared<Recorder>(log, "self");
    // Assigned only now because the body captures the emitter, which itself needs the observer to
    // be constructed.
    blocking->body = [&] {
        emitter.addObserver(self); // same thread: no wait, next delivery only
        inDelivery.open();
        mayEnd.wait();
    };
    qx::test::BoundedThread worker([&] { emitter.execute(); });
    // The adder must not start earlier, or it could get in before the delivery and would have
    // nothing to wait for.
    ASSERT_TRUE(inDelivery.wait());
    std::atomic<bool> added(false);
    qx::test::BoundedThread adder([&] {
        emitter.addObserver(late);
        added = true;
    });
    // Gives the adder time to get through if it did not wait. A thread that starts late leaves the
    // flag false as well, so a slow machine cannot fail this check.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(added.load());
    mayEnd.open();
    EXPECT_TRUE(worker.join());
    EXPECT_TRUE(adder.join());
    // Neither addition reached the delivery that was running, not even the one its own observer
    // made.
    EXPECT_TRUE(log.empty());
    // The old body would add the recorder again on each delivery. The order below follows from the
    // blocking: "self" was added during the delivery, "late" only after it.
    blocking->body = [] {};
    emitter.execute();
    ASSERT_EQ(2u, log.size());
    EXPECT_EQ("self", log[0].first);
    EXPECT_EQ("late", log[1].first);
}
