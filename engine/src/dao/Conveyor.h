#pragma once
// The verified copy of one file's content from a path of a source store to a
// path of a destination store, between two operators.
//
// The way is chosen from the two drivers' capabilities (asked anew on every
// convey), in this order:
//   1. both streaming: copy through a pair of streams in 128 KiB blocks (a
//      source of FileSystem::kDirectFrom bytes or more in whole, aligned
//      blocks of kDirectBlock read straight into the digest's buffers, which
//      the disk's stream writes past the page cache), then
//      give the destination the source's modification time (errors ignored),
//      unless the output stream keeps the source's times itself (in
//      conveyToRename, when asked, the status the input stream read as it
//      opened is handed to the output stream: IOutputStream::keepSourceStatus);
//   2. both direct copy: the destination driver's directCopy;
//   3. source streaming, destination stream user: readFromInputStream;
//   4. source stream user, destination streaming: writeToOutputStream.
// The constructor refuses any other pair: std::invalid_argument "Unsupported
// combination of drivers" (convey: std::logic_error, if capabilities change).
//
// Way 1 counts the bytes that pass against the size the source announced
// when the copy began (the size the destination was opened for): a source
// that grows or shrinks while it is copied ends the copy with
// SourceChangedException (a qx::tools::FileException) "The source changed
// size while it was copied" (code 5, the source and destination paths), like
// any failed copy. changedWhileCopied tells it, and the check below that
// found the source's status changed, from every other failure.
//
// Verification (ways 1 and 2, when verify is set): after the pause of
// ostrikMSSleep_ milliseconds, the destination is digested (SHA-256) as it
// lies on the device (the uncached read, which never opens a file for
// writing) and compared, as text, with an expected digest of the same
// bytes. Way 2 expects the source's digest. Way 1 expects, when the
// destination copies directly (it stores contents as they are), the digest
// of the bytes that passed (an enciphered source digests its stored bytes,
// never its plain content); when the destination does not copy directly (it
// stores another form, as an enciphered store does), the digest that its
// own output stream computed of what it stored. A source that copies
// directly (a plain file) is not read a second time: its status (device,
// inode, size, modification and change times to the nanosecond) is read
// before the copy and after it, and a difference fails the copy with
// ConveyorCheckException "stream failed: the source changed while it was
// copied", so a source changed during its copy is never reported good (when
// its status cannot be read, its digest is read back from the device as
// before). A digest that cannot be computed fails the check. A failure is
// ConveyorCheckException "stream failed: sha256 differs" / "directcopy
// failed: sha256 differs".
//
// Read-back later (deferReadBacks): way 1 with verify set then does
// everything above but the read-back of the destination; it hands the
// destination, its driver and the expected digest to the sink and returns.
// The caller owns the check from then on: the copy is not verified until
// that read-back agreed, and must be removed when it does not.
//
// Nothing half-made is left: when way 1 fails once it began writing (a
// stopped stream, a full disk, an unreadable source), and when a
// verification fails or is interrupted, the destination is removed through
// the destination driver (when it is a file driver) before the error goes
// on, so it is never taken for a good copy later. Errors of the drivers and
// streams pass through unchanged (a stop is FileException code 4).
//
// Threads: convey runs on the copying thread; a stop reaches it only through
// the destination driver. The pause is an interruption point of
// boost::thread (qx::tools::sleep): an interrupted worker leaves convey with
// boost::thread_interrupted.

#include <boost/filesystem/path.hpp>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>

namespace qx {
namespace drivers {
class IDriver;
}
namespace dao {

class IOperator;

// A copy whose read-back is still to be made.
struct ReadBack {
    std::shared_ptr<qx::drivers::IDriver> driver;
    boost::filesystem::path destination;
    std::string expected;
    std::uint64_t bytes;
};

class Conveyor {
public:
    typedef boost::filesystem::path path;
    // The wait before a verification, given the milliseconds (above 0).
    typedef std::function<void(unsigned int milliseconds)> Pause;

    static const int kBlockSize = 131072;
    static const int kMaxPauseMilliseconds = 60000;

    Conveyor(std::shared_ptr<IOperator> source, std::shared_ptr<IOperator> destination, bool verify);
    virtual ~Conveyor();

    // The operators (not their drivers).
    std::shared_ptr<IOperator> getSourceDriver() const;
    std::shared_ptr<IOperator> getDestinationDriver() const;
    bool isVerified() const { return m_verify; }

    virtual void convey(const path& source, const path& destination) const;
    // The same for a copy written under a temporary name that the caller
    // renames to `named` as soon as this returns (a new file is made whole
    // before it takes its name): a read-back left to the sink reads `named`.
    // With takeStatus, the status the source's stream read as it opened is
    // offered to the destination's stream (for a source whose stream opens
    // the item's own file); whether that stream took it (the copy's times
    // and permission bits), so that the caller sets none.
    virtual bool conveyToRename(const path& source, const path& written, const path& named,
                                bool takeStatus = false) const;

    // Verified copies by way 1 leave their read-back to the sink (an empty
    // function: read back at once, as by default). Set it before copies start.
    typedef std::function<void(ReadBack)> ReadBackSink;
    void deferReadBacks(ReadBackSink sink) { m_readBacks = std::move(sink); }

    // The wait before a verification (the hook set with setPause, else
    // ostrikMSSleep_ milliseconds of qx::tools::sleep); nothing when 0.
    static void pauseBeforeVerification();

    // The pause before a verification, read from the environment when the
    // library is loaded (getOstrikMSSleep).
    static int ostrikMSSleep_;

    // Replaces the wait (an empty function restores qx::tools::sleep). For
    // tests, which must not sleep; set it before copies start.
    static void setPause(Pause pause);

    // Called on the copying thread after each block of way 1 was read and
    // written (a large file's: handed to the thread that writes it), with the source and the bytes copied so far. For tests,
    // which change a source at a known point of its copy instead of racing
    // it; an empty function removes it. Process-wide.
    typedef std::function<void(const path& source, std::uint64_t copied)> ReadHook;
    static void setReadHook(ReadHook hook);
    // Calls the read hook, for a copy that writes a content read earlier
    // (read ahead on another thread): after each of its blocks is written,
    // on the thread that writes it.
    static void blockCopied(const path& source, std::uint64_t copied);

    // Whether the failure says that the source changed while it was copied
    // (its size, or its status before and after), not that the copy failed.
    static bool changedWhileCopied(const std::exception& e);

private:
    // Whether the output stream took the source's status (offered only with
    // takeStatus).
    bool conveyInto(const path& source, const path& destination, const path& readBackAt, bool takeStatus) const;

    std::shared_ptr<IOperator> m_source;
    std::shared_ptr<IOperator> m_destination;
    bool m_verify;
    ReadBackSink m_readBacks;
};

// "OSTRIK_FILEVERIFICATION_TIMING" as whole milliseconds, bounded to
// 0..60000; 0 when it is not set, empty, or not a number.
int getOstrikMSSleep();

} // namespace dao
} // namespace qx
