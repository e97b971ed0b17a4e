/*
 * Exercises the action queue from outside: order, waiting, cancelling by predicate, clearing,
 * interruption and refused arguments. The queued actions mostly carry a number, so a test can push
 * a known sequence, take or cancel some and compare the numbers that come out. Pops that may have
 * to wait run in a BoundedThread, whose join reports failure to the test.
 */
#include "actions/ActionQueue.h"
#include "actions/ActionIs.h"

#include "actions/ActionTestSupport.h"
#include "support/BoundedThread.h"

#include <gtest/gtest.h>

using namespace qx::actions;
using qx::test::action;

namespace {

// A small family of action kinds for the cancellation predicates.
class ReadAction : public IAction {
  public:
    explicit ReadAction(int id) : id(id) {}
    void execute() override {}
    const int id;
};
// Derives from ReadAction to show that a predicate for the base also takes this kind, while one
// for this kind leaves plain reads.
class ReadChildrenAction : public ReadAction {
  public:
    using ReadAction::ReadAction;
};
class CopyAction : public IAction {
  public:
    explicit CopyAction(int id) : id(id) {}
    void execute() override {}
    const int id;
};

// Tries the read family first, which covers ReadChildrenAction too. Anything else must be a
// CopyAction, since the second cast's result is used without a test.
int idOf(const std::shared_ptr<IAction>& a)
{
    if (auto r = std::dynamic_pointer_cast<ReadAction>(a))
        return r->id;
    return std::dynamic_pointer_cast<CopyAction>(a)->id;
}

} // namespace

TEST(ActionQueue, PopWaitsForAPushAndKeepsPushOrder)
{
    ActionQueue queue;
    std::vector<int> popped;
    qx::test::BoundedThread consumer([&] {
        for (int i = 0; i < 3; ++i)
            popped.push_back(idOf(queue.pop()));
    });
    for (int id : {1, 2, 3})
        queue.push(std::make_shared<CopyAction>(id));
    // The join must come before popped is read: the consumer writes it without a lock.
    ASSERT_TRUE(consumer.join());
    EXPECT_EQ(popped, (std::vector<int>{1, 2, 3}));
    EXPECT_FALSE(queue.canBePopped());
    EXPECT_TRUE(queue.canBePushed());
}

TEST(ActionQueue, PushNeverWaits)
{
    ActionQueue queue;
    for (int i = 0; i < 100000; ++i)
        queue.push(std::make_shared<CopyAction>(i));
    // The count shows that all 100000 pushes were kept although nothing was popped in between.
    EXPECT_EQ(queue.remove_if([](const std::shared_ptr<IAction>&) { return true; }), 100000);
}

TEST(ActionQueue, RemoveIfCancelsOneKindAndCountsIt)
{
    // Queued: read 1, copy 2, children 3, copy 4, read 5.
    struct Case {
        const char* name;
        ActionQueue::Predicate predicate;
        int removed;
        std::vector<int> left;
    };
    const Case cases[] = {
        {"nothing matches", [](const std::shared_ptr<IAction>&) { return false; }, 0, {1, 2, 3, 4, 5}},
        {"a derived kind only", ActionIs<ReadChildrenAction>(), 1, {1, 2, 4, 5}},
        {"the copies", ActionIs<CopyAction>(), 2, {1, 3, 5}},
        {"a base kind takes its derived kinds", ActionIs<ReadAction>(), 3, {2, 4}},
        {"every action", ActionIs<IAction>(), 5, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ActionQueue queue;
        queue.push(std::make_shared<ReadAction>(1));
        queue.push(std::make_shared<CopyAction>(2));
        queue.push(std::make_shared<ReadChildrenAction>(3));
        queue.push(std::make_shared<CopyAction>(4));
        queue.push(std::make_shared<ReadAction>(5));
        EXPECT_EQ(queue.remove_if(c.predicate), c.removed);
        std::vector<int> left;
        // canBePopped is asked first because pop on an empty queue would wait, and no other thread
        // pushes.
        while (queue.canBePopped())
            left.push_back(idOf(queue.pop()));
        EXPECT_EQ(left, c.left);
    }
}

TEST(ActionQueue, ActionIsAnswersFalseForAnEmptyPointerAndOtherKinds)
{
    EXPECT_FALSE(ActionIs<ReadAction>()(nullptr));
    EXPECT_FALSE(ActionIs<ReadChildrenAction>()(std::make_shared<ReadAction>(1)));
    EXPECT_TRUE(ActionIs<ReadAction>()(std::make_shared<ReadChildrenAction>(1)));
}

TEST(ActionQueue, AFailingPredicateLeavesTheQueueAsItWas)
{
    ActionQueue queue;
    for (int id : {1, 2, 3})
        queue.push(std::make_shared<CopyAction>(id));
    EXPECT_THROW(queue.remove_if([](const std::shared_ptr<IAction>& a) {
        // Visited in queue order, action 1 has already been accepted when action 2 throws, so
        // finding 1, 2 and 3 afterwards shows that a half-done removal leaves no trace.
        if (idOf(a) == 2)
            throw std::runtime_error("predicate failed");
        return true;
    }),
                 std::runtime_error);
    std::vector<int> left;
    while (queue.canBePopped())
        left.push_back(idOf(queue.pop()));
    EXPECT_EQ(left, (std::vector<int>{1, 2, 3}));
}

TEST(ActionQueue, ClearDropsActionsWithoutRunningThem)
{
    ActionQueue queue;
    bool ran = false;
    auto a = action([&] { ran = true; });
    std::weak_ptr<IAction> weak = a;
    // Moving hands the queue the only owning pointer, so the weak one expires exactly when the
    // queue lets go.
    queue.push(std::move(a));
    queue.clear();
    EXPECT_FALSE(queue.canBePopped());
    EXPECT_TRUE(weak.expired()) << "the queue still holds the action";
    EXPECT_FALSE(ran);
}

TEST(ActionQueue, AnInterruptedPopLeavesWithNothingRemoved)
{
    ActionQueue queue;
    bool interrupted = false;
    qx::test::BoundedThread waiter([&] {
        try {
            queue.pop();
        } catch (const boost::thread_interrupted&) {
            interrupted = true;
        }
    });
    // Whether the waiter is already in pop does not matter: boost keeps the request pending until
    // the thread reaches an interruption point.
    waiter.thread().interrupt();
    ASSERT_TRUE(waiter.join());
    EXPECT_TRUE(interrupted);

    // Shows that the interrupted pop left the queue usable, with its lock free.
    queue.push(std::make_shared<CopyAction>(7));
    EXPECT_EQ(idOf(queue.pop()), 7);
}

TEST(ActionQueue, EmptyArgumentsAreRefused)
{
    ActionQueue queue;
    EXPECT_THROW(queue.push(nullptr), std::invalid_argument);
    EXPECT_THROW(queue.remove_if(ActionQueue::Predicate()), std::invalid_argument);
    EXPECT_FALSE(queue.canBePopped());
}
