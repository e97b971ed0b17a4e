#pragma once
// The bounded queue behind a read-ahead: a worker notes the files it will
// handle, in its order, and a few threads of this object prepare the next
// of them (read, decipher, encipher: the subclass's prepare) while the
// worker handles one; the worker takes each file's result at its turn.
//
// Promises:
// - add (the worker, in its order) notes a file; its ticket is its place in
//   that order. The threads start with the first note.
// - take(ticket) answers the note and what prepare made of it (nothing for
//   a file no thread started: the worker does that work itself). It waits
//   for a preparation under way. Everything noted before the ticket is let
//   go (a file the worker left out is never prepared after it passed).
// - At most `mostFiles` files noted and not yet taken are prepared; the
//   bytes prepare reserves are bounded: the file taken next may reach
//   `firstRoom` in all, the others `othersRoom`, so it is never starved by
//   the files behind it. A file's bytes count until it is let go.
// - stop() ends the threads; a preparation under way is finished first, a
//   reservation that waits is refused. What was prepared is still handed
//   over. A subclass calls it in its destructor, before its own members go.
// Threads: one internal mutex, never held while prepare runs (reserve takes
// it for its wait).

#include <boost/thread/condition_variable.hpp>
#include <boost/thread/mutex.hpp>
#include <boost/thread/thread.hpp>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <utility>

namespace qx {
namespace dao {

template <typename Note, typename Result>
class ReadAheadQueue {
  public:
    struct Taken {
        Note note;                      // default for an unknown ticket
        std::unique_ptr<Result> result; // null where nothing was prepared
    };

    ReadAheadQueue(std::size_t mostFiles, std::uint64_t firstRoom, std::uint64_t othersRoom)
        : m_mostFiles(mostFiles), m_firstRoom(firstRoom), m_othersRoom(othersRoom)
    {
    }
    virtual ~ReadAheadQueue() = default;
    ReadAheadQueue(const ReadAheadQueue&) = delete;
    ReadAheadQueue& operator=(const ReadAheadQueue&) = delete;

    std::size_t add(Note note)
    {
        boost::lock_guard<boost::mutex> lock(m_mutex);
        Entry entry;
        entry.note = std::move(note);
        m_entries.push_back(std::move(entry));
        if (!m_started && !m_stopped)
            startThreads();
        m_changed.notify_all();
        return m_first + m_entries.size() - 1;
    }

    // Whether read-aheads of this kind run (default: yes). For tests, which
    // compare with the one-at-a-time road.
    static void setEnabled(bool on) { switchOf().store(on); }
    static bool enabled() { return switchOf().load(); }
    // How many results take handed over, in this process. For tests, which
    // make sure the road they compare had files in flight.
    static std::uint64_t handedOver() { return handedOverOf().load(); }

    Taken take(std::size_t ticket)
    {
        Taken taken;
        boost::unique_lock<boost::mutex> lock(m_mutex);
        if (ticket < m_first || ticket >= m_first + m_entries.size())
            return taken;
        while (m_first < ticket) {
            while (m_entries.front().state == State::kPreparing)
                m_changed.wait(lock);
            popFront();
        }
        Entry& entry = m_entries.front();
        while (entry.state == State::kPreparing)
            m_changed.wait(lock);
        taken.note = entry.note;
        // One no thread started is the worker's to do; none will now.
        if (entry.state == State::kPrepared)
            taken.result = std::move(entry.result);
        if (taken.result)
            handedOverOf().fetch_add(1);
        popFront();
        return taken;
    }

    void stop()
    {
        {
            boost::lock_guard<boost::mutex> lock(m_mutex);
            m_stopped = true;
            m_changed.notify_all();
        }
        m_threads.join_all();
    }

  protected:
    // Prepares the file of `ticket` on a reading thread, no lock held; an
    // exception leaves nothing prepared.
    virtual std::unique_ptr<Result> prepare(const Note& note, std::size_t ticket) = 0;

    // From prepare: counts `bytes` for the file of `ticket` once they fit,
    // waiting for room; false on a stop (nothing counted).
    bool reserve(std::size_t ticket, std::uint64_t bytes)
    {
        boost::unique_lock<boost::mutex> lock(m_mutex);
        const auto fits = [&] {
            return m_heldBytes + bytes <= (ticket == m_first ? m_firstRoom : m_othersRoom);
        };
        while (!m_stopped && !fits())
            m_changed.wait(lock);
        if (m_stopped)
            return false;
        m_heldBytes += bytes;
        m_entries[ticket - m_first].heldBytes += bytes;
        return true;
    }

    // From prepare: what reserve counted for `ticket` is no longer held.
    void release(std::size_t ticket)
    {
        boost::lock_guard<boost::mutex> lock(m_mutex);
        Entry& entry = m_entries[ticket - m_first];
        m_heldBytes -= entry.heldBytes;
        entry.heldBytes = 0;
        m_changed.notify_all();
    }

  private:
    enum class State { kNoted, kPreparing, kPrepared };
    struct Entry {
        Note note;
        State state = State::kNoted;
        std::uint64_t heldBytes = 0;
        std::unique_ptr<Result> result;
    };

    static std::atomic<bool>& switchOf()
    {
        static std::atomic<bool> on{true};
        return on;
    }
    static std::atomic<std::uint64_t>& handedOverOf()
    {
        static std::atomic<std::uint64_t> count{0};
        return count;
    }

    void startThreads()
    {
        m_started = true;
        // The worker handles one file; the others prepare, one file each.
        const unsigned int processors = std::max(2u, boost::thread::hardware_concurrency());
        const unsigned int readers = std::min(3u, processors - 1);
        try {
            for (unsigned int i = 0; i < readers; ++i)
                m_threads.create_thread([this] { work(); });
        } catch (const std::exception&) {
            // Fewer threads, or none: the worker does what is not prepared.
        }
    }

    void popFront()
    {
        m_heldBytes -= m_entries.front().heldBytes;
        m_entries.pop_front();
        ++m_first;
        // Room, and a first file that may take more of it.
        m_changed.notify_all();
    }

    void work()
    {
        try {
            boost::unique_lock<boost::mutex> lock(m_mutex);
            for (;;) {
                // The next file not started, among the first m_mostFiles not taken.
                while (!m_stopped &&
                       (m_next < m_first || m_next >= m_first + std::min(m_entries.size(), m_mostFiles))) {
                    if (m_next < m_first)
                        m_next = m_first;
                    else
                        m_changed.wait(lock);
                }
                if (m_stopped)
                    return;
                const std::size_t ticket = m_next++;
                Entry* entry = &m_entries[ticket - m_first];
                if (entry->state != State::kNoted)
                    continue;
                entry->state = State::kPreparing;
                const Note note = entry->note;
                lock.unlock();
                std::unique_ptr<Result> result;
                try {
                    result = prepare(note, ticket);
                } catch (...) {
                    result.reset();
                }
                lock.lock();
                // Still in place: take waits while it is being prepared.
                entry = &m_entries[ticket - m_first];
                entry->result = std::move(result);
                entry->state = State::kPrepared;
                m_changed.notify_all();
            }
        } catch (...) {
            // Nothing leaves a thread; what it did not prepare the worker does.
        }
    }

    const std::size_t m_mostFiles;
    const std::uint64_t m_firstRoom;
    const std::uint64_t m_othersRoom;
    boost::mutex m_mutex;
    boost::condition_variable m_changed;
    std::deque<Entry> m_entries; // by ticket, from m_first on
    std::size_t m_first = 0;     // the ticket of m_entries.front()
    std::size_t m_next = 0;      // the first ticket not yet started
    std::uint64_t m_heldBytes = 0;
    bool m_stopped = false;
    bool m_started = false;
    boost::thread_group m_threads;
};

} // namespace dao
} // namespace qx
