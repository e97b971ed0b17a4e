#include "dao/Conveyor.h"

#include "dao/ConveyorCheckException.h"
#include "dao/DigestAside.h"
#include "dao/EvpDigest.h"
#include "dao/IInputStream.h"
#include "dao/IOperator.h"
#include "dao/IOutputStream.h"
#include "dao/SourceChangedException.h"
#include "dbg/Log.h"
#include "drivers/DriverCapabilities.h"
#include "drivers/IFileDriver.h"
#include "platform/ErrorCodes.h"
#include "platform/FileSystem.h"
#include "tools/FileException.h"
#include "tools/Strings.h"
#include "tools/SystemTools.h"
#include "tools/TimeTools.h"

#include <boost/filesystem/operations.hpp>
#include <boost/lexical_cast.hpp>
#include <boost/optional.hpp>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace qx {
namespace dao {

using qx::drivers::DriverCapabilities;
using qx::drivers::IDriver;

namespace {

// A hook that tests set while copies may run: set and taken under its own
// lock (a copy of the function runs outside it). `set` says whether a hook
// is set now, readable without the lock.
template <class Hook> class HookSlot {
  public:
    Hook get() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_hook;
    }
    void put(Hook hook)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        set.store(static_cast<bool>(hook), std::memory_order_release);
        m_hook = std::move(hook);
    }
    std::atomic<bool> set{false};

  private:
    mutable std::mutex m_mutex;
    Hook m_hook;
};

HookSlot<Conveyor::Pause>& pauseHook()
{
    static HookSlot<Conveyor::Pause> hook;
    return hook;
}

void pauseFor(int milliseconds)
{
    if (milliseconds <= 0)
        return;
    const Conveyor::Pause pause = pauseHook().get();
    if (pause)
        pause(static_cast<unsigned int>(milliseconds));
    else
        qx::tools::sleep(static_cast<unsigned int>(milliseconds));
}

std::shared_ptr<IDriver> driverOf(const std::shared_ptr<IOperator>& op)
{
    std::shared_ptr<IDriver> driver = op ? op->getDriver() : nullptr;
    if (!driver)
        throw std::invalid_argument("Unsupported combination of drivers");
    return driver;
}

bool combinable(const DriverCapabilities& s, const DriverCapabilities& d)
{
    return (s.isStreamingSupported() && d.isStreamingSupported()) ||
           (s.isDirectCopySupported() && d.isDirectCopySupported()) ||
           (s.isStreamingSupported() && d.isStreamUserSupported()) ||
           (s.isStreamUserSupported() && d.isStreamingSupported());
}

// A destination that did not end as a verified copy must not stay: with the
// source's modification time it would pass for an up-to-date copy.
void removeDestination(const std::shared_ptr<IDriver>& driver, const boost::filesystem::path& destination)
{
    if (const auto files = std::dynamic_pointer_cast<qx::drivers::IFileDriver>(driver)) {
        try {
            files->removeFile(destination);
        } catch (...) {
        }
    }
}

// Pauses, then digests; a digest that cannot be made leaves `digest` as it
// was. Anything but a standard exception (the thread's interruption) ends the
// verification after removing the destination.
template <class Step>
void guardedDigest(const std::shared_ptr<IDriver>& destinationDriver, const boost::filesystem::path& destination,
                   Step step)
{
    try {
        try {
            pauseFor(Conveyor::ostrikMSSleep_);
            step();
        } catch (const std::exception&) {
        }
    } catch (...) {
        removeDestination(destinationDriver, destination);
        throw;
    }
}

// The source had another length than it announced when the copy began: it
// changed while it was copied, and what was written is neither the old nor
// the new content.
SourceChangedException sizeChanged(const boost::filesystem::path& source, const boost::filesystem::path& destination)
{
    return SourceChangedException("The source changed size while it was copied", qx::tools::widen(source.string()),
                                  qx::tools::widen(destination.string()));
}

HookSlot<Conveyor::ReadHook>& readHook()
{
    static HookSlot<Conveyor::ReadHook> hook;
    return hook;
}

// Asked on every block: a load, no lock, while no hook is set.
void afterRead(const boost::filesystem::path& source, std::uint64_t copied)
{
    if (!readHook().set.load(std::memory_order_acquire))
        return;
    if (const Conveyor::ReadHook hook = readHook().get())
        hook(source, copied);
}

// Fills the block unless the stream ends first: what was read, or the
// stream's end (-1 or 0) when nothing was.
int readWhole(IInputStream& in, char* block, int size)
{
    int got = 0;
    while (got < size) {
        const int n = in.read(block + got, size - got);
        if (n <= 0)
            break;
        got += n;
    }
    return got > 0 ? got : -1;
}

// What says that a file's content is still the one that was read: the same
// object, size, and modification and change times to the nanosecond.
struct SourceState {
    dev_t device;
    ino_t inode;
    off_t size;
    struct timespec modified;
    struct timespec changed;
    bool operator==(const SourceState& o) const
    {
        return device == o.device && inode == o.inode && size == o.size && modified.tv_sec == o.modified.tv_sec &&
               modified.tv_nsec == o.modified.tv_nsec && changed.tv_sec == o.changed.tv_sec &&
               changed.tv_nsec == o.changed.tv_nsec;
    }
};

// Whether the status could be read (a regular file).
bool readSourceState(const boost::filesystem::path& file, SourceState& state)
{
    struct stat st;
    if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    state = SourceState{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
    return true;
}

} // namespace

int getOstrikMSSleep()
{
    const std::string text =
        qx::tools::narrow(qx::tools::SystemTools::resolveEnvVar(L"OSTRIK_FILEVERIFICATION_TIMING"));
    long long value = 0;
    try {
        value = boost::lexical_cast<long long>(text);
    } catch (const boost::bad_lexical_cast&) {
        return 0;
    }
    return static_cast<int>(std::min<long long>(std::max<long long>(value, 0), Conveyor::kMaxPauseMilliseconds));
}

int Conveyor::ostrikMSSleep_ = getOstrikMSSleep();

void Conveyor::pauseBeforeVerification()
{
    pauseFor(ostrikMSSleep_);
}

void Conveyor::setReadHook(ReadHook hook)
{
    readHook().put(std::move(hook));
}

void Conveyor::blockCopied(const path& source, std::uint64_t copied)
{
    afterRead(source, copied);
}

bool Conveyor::changedWhileCopied(const std::exception& e)
{
    if (dynamic_cast<const SourceChangedException*>(&e))
        return true;
    const auto* check = dynamic_cast<const ConveyorCheckException*>(&e);
    return check && check->sourceChanged();
}

void Conveyor::setPause(Pause pause)
{
    pauseHook().put(std::move(pause));
}

Conveyor::Conveyor(std::shared_ptr<IOperator> source, std::shared_ptr<IOperator> destination, bool verify)
    : m_source(std::move(source))
    , m_destination(std::move(destination))
    , m_verify(verify)
{
    if (!combinable(*driverOf(m_source)->getCapabilities(), *driverOf(m_destination)->getCapabilities()))
        throw std::invalid_argument("Unsupported combination of drivers");
}

Conveyor::~Conveyor() = default;

std::shared_ptr<IOperator> Conveyor::getSourceDriver() const
{
    return m_source;
}

std::shared_ptr<IOperator> Conveyor::getDestinationDriver() const
{
    return m_destination;
}

void Conveyor::convey(const path& source, const path& destination) const
{
    conveyInto(source, destination, destination, false);
}

bool Conveyor::conveyToRename(const path& source, const path& written, const path& named, bool takeStatus) const
{
    return conveyInto(source, written, named, takeStatus);
}

bool Conveyor::conveyInto(const path& source, const path& destination, const path& readBackAt, bool takeStatus) const
{
    qx::dbg::Log log("convey");
    const std::shared_ptr<IDriver> sourceDriver = m_source->getDriver();
    const std::shared_ptr<IDriver> destinationDriver = m_destination->getDriver();
    const std::shared_ptr<DriverCapabilities> s = sourceDriver->getCapabilities();
    const std::shared_ptr<DriverCapabilities> d = destinationDriver->getCapabilities();

    if (s->isStreamingSupported() && d->isStreamingSupported()) {
        std::string expected;
        bool began = false;
        bool statusKept = false;
        std::uint64_t copied = 0;
        try {
            // A plain source is digested as it is read for the copy instead
            // of being read a second time; what was read is its content only
            // if the file is the same before and after.
            SourceState before{};
            const bool checkSource = m_verify && s->isDirectCopySupported() && readSourceState(source, before);
            const std::shared_ptr<IInputStream> in = sourceDriver->newInputStream(source);
            const unsigned long announced = in->getSize();
            const std::shared_ptr<IOutputStream> out =
                destinationDriver->newOutputStream(destination, announced, m_verify);
            // The status the source's stream read as it opened: the copy's
            // times and mode without another status read of the source.
            if (takeStatus)
                if (const struct stat* status = in->openedStatus())
                    statusKept = out->keepSourceStatus(*status);
            // A source that does not digest what its stream delivers (an
            // enciphered store digests its stored bytes) is checked against
            // the bytes that passed, so plain is compared with plain.
            const bool digestPassed = m_verify && d->isDirectCopySupported() && (checkSource || !s->isDirectCopySupported());
            boost::optional<EvpDigest> passed;
            if (digestPassed)
                passed = EvpDigest::sha256();
            // A large source is digested on another core while the copy
            // writes. It is read straight into the digest's own buffers,
            // aligned and whole, so that the destination can take them past
            // the page cache (the disk's stream goes direct for such files).
            const bool large = announced >= qx::platform::FileSystem::kDirectFrom;
            DigestAside aside([&passed](const char* data, std::size_t size) { passed->update(data, size); },
                              digestPassed ? announced : 0, DigestAside::kFrom,
                              large ? qx::platform::FileSystem::kDirectBlock : DigestAside::kBlock);
            // Its blocks are written on a thread of their own too, while the
            // next one is read.
            const bool writtenAside =
                large && passed && aside.writeAside([&out](const char* data, std::size_t size) {
                    out->write(data, static_cast<int>(size));
                });
            // One block per copying thread for its whole life: a fresh one per
            // file was zeroed, faulted in and freed for every small file.
            static thread_local std::unique_ptr<char[]> buffer(new char[kBlockSize]);
            for (;;) {
                char* const block = large ? aside.next() : buffer.get();
                const int n = large ? readWhole(*in, block, static_cast<int>(aside.blockSize()))
                                    : in->read(block, kBlockSize);
                if (n <= 0)
                    break;
                began = true;
                copied += static_cast<std::uint64_t>(n);
                if (copied > announced)
                    throw sizeChanged(source, destination);
                // The digest only reads the block: it runs while the block
                // is written.
                if (passed && large)
                    aside.digest(static_cast<std::size_t>(n));
                else if (passed)
                    aside.add(block, static_cast<std::size_t>(n));
                if (!writtenAside)
                    out->write(block, n);
                afterRead(source, copied);
            }
            if (!began) {
                // An empty source still makes (or empties) the destination.
                began = true;
                out->write(buffer.get(), 0);
            }
            if (copied != announced)
                throw sizeChanged(source, destination);
            // Every block written (and digested) before the file's status
            // and times are looked at.
            if (writtenAside)
                aside.finish();
            boost::system::error_code ec;
            std::time_t modified = 0;
            // A stream that gives its file the source's times itself (on its
            // descriptor) needs no status read nor time set by path here.
            const bool timesSet = out->keepsSourceTimes();
            if (checkSource) {
                SourceState after{};
                if (!readSourceState(source, after) || !(after == before) ||
                    static_cast<std::uint64_t>(after.size) != copied) {
                    log << "the source changed while it was copied";
                    throw ConveyorCheckException("stream failed: the source changed while it was copied", true);
                }
                modified = after.modified.tv_sec;
            } else if (!timesSet) {
                modified = boost::filesystem::last_write_time(source, ec);
            }
            if (!ec && !timesSet)
                boost::filesystem::last_write_time(destination, modified, ec);
            if (m_verify) {
                aside.finish();
                if (passed)
                    expected = passed->finish();
                else
                    expected = d->isDirectCopySupported() ? sourceDriver->getSHA256(source, true)
                                                          : out->getLastStreamSHA256();
            }
        } catch (...) {
            if (began)
                removeDestination(destinationDriver, destination);
            throw;
        }
        if (m_verify && m_readBacks) {
            m_readBacks(ReadBack{destinationDriver, readBackAt, expected, copied});
            return statusKept;
        }
        if (m_verify) {
            std::string actual = "-1";
            guardedDigest(destinationDriver, destination,
                          [&] { actual = destinationDriver->getSHA256(destination, true); });
            if (actual != expected) {
                log << "digests differ"; // no path: names stay out of the trace
                removeDestination(destinationDriver, destination);
                throw ConveyorCheckException("stream failed: sha256 differs");
            }
        }
        return statusKept;
    }
    if (s->isDirectCopySupported() && d->isDirectCopySupported()) {
        destinationDriver->directCopy(source, destination);
        if (m_verify) {
            std::string a = "-1";
            std::string b = "-2";
            guardedDigest(destinationDriver, destination, [&] {
                a = sourceDriver->getSHA256(source, true);
                b = destinationDriver->getSHA256(destination, true);
            });
            if (a != b) {
                removeDestination(destinationDriver, destination);
                throw ConveyorCheckException("directcopy failed: sha256 differs");
            }
        }
        return false;
    }
    if (s->isStreamingSupported() && d->isStreamUserSupported()) {
        destinationDriver->readFromInputStream(destination, sourceDriver->newInputStream(source));
        return false;
    }
    if (s->isStreamUserSupported() && d->isStreamingSupported()) {
        sourceDriver->writeToOutputStream(source, destinationDriver->newOutputStream(destination, 0, m_verify));
        return false;
    }
    throw std::logic_error("Unsupported combination of drivers");
}

} // namespace dao
} // namespace qx
