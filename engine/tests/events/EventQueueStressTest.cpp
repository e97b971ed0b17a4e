/*
 * Puts one shared EventQueue under load from eight threads and then balances what went in against
 * what came out. Pushed events carry a producer and a sequence number, so order can be checked per
 * producer. An event leaves through a batch pop or through the host callback, and the two tallies
 * are added at the end. The sums hold only because the pushers are joined first, then the threads
 * changing callback and observers, then the consumer, before the rest is drained.
 */
#include "events/BasicEvent.h"
#include "events/EventQueue.h"

#include "support/BoundedThread.h"

#include <atomic>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <vector>

using namespace qx::events;

namespace {

class NumberedEvent : public BasicEvent {
  public:
    NumberedEvent(const std::string& type, int producer, int seq)
        : BasicEvent(type), producer(producer), seq(seq)
    {
    }
    const int producer;
    const int seq;
};

// Atomic because the callback runs inside push, on whichever pusher thread happens to be pushing.
struct Delivered {
    std::atomic<int> regular{0};
};

void countingCallback(const wchar_t* text, void* userData)
{
    // Progress events are left uncounted: how many of them arrive here depends on timing, so no
    // total could be expected.
    if (std::wstring(text).find(L"type=\"item\"") != std::wstring::npos)
        ++static_cast<Delivered*>(userData)->regular;
}

class CountingObserver : public IObserver<EventQueueMsg> {
  public:
    void notify(std::shared_ptr<EventQueueMsg> msg) override
    {
        if (msg->getEvent())
            ++count;
    }
    std::atomic<int> count{0};
};

} // namespace

// Several producers push while a consumer polls, a host callback comes and
// goes and observers are registered and removed: every event is either
// polled or delivered exactly once, each producer's order survives, and
// every push reaches the observers.
TEST(EventQueueStress, ProducersAPollingConsumerCallbacksAndObservers)
{
    const int producers = 4;
    const int perProducer = 3000;
    const int progressPushes = 3000;

    auto queue = std::make_shared<EventQueue>();
    auto counting = std::make_shared<CountingObserver>();
    queue->addObserver(counting);
    Delivered delivered;
    std::atomic<bool> stop{false};

    // Both containers are filled by drain without a lock. The consumer thread calls it until it is
    // joined, and only then does the test's own thread.
    std::map<int, std::vector<int>> polled; // producer -> sequence numbers, in poll order
    std::vector<int> progressPolled;
    std::atomic<bool> producersDone{false};
    // Takes one batch, as the host's poller does; answers its size.
    auto drain = [&] {
        const auto batch = queue->pop(250);
        for (const auto& e : batch) {
            auto n = std::static_pointer_cast<NumberedEvent>(e);
            if (n->getType() == "item")
                polled[n->producer].push_back(n->seq);
            else
                progressPolled.push_back(n->seq);
        }
        return batch.size();
    };
    qx::test::BoundedThread consumer([&] {
        while (!producersDone)
            drain();
    });
    qx::test::BoundedThread toggler([&] {
        while (!stop) {
            queue->setEventCallBack(countingCallback, &delivered);
            boost::this_thread::yield();
            queue->removeEventCallBack();
            boost::this_thread::yield();
        }
    });
    qx::test::BoundedThread churner([&] {
        while (!stop) {
            auto extra = std::make_shared<CountingObserver>();
            queue->addObserver(extra);
            // The callback fields are read here while the toggler changes them.
            void* data = queue->getUserData();
            // The two reads are separate calls, so the toggler may act between them; each value is
            // checked alone, not as a pair.
            EXPECT_TRUE(data == &delivered || data == nullptr);
            EventCallBackFn callback = queue->getEventCallBack();
            EXPECT_TRUE(callback == &countingCallback || callback == nullptr);
            queue->removeObserver(extra);
        }
    });

    std::vector<std::unique_ptr<qx::test::BoundedThread>> pushers;
    for (int p = 0; p < producers; ++p)
        pushers.push_back(std::make_unique<qx::test::BoundedThread>([&, p] {
            for (int i = 0; i < perProducer; ++i)
                queue->push(std::make_shared<NumberedEvent>("item", p, i));
        }));
    pushers.push_back(std::make_unique<qx::test::BoundedThread>([&] {
        for (int i = 0; i < progressPushes; ++i)
            queue->pushAndReplaceLast(std::make_shared<NumberedEvent>("progress", -1, i));
    }));

    for (auto& t : pushers)
        ASSERT_TRUE(t->join(std::chrono::seconds(90))) << "a producer did not finish";
    stop = true;
    ASSERT_TRUE(toggler.join());
    ASSERT_TRUE(churner.join());
    queue->removeEventCallBack();
    producersDone = true;
    ASSERT_TRUE(consumer.join());
    // The consumer may see producersDone while more than one batch of 250 is still held, so the
    // rest is taken here.
    while (drain() > 0) {
    }

    int polledRegular = 0;
    for (const auto& entry : polled) {
        polledRegular += static_cast<int>(entry.second.size());
        // Gaps are allowed, going backwards is not: 0, 1, 5 is right when 2 to 4 went to the
        // callback.
        for (size_t i = 1; i < entry.second.size(); ++i)
            ASSERT_LT(entry.second[i - 1], entry.second[i]) << "producer " << entry.first << " out of order";
    }
    EXPECT_EQ(polledRegular + delivered.regular, producers * perProducer);
    for (size_t i = 1; i < progressPolled.size(); ++i)
        ASSERT_LT(progressPolled[i - 1], progressPolled[i]);
    // 4 * 3000 + 3000 = 15000: an event that was later replaced had still been notified when it
    // was pushed.
    EXPECT_EQ(counting->count, producers * perProducer + progressPushes);
}
