#pragma once
// The stored contents of a restore read ahead: while the restore's worker
// writes one file, a few threads of this object open, decipher and check
// (the enciphered stream's length and its row's digest) the contents of the
// files queued after it, into memory. Only the reading moves: each file is
// still written, put in place and reported by its own action, in the order
// the restore queued them, so the events are the one-at-a-time restore's and
// nothing is put in place before its check passed (a content is handed over
// only once read whole, and a failed read hands over its error instead,
// which the action meets where it would have met it reading).
//
// Promises:
// - add (on the thread that queues the restore's actions, in their order)
//   notes a file and its stored path; its ticket is its place in that order.
// - take(ticket) (the action, on the restore's worker) answers what was read
//   for it: the whole content with the status its stream told, or the error
//   the opening or the reading threw, or the stream as opened, unread (a
//   content too large to be held, which the action reads itself), or nothing
//   (not read ahead: the action opens it itself). It waits for a read under
//   way. Everything noted before the ticket is let go (an action removed by
//   a stop is never taken).
// - What is in flight is bounded: at most kMostFiles files noted and not yet
//   taken are opened, and at most kMostBytes of contents held; a content
//   above kLargestHeld is opened only. Held contents are wiped when let go
//   (they are plain). They are held in blocks of one store of this object
//   (qx::dao::HeldBytes): contents of every size, let go on another thread
//   than the one that read them, left each reading thread's heap scattered
//   with free pieces that stayed resident, about as much again as was held.
//   The content handed over is then the action's (one more file, being
//   written).
// - The threads end, and what they hold goes, when the object goes (with the
//   last action of its restore) or on stop(); a file they are reading is
//   read to its end first. Without threads (none could be made) nothing is
//   read ahead.
// Threads: add, take and stop from any thread; one internal mutex, never
// held while a content is opened or read.

#include "dao/HeldBytes.h"
#include "dao/ReadAheadQueue.h"

#include <boost/filesystem/path.hpp>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include <sys/stat.h>

namespace qx {
namespace drivers {
class IDriver;
}
namespace dao {
class IInputStream;
}
namespace restore {

// What a read ahead left: the content held, or the stream opened for a
// content too large to hold, or the error.
struct ContentRead {
    qx::dao::HeldBytes bytes;
    struct stat status {};
    bool hasStatus = false;
    std::shared_ptr<qx::dao::IInputStream> stream;
    std::exception_ptr failure;
};

class ContentReadAhead : private qx::dao::ReadAheadQueue<boost::filesystem::path, ContentRead> {
  public:
    static constexpr std::size_t kMostFiles = 32;
    static constexpr std::uint64_t kMostBytes = 64ull << 20;
    static constexpr std::uint64_t kLargestHeld = 8ull << 20;

    // What take answers.
    struct Taken {
        // The stored path noted with the ticket (empty for an unknown one).
        boost::filesystem::path stored;
        // Set when the content was read ahead: its bytes, or the stream
        // opened for it (a content too large to hold), or its error.
        bool ready = false;
        std::shared_ptr<qx::dao::IInputStream> stream;
        std::exception_ptr failure;
    };

    explicit ContentReadAhead(std::shared_ptr<qx::drivers::IDriver> driver);
    ~ContentReadAhead() override;

    std::size_t add(const boost::filesystem::path& stored);
    Taken take(std::size_t ticket);
    using ReadAheadQueue::stop;

    // Switched off in tests, which compare with the one-at-a-time road.
    using ReadAheadQueue::enabled;
    using ReadAheadQueue::setEnabled;
    // Called (beforeContent) by a reading-stream restore of a file, with
    // its target, before its content is taken from here or opened, read
    // ahead or not. For tests, which stop a restore at a known file; an
    // empty function removes it.
    static void setContentHook(std::function<void(const std::string& target)> hook);
    static void beforeContent(const std::string& target);
    using ReadAheadQueue::handedOver;

  private:
    // Opens and reads the content.
    std::unique_ptr<ContentRead> prepare(const boost::filesystem::path& stored, std::size_t ticket) override;

    const std::shared_ptr<qx::drivers::IDriver> m_driver;
    // Shared with the contents handed over, which may outlive this object.
    const std::shared_ptr<qx::dao::HeldBytes::Store> m_blocks;
};

} // namespace restore
} // namespace qx
