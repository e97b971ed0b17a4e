/*
 * Runs a real worker thread between an action queue and an event queue, and checks the order of
 * actions, the events made from exceptions, and what finish, interruption and destruction do to
 * running and queued work. In the usual path a test pushes actions, calls run, ends the worker
 * with finishAndJoin, and then compares the journal and the events. Gates hold an action at a
 * known point where the order between threads matters. Joins of a running worker go through a
 * BoundedThread, so a worker that does not end makes the test fail.
 */
#include "actions/ActionThread.h"
#include "actions/ActionIs.h"
#include "actions/ActionQueue.h"
#include "events/EventQueue.h"
#include "tools/FileException.h"

#include "actions/ActionTestSupport.h"
#include "support/BoundedThread.h"
#include "support/TraceCapture.h"

#include <atomic>
#include <boost/thread/condition_variable.hpp>
#include <gtest/gtest.h>

using namespace qx::actions;
using qx::events::EventQueue;
using qx::test::action;
using qx::test::Gate;
using qx::test::Journal;

namespace {

// The queues are shared with the thread object, so a test can still look into them after it has
// destroyed the thread. The order of the members matters: the thread is built last because it
// takes both queues, and is destroyed first.
struct Worker {
    std::shared_ptr<EventQueue> events = std::make_shared<EventQueue>();
    std::shared_ptr<ActionQueue> actions = std::make_shared<ActionQueue>();
    std::unique_ptr<ActionThread> thread = std::make_unique<ActionThread>(events, actions);

    // finish, then join with a bound; false when the worker did not end.
    bool finishAndJoin()
    {
        // finish queues its mark behind the waiting actions, so they still run before the join
        // returns. Without the mark the worker would go on waiting for actions and the join would
        // not end.
        thread->finish();
        qx::test::BoundedThread joiner([this] { thread->join(); });
        return joiner.join();
    }
    std::vector<std::string> eventXml()
    {
        std::vector<std::string> result;
        // As XML text, an event's type, code and message can be compared in one string.
        for (const auto& e : events->pop(100))
            result.push_back(qx::test::xmlOf(*e));
        return result;
    }
};

// Blocks in an interruptible wait until the thread is interrupted.
void waitForInterruption()
{
    // Both objects are local, so nobody can notify the wait, and the predicate sends a spurious
    // wake-up back to waiting. The way out is the boost::thread_interrupted that boost's wait
    // throws; a std::condition_variable would not react to the interruption.
    boost::mutex mutex;
    boost::condition_variable never;
    boost::unique_lock<boost::mutex> lock(mutex);
    never.wait(lock, [] { return false; });
}

} // namespace

TEST(ActionThread, RunsActionsInQueueOrderIncludingThosePushedByAnAction)
{
    Worker w;
    Journal journal;
    w.actions->push(action(journal.adder("a")));
    // The worker starts after all three pushes, so c is already queued when b runs, and b's own
    // push lands behind it: a, b, c, pushed by b.
    w.actions->push(action([&] {
        journal.add("b");
        w.actions->push(action(journal.adder("pushed by b")));
    }));
    w.actions->push(action(journal.adder("c")));
    w.thread->run();
    // finish is queued behind "pushed by b" only if b has run by then.
    ASSERT_TRUE(qx::test::waitUntil([&] { return journal.entries().size() == 4; }));
    ASSERT_TRUE(w.finishAndJoin());
    EXPECT_EQ(journal.entries(), (std::vector<std::string>{"a", "b", "c", "pushed by b"}));
    EXPECT_TRUE(w.eventXml().empty());
}

TEST(ActionThread, EachEscapingExceptionBecomesAnExceptionEventAndTheWorkerGoesOn)
{
    struct Case {
        const char* name;
        std::function<void()> thrower;
        std::string xml;
    };
    const Case cases[] = {
        {"engine exception", [] { throw qx::tools::SerializableException("Device busy", 5); },
         "<event type=\"exception\"><exception code=\"5\">Device busy</exception></event>"},
        {"file exception",
         [] {
             // permission_denied has the value 13, which is the code expected in the event. The
             // line feed between message and path appears as &#x0A; because TinyXML writes control
             // characters as character references.
             throw qx::tools::FileException("Access denied", L"/a", boost::system::errc::permission_denied);
         },
         "<event type=\"exception\"><exception code=\"13\">Access denied&#x0A;Path1: /a</exception></event>"},
        {"standard exception", [] { throw std::out_of_range("no such item"); },
         "<event type=\"exception\"><exception code=\"0\">no such item</exception></event>"},
        {"standard exception of the library", [] { throw std::bad_alloc(); },
         "<event type=\"exception\"><exception code=\"0\">std::bad_alloc</exception></event>"},
        {"not a standard exception", [] { throw 42; },
         "<event type=\"exception\"><exception code=\"0\">Unknown fatal exception</exception></event>"},
        {"a thrown text", [] { throw "text"; },
         "<event type=\"exception\"><exception code=\"0\">Unknown fatal exception</exception></event>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Worker w;
        Journal journal;
        w.actions->push(action(c.thrower));
        w.actions->push(action(journal.adder("next")));
        w.actions->push(action(c.thrower));
        // Each thrower is followed by an ordinary action. Both journal entries and two equal
        // events show that the worker outlives a failure and also reports the next one.
        w.actions->push(action(journal.adder("last")));
        w.thread->run();
        ASSERT_TRUE(w.finishAndJoin());
        EXPECT_EQ(journal.entries(), (std::vector<std::string>{"next", "last"}));
        EXPECT_EQ(w.eventXml(), (std::vector<std::string>{c.xml, c.xml}));
    }
}

TEST(ActionThread, AFailureWhileReportingDoesNotStopTheWorker)
{
    // Lets a case choose what escapes from notify, so that the failure happens while the worker is
    // delivering an event rather than in an action.
    struct ThrowingObserver : qx::events::IObserver<qx::events::EventQueueMsg> {
        std::function<void()> thrower;
        void notify(std::shared_ptr<qx::events::EventQueueMsg>) override { thrower(); }
    };
    struct Case {
        const char* name;
        std::function<void(EventQueue&)> breakQueue;
    };
    const Case cases[] = {
        {"host callback fails",
         [](EventQueue& q) {
             q.setEventCallBack([](const wchar_t*, void*) { throw std::runtime_error("host"); }, nullptr);
         }},
        {"observer fails with a standard exception",
         [](EventQueue& q) {
             auto o = std::make_shared<ThrowingObserver>();
             o->thrower = [] { throw std::runtime_error("observer"); };
             q.addObserver(o);
         }},
        {"observer fails with something else",
         [](EventQueue& q) {
             auto o = std::make_shared<ThrowingObserver>();
             o->thrower = [] { throw 7; };
             q.addObserver(o);
         }},
        {"observer is interrupted",
         [](EventQueue& q) {
             auto o = std::make_shared<ThrowingObserver>();
             // boost::thread_interrupted does not derive from std::exception, so a handler for
             // standard exceptions alone would miss it. Here it comes from the observer with no
             // interruption requested, and the worker must still go on.
             o->thrower = [] { throw boost::thread_interrupted(); };
             q.addObserver(o);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Worker w;
        c.breakQueue(*w.events);
        Journal journal;
        // One engine exception and one thrown int make the reporting fail for both a known and an
        // unknown kind. The events are not compared, only that the third action still runs.
        w.actions->push(action([] { throw qx::tools::SerializableException("first", 1); }));
        w.actions->push(action([] { throw 1; }));
        w.actions->push(action(journal.adder("still serving")));
        w.thread->run();
        ASSERT_TRUE(w.finishAndJoin());
        EXPECT_EQ(journal.entries(), (std::vector<std::string>{"still serving"}));
    }
}

TEST(ActionThread, FinishRunsWhatIsQueuedFirstAndRunStartsOneWorker)
{
    Worker w;
    Journal journal;
    w.actions->push(action(journal.adder("a")));
    w.actions->push(action(journal.adder("b")));
    // Called before the worker exists, so the queue holds a, b, the finish mark and then "after
    // finish". The worker stops at the mark and leaves the last action where it is.
    w.thread->finish();
    w.actions->push(action(journal.adder("after finish")));
    w.thread->run();
    w.thread->run(); // a second worker would take "after finish" after the first one ended
    qx::test::BoundedThread joiner([&] { w.thread->join(); });
    ASSERT_TRUE(joiner.join());
    EXPECT_EQ(journal.entries(), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(w.actions->canBePopped()) << "an action pushed after finish stays queued";
    EXPECT_TRUE(w.eventXml().empty()) << "finishing is not an exception";

    // A worker that has been joined can be started again.
    w.thread->run();
    // The restarted worker first takes the leftover action and then meets the new mark, which adds
    // exactly one entry to the journal.
    ASSERT_TRUE(w.finishAndJoin());
    EXPECT_EQ(journal.entries(), (std::vector<std::string>{"a", "b", "after finish"}));

    // Without a worker, interrupt and join do nothing.
    w.thread->interrupt();
    w.thread->join();
}

TEST(ActionThread, InterruptionEndsTheCurrentWorkOnlyAndSilently)
{
    enum When { WhileWaitingForAnAction, DuringAnInterruptibleWait, DuringWorkWithoutInterruptionPoints };
    struct Case {
        const char* name;
        When when;
        bool firstCompletes;
    };
    const Case cases[] = {
        {"while the worker waits for an action", WhileWaitingForAnAction, true},
        {"while an action waits at an interruption point", DuringAnInterruptibleWait, false},
        {"while an action runs without interruption points", DuringWorkWithoutInterruptionPoints, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Worker w;
        Journal journal;
        Gate started, release;
        w.actions->push(action([&] {
            // Tells the test that the action is running, so the interrupt cannot hit the worker
            // before it has taken this action.
            started.open();
            if (c.when == DuringAnInterruptibleWait) {
                waitForInterruption();
            } else if (c.when == DuringWorkWithoutInterruptionPoints) {
                // The gate waits on a std::condition_variable, which ignores boost interruptions.
                // The request therefore stays pending while the action runs on to its end.
                ASSERT_TRUE(release.wait());
            }
            journal.add("first completed");
        }));
        w.thread->run();
        ASSERT_TRUE(started.wait());
        if (c.when == WhileWaitingForAnAction) {
            // Once the entry is there, the action has no interruption point left, so the interrupt
            // finds the worker between actions or waiting in the queue.
            ASSERT_TRUE(qx::test::waitUntil([&] { return journal.entries().size() == 1; }));
        }
        // Interrupt before opening the gate: the other way round, the held action could complete
        // first, and the case would no longer test an interruption during work. In the other two
        // cases nobody waits for release, and opening it has no effect.
        w.thread->interrupt();
        release.open();
        // The next action must not inherit the interruption.
        w.actions->push(action([&] {
            // Throws if the earlier request is still pending. "next" would then be missing from
            // the journal, which is how an inherited interruption shows.
            boost::this_thread::interruption_point();
            journal.add("next");
        }));
        ASSERT_TRUE(w.finishAndJoin());
        std::vector<std::string> expected;
        // Only the action stopped inside its wait loses its entry. For that case the journal holds
        // just "next", for the other two "first completed" and "next".
        if (c.firstCompletes)
            expected.push_back("first completed");
        expected.push_back("next");
        EXPECT_EQ(journal.entries(), expected);
        EXPECT_TRUE(w.eventXml().empty());
    }
}

TEST(ActionThread, AnInterruptBetweenTwoActionsNeverEndsTheNextOne)
{
    // The worker lets go of a finished action before it takes the next one;
    // this action holds it right there, between the two, until the
    // interrupt has been asked and the next action is queued.
    class HeldWhenReleased : public IAction {
      public:
        // The gates are shared because the destructor uses them on the worker's thread, where they
        // must still exist however late it runs.
        HeldWhenReleased(std::shared_ptr<Gate> released, std::shared_ptr<Gate> proceed)
            : m_released(std::move(released)), m_proceed(std::move(proceed))
        {
        }
        ~HeldWhenReleased() override
        {
            // First reports that the action is being released, then holds the worker. The wait is
            // bounded and is no interruption point, so it neither throws out of the destructor nor
            // uses up the request.
            m_released->open();
            m_proceed->wait();
        }
        void execute() override {}

      private:
        std::shared_ptr<Gate> m_released, m_proceed;
    };
    Worker w;
    Journal journal;
    auto released = std::make_shared<Gate>();
    auto proceed = std::make_shared<Gate>();
    // The temporary pointer leaves no owner in the test, so the last reference goes away in the
    // worker and the destructor runs there.
    w.actions->push(std::make_shared<HeldWhenReleased>(released, proceed));
    w.thread->run();
    ASSERT_TRUE(released->wait());
    // No action is executing and the worker is not yet waiting for one, so the request stays
    // pending. The worker has to discard it before "next" reaches its interruption point.
    w.thread->interrupt();
    w.actions->push(action([&journal] {
        boost::this_thread::interruption_point();
        journal.add("next");
    }));
    proceed->open();
    ASSERT_TRUE(w.finishAndJoin());
    EXPECT_EQ(journal.entries(), std::vector<std::string>{"next"});
    EXPECT_TRUE(w.eventXml().empty());
}

TEST(ActionThread, DestructionDropsQueuedActionsAndLetsTheRunningOneComplete)
{
    Worker w;
    Journal journal;
    Gate started, release;
    w.actions->push(action([&] {
        started.open();
        ASSERT_TRUE(release.wait());
        journal.add("running completed");
    }));
    std::vector<std::weak_ptr<IAction>> queued;
    for (int i = 0; i < 3; ++i) {
        auto a = action(journal.adder("queued"));
        // Only a weak pointer is kept and the owning one is moved into the queue, so expiry proves
        // that the queue dropped the action.
        queued.push_back(a);
        w.actions->push(std::move(a));
    }
    w.thread->run();
    ASSERT_TRUE(started.wait());

    // Destruction waits for the running action, which in turn waits for release. It needs a thread
    // of its own, or the test could never reach release.open().
    qx::test::BoundedThread destroyer([&] { w.thread.reset(); });
    // The destructor empties the queue before it waits for the worker.
    ASSERT_TRUE(qx::test::waitUntil([&] {
        for (const auto& q : queued)
            if (!q.expired())
                return false;
        return true;
    }));
    // Opened only after the queued actions are seen gone. Opened earlier, the worker could finish
    // its action and take a queued one before the destructor had emptied the queue.
    release.open();
    ASSERT_TRUE(destroyer.join());
    EXPECT_EQ(journal.entries(), (std::vector<std::string>{"running completed"}));
    EXPECT_TRUE(w.eventXml().empty());
}

TEST(ActionThread, DestructionOfAWorkerThatNeverRanDropsItsQueue)
{
    Worker w;
    Journal journal;
    w.actions->push(action(journal.adder("never")));
    // The destructor queues its finish mark even though no worker will take it, so the queue is
    // not empty although the action is gone.
    w.thread.reset();
    EXPECT_TRUE(journal.entries().empty());
    EXPECT_TRUE(w.actions->canBePopped()) << "only the finish mark is left";
}

TEST(ActionThread, EmptyQueuesAreRefused)
{
    EXPECT_THROW(ActionThread(nullptr, std::make_shared<ActionQueue>()), std::invalid_argument);
    EXPECT_THROW(ActionThread(std::make_shared<EventQueue>(), nullptr), std::invalid_argument);
}

// Producers push from several threads while another cancels one kind and
// interrupts the worker: every action either ran once or was removed.
TEST(ActionThreadStress, PushersCancellerAndInterruptsAgainstOneWorker)
{
    // A kind of its own for the odd-numbered pushes, so that the canceller's predicate leaves the
    // plain actions alone. Of the 8000 actions, 4000 can be cancelled and the other 4000 must run.
    struct Cancellable : qx::test::LambdaAction {
        using LambdaAction::LambdaAction;
    };
    const int producers = 4;
    const int perProducer = 2000;
    Worker w;
    // Atomic because the worker increments ran while the canceller adds to removed, and the
    // canceller reads stop while the test sets it.
    std::atomic<int> ran{0};
    std::atomic<int> removed{0};
    std::atomic<bool> stop{false};
    w.thread->run();

    std::vector<std::unique_ptr<qx::test::BoundedThread>> pushers;
    for (int p = 0; p < producers; ++p)
        pushers.push_back(std::make_unique<qx::test::BoundedThread>([&, p] {
            for (int i = 0; i < perProducer; ++i) {
                if (i % 2)
                    w.actions->push(std::make_shared<Cancellable>([&] { ++ran; }));
                else
                    w.actions->push(action([&] { ++ran; }));
            }
        }));
    qx::test::BoundedThread canceller([&] {
        while (!stop) {
            removed += w.actions->remove_if(ActionIs<Cancellable>());
            w.thread->interrupt();
            boost::this_thread::yield();
        }
    });
    for (auto& t : pushers)
        ASSERT_TRUE(t->join(std::chrono::seconds(90)));
    // Set after the pushers have ended, so cancelling and interrupting go on during the whole of
    // their work.
    stop = true;
    ASSERT_TRUE(canceller.join());
    // finish comes after the last push, so its mark lies behind every action and none stays queued
    // uncounted. With 1500 removed, for instance, ran must be 6500.
    ASSERT_TRUE(w.finishAndJoin());
    // The actions have no interruption point: an interruption is consumed
    // after an action or in the worker's wait, so no action is lost to it.
    EXPECT_EQ(ran + removed, producers * perProducer);
    EXPECT_TRUE(w.eventXml().empty());
}

// The worker's section spans its whole loop, so every action's trace nests
// inside it, also after an action that failed; the thread's end frees its
// column.
TEST(ActionThread, TheWorkerLoopIsOneTraceSectionAroundItsActions)
{
    // Set up before the worker starts, so that the opening of the worker's section is captured
    // too.
    qx::test::TraceCapture trace;
    Worker w;
    w.actions->push(action([] {
        // The section closes in its destructor, so leaving by the exception still writes its
        // closing brace.
        qx::dbg::Log section("backupItem");
        throw qx::tools::SerializableException("Device busy", 5);
    }));
    w.actions->push(action([] { qx::dbg::Log section("restoreItem"); }));
    w.thread->run();
    ASSERT_TRUE(w.finishAndJoin());
    // A leading dot marks one level of nesting. Both actions' sections stand one level inside the
    // worker's, and the second is no deeper than the first, so the failed action left no level
    // open.
    EXPECT_EQ(trace.cells(),
              (std::vector<std::string>{"operator()(){", ".backupItem(){", ".}", ".restoreItem(){", ".}", "}",
                                        "\\________ THREAD EXIT _______/"}));
    EXPECT_EQ(w.eventXml().size(), 1u);
}
