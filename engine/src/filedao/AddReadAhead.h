#pragma once
// The sources of a vault add read ahead: while the add's worker stores one
// file, a few threads of this object read the files queued after it, digest
// their plain bytes (MD5) and encipher them into memory. Only that work
// moves: each file still gets its row, its numbered content, its checks and
// its events on the add's worker, in the walk's order (the enciphered form
// depends on the key and the content only, never on the number or the
// path, so it may be made before the number is known). Nothing read ahead
// reaches the device before its turn, so a stop leaves nothing behind.
//
// Promises:
// - add (the add's worker, in the walk's order) notes a source file (its
//   path for its operator and its real path); its ticket is its place in
//   that order.
// - take(ticket) answers what was made for it: a Prepared whose stored
//   bytes are the source's content enciphered whole, with the status read
//   before the content (the first look of the source-changed check; the
//   second is the caller's, at its turn), the source's attributes read after
//   that look and the status the open file told; or a Prepared that holds
//   the error met (a source that changed size while it was read is
//   qx::dao::SourceChangedException, as the conveyor's); or nothing (not
//   read ahead, or any other failure, which the turn meets again itself as
//   the one-at-a-time add does). It waits for a read under way. Everything
//   noted before the ticket is let go.
// - At most kMostFiles files noted and not yet taken are read, and at most
//   kMostBytes of stored bytes held, the one taken last and still being
//   written included; a stored form above kLargestHeld is not made ahead.
//   The plain bytes are wiped as soon as they are enciphered. The stored
//   forms are held in blocks of one store of this object (qx::dao::HeldBytes)
//   and each thread keeps its enciphering buffer from file to file: buffers
//   made on these threads and freed on the add's worker scattered the
//   threads' heaps with free pieces that stayed resident.
// - stop() (or the end of the object) ends the threads; a file being read
//   is read to its end first.
// Threads: add, take and stop from one thread (the add's worker); the
// queue's mutex (dao/ReadAheadQueue) is never held while a source is read or
// enciphered.

#include "dao/FilteredOutputStream.h"
#include "dao/HeldBytes.h"
#include "dao/ReadAheadQueue.h"
#include "drivers/FileAttributes.h"

#include <boost/filesystem/path.hpp>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>

#include <sys/stat.h>

namespace qx {
namespace dao {
class ICypher;
}
namespace drivers {
class IFileDriver;
}
namespace filedao {

class IFileOperator;

struct AddNote {
    boost::filesystem::path logical; // the source's path for its operator
    boost::filesystem::path real;    // its file
};

// A source read ahead: its content's stored form, or the error met.
struct AddPrepared {
    boost::filesystem::path source; // the real path noted
    std::exception_ptr failure;
    struct stat before {};          // status before the content was read
    struct stat opened {};          // status of the open file
    qx::drivers::FileAttributes attributes;
    qx::dao::HeldBytes stored;      // the enciphered form, whole
    std::string md5;                // of the plain content
    std::uint64_t plainSize = 0;
};

class AddReadAhead : private qx::dao::ReadAheadQueue<AddNote, AddPrepared> {
  public:
    static constexpr std::size_t kMostFiles = 6;
    static constexpr std::uint64_t kMostBytes = 64ull << 20;
    static constexpr std::uint64_t kLargestHeld = 8ull << 20;

    using Prepared = AddPrepared;

    // Reads through `source` (a file operator whose driver is the computer's
    // disk driver); enciphers with `cypher`.
    AddReadAhead(std::shared_ptr<IFileOperator> source, std::shared_ptr<qx::drivers::IFileDriver> reader,
                 std::shared_ptr<qx::dao::ICypher> cypher);
    ~AddReadAhead() override;

    // `logical`: the source's path for its operator; `real`: its file.
    std::size_t add(const boost::filesystem::path& logical, const boost::filesystem::path& real);
    std::unique_ptr<Prepared> take(std::size_t ticket);
    using ReadAheadQueue::stop;

    // Switched off in tests, which compare with the one-at-a-time road.
    using ReadAheadQueue::enabled;
    using ReadAheadQueue::setEnabled;
    using ReadAheadQueue::handedOver;

  private:
    // Reads and enciphers; the thread keeps its enciphering buffer.
    std::unique_ptr<Prepared> prepare(const AddNote& note, std::size_t ticket) override;

    const std::shared_ptr<IFileOperator> m_source;
    const std::shared_ptr<qx::drivers::IFileDriver> m_reader;
    const std::shared_ptr<qx::dao::ICypher> m_cypher;
    // Shared with the stored forms handed over, which may outlive this object.
    const std::shared_ptr<qx::dao::HeldBytes::Store> m_blocks;
};

} // namespace filedao
} // namespace qx
