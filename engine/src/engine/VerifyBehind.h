#pragma once
// The read-back of a run's verified copies, made behind the copies instead
// of after each one: copying does not wait for the device.
//
// A new file's copy is handed over (defer) with its read-backs (the
// destination, its driver, the digest expected). Copies gather in batches of
// kBatchItems files or kBatchBytes bytes; a full batch goes to a second
// thread, which waits the verification pause once, flushes the batch's file
// system once (syncfs; a batch of one read-back flushes only its file) and
// reads every destination back from the device (the driver's uncached
// digest: its pages are dropped first) while the worker
// copies the next batch. Before a batch is handed over, the one in flight is
// awaited, so at most two batches are unverified at a time, and at most
// kHeldEvents events are held back (memory stays flat in the number of
// files).
//
// An item's outcome (resolve: whether every read-back agreed) runs on the
// worker, in the order the items were handed over, once its batch is back.
// Events keep the order in which they were made: while an item waits for its
// outcome, every later event of the run (push) is held back, and released
// after that item's outcome has made its own; so each item's events stay
// consecutive and in merge order, and an item's final event comes only after
// its read-back.
//
// drain waits until nothing is unverified: the run calls it before each
// commit of the catalogue, before its end event, before an action that
// changes a copy already in the mirror, and before an error ends the run, so
// a stop, a full disk or a vanished device leaves every copy of the run
// either verified or given its outcome (a failed read-back removes the copy).
// Items whose outcome never ran (the run dropped unfinished) lose their copy
// when this object goes.
//
// Must be owned by a shared pointer (drainAction holds one).
// Threads: everything but the read-back runs on the run's worker.

#include "actions/IAction.h"
#include "dao/Conveyor.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <vector>

namespace qx {
namespace events {
class EventQueue;
class IEvent;
} // namespace events
namespace engine {

class VerifyBehind : public std::enable_shared_from_this<VerifyBehind> {
  public:
    typedef std::shared_ptr<qx::events::IEvent> EventPtr;
    // Told, on the worker, whether every read-back of the item agreed.
    typedef std::function<void(bool verified)> Resolve;

    static const std::size_t kBatchItems = 512;
    static const std::uint64_t kBatchBytes = std::uint64_t(64) << 20;
    // Events held back beyond this many make the run wait for its
    // read-backs, so that a few copies among many other items hold nothing
    // back for long.
    static const std::size_t kHeldEvents = 4096;

    explicit VerifyBehind(std::shared_ptr<qx::events::EventQueue> eventQueue);
    ~VerifyBehind();
    VerifyBehind(const VerifyBehind&) = delete;
    VerifyBehind& operator=(const VerifyBehind&) = delete;

    // An event of the run: to the queue at once while nothing is held back
    // (appended, or replacing the last one of its type), else kept in order.
    void push(const EventPtr& event, bool replaceLast);

    // A copy whose read-backs are still to be made; its outcome comes later.
    void defer(std::vector<qx::dao::ReadBack> readBacks, Resolve resolve);

    // Reads back and resolves everything handed over. Never throws.
    void drain();

    // Whether some item still waits for its outcome.
    bool pending() const { return !m_batch.empty() || !m_inFlight.empty(); }

    // An action that drains (queued before a commit and before a run's end).
    std::shared_ptr<qx::actions::IAction> drainAction();

    // While a driver transaction of the run is open (a catalogue committed
    // in batches), every event leaving here is kept until the commit: an
    // item's record exists only once committed. settleCommit releases them
    // in order, each passed through `failed` first when the commit failed
    // (which turns a success into an error).
    void holdUntilCommit();
    void settleCommit(bool committed, const std::function<EventPtr(const EventPtr&)>& failed);

  private:
    struct Item {
        std::vector<qx::dao::ReadBack> readBacks;
        Resolve resolve;
        bool verified = false;
    };
    typedef std::shared_ptr<Item> ItemPtr;
    // An event held back, or the place of an item's outcome among them.
    struct Held {
        EventPtr event;
        bool replaceLast;
        ItemPtr item;
    };

    void launch();
    void settle();
    void release();
    void send(const EventPtr& event, bool replaceLast);
    static void readBack(const std::vector<ItemPtr>& items);

    std::shared_ptr<qx::events::EventQueue> m_queue;
    std::deque<Held> m_held;
    std::vector<ItemPtr> m_batch;
    std::uint64_t m_batchBytes = 0;
    std::vector<ItemPtr> m_inFlight;
    std::future<void> m_reading;
    bool m_resolving = false;
    bool m_holdingForCommit = false;
    std::deque<Held> m_uncommitted;
};

} // namespace engine
} // namespace qx
