// Verified copies between real disk stores, plain and enciphered.
#include "dao/Conveyor.h"
#include "dao/ConveyorCheckException.h"
#include "dao/CypheredStreamFactory.h"
#include "diskfiledao/DiskFileDriver.h"
#include "filedao/EncyptionDecorator.h"
#include "filedao/FileOperator.h"
#include "platform/Env.h"
#include "platform/FileSystem.h"
#include "platform/linux/LinuxFileSystem.h"
#include "support/Sandbox.h"
#include "support/TestDrivers.h"
#include "tools/FileException.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using qx::dao::Conveyor;
using qx::dao::ConveyorCheckException;
using qx::diskfiledao::DiskFileDriver;
using qx::filedao::EncyptionDecorator;
using qx::filedao::FileOperator;
using namespace qxtest;

namespace {

// Repeatable bytes from a linear congruential sequence: equal seeds give equal content, and a
// shorter result is a prefix of a longer one. The unsigned arithmetic wraps by definition. Bits 16
// to 23 of the state become the byte, so seed 1 gives the state 1103527590 and the first byte
// 0xC6.
std::string content(size_t n, unsigned seed = 1)
{
    std::string s(n, '\0');
    unsigned x = seed;
    for (char& c : s)
        c = static_cast<char>((x = x * 1103515245 + 12345) >> 16);
    return s;
}

// In whole seconds. The structure starts zeroed, so a file that cannot be examined gives 0 and
// fails a comparison with a real time.
time_t mtimeOf(const std::string& path)
{
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mtime;
}

void setMtime(const std::string& path, time_t t)
{
    // The first entry is the access time, which UTIME_OMIT leaves as it is; the second is the
    // modification time.
    const struct timespec times[2] = {{0, UTIME_OMIT}, {t, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

// Builds new drivers on each call, so two stores share no state such as a stop. The key is fixed,
// which lets one enciphered store read what another wrote.
std::shared_ptr<qx::drivers::IFileDriver> diskStore(bool enciphered)
{
    auto disk = std::make_shared<DiskFileDriver>();
    if (!enciphered)
        return disk;
    return std::make_shared<EncyptionDecorator>(disk, aesCypher("0123456789abcdef"), true);
}

// Sets the verification pause and its stand-in for one test.
class PauseSeam {
public:
    // The pause length and its function are static in Conveyor and so shared by all conveyors. The
    // old length is saved in the initializer, before the body overwrites it.
    PauseSeam(int milliseconds, Conveyor::Pause pause)
        : m_old(Conveyor::ostrikMSSleep_)
    {
        Conveyor::ostrikMSSleep_ = milliseconds;
        Conveyor::setPause(std::move(pause));
    }
    // Runs on early returns and exceptions too, so a failing test does not pass its pause on to
    // the next. The function is reset to none rather than to an earlier one, so seams must not be
    // nested.
    ~PauseSeam()
    {
        Conveyor::ostrikMSSleep_ = m_old;
        Conveyor::setPause(nullptr);
    }

private:
    int m_old;
};

} // namespace

TEST(Conveyor, PlainAndEncipheredCopiesRoundTripWithTheirModificationTimes)
{
    // Sizes around the cipher's 16-byte block and the 131072-byte copy block: empty, one below,
    // exact, and several blocks with a short tail.
    const size_t sizes[] = {0, 1, 15, 16, 100, 131072, 131072 * 3 + 5, (1 << 20) + 3};
    for (const bool enciphered : {false, true}) {
        TempDir t;
        auto host = std::make_shared<FileOperator>(diskStore(false));
        auto backup = std::make_shared<FileOperator>(diskStore(enciphered));
        auto restored = std::make_shared<FileOperator>(diskStore(false));
        // The last argument asks for verification. Backups are verified here and restores are not,
        // so both ways of running are covered.
        auto backupCopy = std::make_shared<Conveyor>(host, backup, true);
        auto restoreCopy = std::make_shared<Conveyor>(backup, restored, false);
        for (size_t size : sizes) {
            SCOPED_TRACE(std::string(enciphered ? "enciphered " : "plain ") + std::to_string(size));
            const std::string name = std::to_string(size);
            // The seed depends on the size, so no two files of a round share their bytes. The
            // modification time set below differs per size as well, so a time taken from another
            // file or from the clock would show.
            const std::string data = content(size, static_cast<unsigned>(size) + 1);
            writeFile(t / ("src-" + name), data);
            setMtime(t / ("src-" + name), 1400000000 + static_cast<time_t>(size));

            backup->createFile(backupCopy, t / ("src-" + name), t / ("backup/" + name));
            const std::string stored = readFile(t / ("backup/" + name));
            if (enciphered) {
                // The stored file is 17 to 32 bytes longer than the plain one: 0 and 15 give 32,
                // 16 gives 48, and 100 gives (6 + 2) * 16 = 128.
                EXPECT_EQ((size / 16 + 2) * 16, stored.size());
                // Looks for the first 32 plain bytes in the stored ones. Up to a size of 32 there
                // is too little content for a meaningful search, so both sides are npos and the
                // check passes by itself.
                EXPECT_EQ(std::string::npos, size > 32 ? stored.find(data.substr(0, 32)) : std::string::npos);
            } else {
                EXPECT_EQ(data, stored);
            }
            EXPECT_EQ(1400000000 + static_cast<time_t>(size), mtimeOf(t / ("backup/" + name)));
            // An enciphered store reports the plain size, not the length on disk: 100 for a file
            // of 128 bytes.
            EXPECT_EQ(size, backup->getFileAttributes(t / ("backup/" + name)).size);

            restored->createFile(restoreCopy, t / ("backup/" + name), t / ("restored/" + name));
            EXPECT_EQ(data, readFile(t / ("restored/" + name)));
            EXPECT_EQ(1400000000 + static_cast<time_t>(size), mtimeOf(t / ("restored/" + name)));
        }
    }
}

TEST(Conveyor, ADestinationChangedBeforeItIsVerifiedIsCaughtAndRemoved)
{
    struct Case {
        const char* name;
        bool enciphered;
        bool directOnly; // both drivers copy directly, neither streams
        bool alter;      // the destination changes during the pause
        bool noDigest;   // the destination's digest cannot be made
        const char* failure;
    };
    // A null failure means that the copy must pass. A digest that cannot be made counts as one
    // that differs, so a copy that could not be checked is not accepted.
    const Case cases[] = {
        {"stream, untouched", false, false, false, false, nullptr},
        {"stream, altered", false, false, true, false, "stream failed: sha256 differs"},
        {"stream, no digest", false, false, false, true, "stream failed: sha256 differs"},
        {"enciphered, untouched", true, false, false, false, nullptr},
        {"enciphered, altered", true, false, true, false, "stream failed: sha256 differs"},
        {"direct, untouched", false, true, false, false, nullptr},
        {"direct, altered", false, true, true, false, "directcopy failed: sha256 differs"},
        {"direct, no digest", false, true, false, true, "directcopy failed: sha256 differs"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir t;
        const std::string data = content(300000);
        writeFile(t / "src", data);
        std::shared_ptr<qx::drivers::IFileDriver> source = diskStore(false);
        std::shared_ptr<qx::drivers::IFileDriver> destination = diskStore(c.enciphered);
        // With direct copying as the sole capability on both sides, the conveyor cannot stream.
        // The failure text then starts with "directcopy" instead of "stream".
        if (c.directOnly) {
            source = std::make_shared<CapabilitiesDriver>(source, true, false, false, false);
            destination = std::make_shared<CapabilitiesDriver>(destination, true, false, false, false);
        }
        // The hook wraps the finished store, enciphered or not, so the missing digest is simulated
        // at the level the conveyor talks to.
        auto hooked = std::make_shared<HookedDriver>(destination);
        hooked->failDigest = c.noDigest;
        Conveyor conveyor(std::make_shared<FileOperator>(source), std::make_shared<FileOperator>(hooked), true);

        std::vector<unsigned int> pauses;
        // Called in place of a real wait, after the content is written and before it is verified.
        // That is the moment at which a change of the destination has to be noticed.
        PauseSeam seam(1500, [&](unsigned int ms) {
            pauses.push_back(ms);
            if (c.alter) {
                // Same length, one byte different: only the digest can tell.
                std::string changed = readFile(t / "dst");
                // Flips the lowest bit of the middle byte. In the enciphered case this is a stored
                // byte, not a plain one.
                changed[changed.size() / 2] ^= 1;
                writeFile(t / "dst", changed);
            }
        });
        // Stays empty when the copy passes. Just the check's own exception is caught; another type
        // would escape and fail the test.
        std::string failure;
        try {
            conveyor.convey(t / "src", t / "dst");
        } catch (const ConveyorCheckException& e) {
            failure = e.what();
        }
        // One pause with the configured length, in the passing cases as well as the failing ones.
        EXPECT_EQ(std::vector<unsigned int>({1500}), pauses);
        EXPECT_EQ(c.failure ? c.failure : "", failure);
        // Here convey is called directly, without createFile around it, so the conveyor itself
        // must remove a destination that failed its check.
        EXPECT_EQ(c.failure == nullptr, exists(t / "dst"));
    }
}

TEST(Conveyor, NoPauseWhenNoneIsSet)
{
    TempDir t;
    writeFile(t / "src", "abc");
    int pauses = 0;
    PauseSeam seam(0, [&](unsigned int) { ++pauses; });
    auto disk = std::make_shared<FileOperator>(std::make_shared<DiskFileDriver>());
    Conveyor(disk, disk, true).convey(t / "src", t / "dst");
    EXPECT_EQ(0, pauses);
    EXPECT_EQ("abc", readFile(t / "dst"));
}

TEST(Conveyor, PauseFromTheEnvironmentIsBounded)
{
    struct Case {
        const char* value; // nullptr: not set
        int pause;
    };
    // Text that is not entirely a number counts as no pause, so "12abc" gives 0 and not 12.
    // Negative values give 0, and values above 60000 are cut to 60000. The last one does not fit
    // in 32 bits and must still end at the bound instead of wrapping round.
    const Case cases[] = {
        {nullptr, 0}, {"", 0},         {"abc", 0},         {"-5", 0},         {"12abc", 0},
        {"0", 0},     {"1500", 1500},  {"60000", 60000},   {"60001", 60000}, {"99999999999", 60000},
    };
    const char* name = "OSTRIK_FILEVERIFICATION_TIMING";
    const char* old = std::getenv(name);
    // Copied into a string because the pointer from getenv may no longer be valid after the setenv
    // calls below.
    const std::string saved = old ? old : "";
    for (const Case& c : cases) {
        if (c.value)
            ::setenv(name, c.value, 1);
        else
            ::unsetenv(name);
        EXPECT_EQ(c.pause, qx::dao::getOstrikMSSleep()) << (c.value ? c.value : "(unset)");
    }
    // Unset and empty are put back as different states, since the environment is shared by the
    // whole process.
    if (old)
        ::setenv(name, saved.c_str(), 1);
    else
        ::unsetenv(name);
}

TEST(Conveyor, StopMidCopyEndsWithCodeFourAndLeavesNothingBehind)
{
    for (const bool update : {false, true}) {
        for (const bool enciphered : {false, true}) {
            SCOPED_TRACE(std::string(update ? "update " : "create ") + (enciphered ? "enciphered" : "plain"));
            TempDir t;
            writeFile(t / "src", content(1 << 20)); // eight blocks
            if (update)
                writeFile(t / "dst", "the old copy");
            // Kept under its own name so that the state at the bottom can be examined later,
            // beneath the enciphering and the hook.
            auto disk = std::make_shared<DiskFileDriver>();
            std::shared_ptr<qx::drivers::IFileDriver> store = disk;
            if (enciphered)
                store = std::make_shared<EncyptionDecorator>(disk, aesCypher("0123456789abcdef"), true);
            auto hooked = std::make_shared<HookedDriver>(store);
            // The stop comes from another thread, as a user's stop does, after
            // some of the content is written.
            hooked->afterWrite = [&](int n) {
                if (n == 3)
                    std::thread([&] { hooked->stop(); }).join();
            };
            auto destination = std::make_shared<FileOperator>(hooked);
            auto conveyor = std::make_shared<Conveyor>(std::make_shared<FileOperator>(diskStore(false)), destination,
                                                       true);
            const std::string result = outcome([&] {
                if (update)
                    destination->updateFile(nullptr, nullptr, conveyor, t / "src", t / "dst");
                else
                    destination->createFile(conveyor, t / "src", t / "dst");
            });
            // The outcome is written as code, bar, message. The stop has to arrive as this code
            // and not as a failed check.
            EXPECT_EQ("4|operation stopped", result);
            // The stop was given to the outermost driver and must have been passed down to the
            // disk.
            EXPECT_TRUE(disk->isInterrupted());
            // No temporary file may remain beside the source. For an update the old copy is still
            // there and unchanged although writing had begun, so new content must not go into the
            // old file before it is complete.
            EXPECT_EQ(update ? "dst,src" : "src", listing(t.path()));
            if (update) {
                EXPECT_EQ("the old copy", readFile(t / "dst"));
            }
        }
    }
}

TEST(Conveyor, ChoosesItsWayFromTheDriversCapabilities)
{
    TempDir t;
    writeFile(t / "src", "content");
    auto disk = std::make_shared<DiskFileDriver>();
    // Wraps the same disk but offers just one capability, the use of a stream that the other side
    // provides. Its counters show which side did the work.
    auto streamUser = std::make_shared<CapabilitiesDriver>(disk, false, false, true, false);
    auto op = [](std::shared_ptr<qx::drivers::IFileDriver> d) { return std::make_shared<FileOperator>(d); };

    Conveyor(op(disk), op(streamUser), true).convey(t / "src", t / "to-user");
    // As the destination it reads from the source's stream, hence one read call. As the source,
    // further down, it writes into the destination's stream and counts one write call.
    EXPECT_EQ(1, streamUser->readCalls);
    EXPECT_EQ("content", readFile(t / "to-user"));
    Conveyor(op(streamUser), op(disk), true).convey(t / "src", t / "from-user");
    EXPECT_EQ(1, streamUser->writeCalls);
    EXPECT_EQ("content", readFile(t / "from-user"));

    // An empty source makes an empty destination, also over an old one.
    writeFile(t / "empty", "");
    writeFile(t / "old", "old");
    // With no bytes to write, the old content could easily survive. The destination must still be
    // emptied.
    Conveyor(op(disk), op(disk), true).convey(t / "empty", t / "old");
    EXPECT_TRUE(exists(t / "old"));
    EXPECT_EQ("", readFile(t / "old"));

    auto transactionsOnly = std::make_shared<CapabilitiesDriver>(disk, false, false, false, true);
    struct Case {
        std::shared_ptr<qx::drivers::IFileDriver> source, destination;
    };
    // Pairs with no common way: a side that offers transactions alone, two sides that both wait
    // for a stream from the other, and a direct copier facing a stream user.
    const Case refused[] = {
        {transactionsOnly, disk},
        {disk, transactionsOnly},
        {streamUser, streamUser},
        {std::make_shared<CapabilitiesDriver>(disk, true, false, false, false), streamUser},
    };
    for (const Case& c : refused) {
        try {
            // The constructor itself refuses the pair, before a path is known, so no file is
            // touched.
            Conveyor(op(c.source), op(c.destination), false);
            ADD_FAILURE();
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ("Unsupported combination of drivers", e.what());
        }
    }
}

TEST(Conveyor, AFailedSourceLeavesNoPartialDestination)
{
    TempDir t;
    ::mkfifo((t / "fifo").c_str(), 0644);
    auto disk = std::make_shared<FileOperator>(std::make_shared<DiskFileDriver>());
    auto conveyor = std::make_shared<Conveyor>(disk, disk, true);
    // Opening a fifo for reading waits until somebody writes to it. The source must therefore be
    // recognised as irregular and refused, or the test would hang here.
    EXPECT_EQ("5|Failed to read from source: not a regular file",
              outcome([&] { disk->createFile(conveyor, t / "fifo", t / "out/copy"); }));
    // A missing source has the same leading text but another code, so callers can tell it from an
    // unreadable one.
    EXPECT_EQ("2|Failed to read from source",
              outcome([&] { disk->createFile(conveyor, t / "missing", t / "out/copy"); }));
    // Checked after both failures: neither a destination nor a temporary file was left.
    EXPECT_EQ("", listing(t / "out"));
}

TEST(Conveyor, ASourceThatChangesSizeWhileItIsCopiedFailsAndLeavesNoDestination)
{
    struct Case {
        const char* name;
        size_t size;     // when the copy begins
        size_t changeTo; // the size it takes before the given read
        int beforeRead;
    };
    // With blocks of 131072 bytes, 300000 bytes take three reads with data. A cut to 200000 before
    // the second leaves 68928 bytes for it, and the emptied file leaves none. The changes before
    // the first read show that the size is fixed before reading starts. The unchanged row is the
    // control.
    const Case cases[] = {
        {"unchanged", 100, 100, 1},
        {"shrinks before the first read", 100, 90, 1},
        {"grows before the first read", 100, 110, 1},
        {"shrinks after the first block", 300000, 200000, 2},
        {"grows after the first block", 300000, 400000, 2},
        {"empties", 300000, 0, 2},
    };
    for (const bool enciphered : {false, true}) {
        for (const bool update : {false, true}) {
            for (const Case& c : cases) {
                SCOPED_TRACE(std::string(enciphered ? "enciphered " : "plain ") +
                             (update ? "update, " : "create, ") + c.name);
                TempDir t;
                // Made at the larger of the two sizes, so both states of the source are prefixes
                // of the same bytes and differ in length alone.
                const std::string data = content(std::max(c.size, c.changeTo));
                writeFile(t / "src", data.substr(0, c.size));
                if (update)
                    writeFile(t / "dst", "the old copy");
                auto source = std::make_shared<HookedDriver>(diskStore(false));
                // Runs ahead of the n-th read and rewrites the source once, at the read the case
                // names.
                source->beforeRead = [&](int n) {
                    if (n == c.beforeRead && c.changeTo != c.size)
                        writeFile(t / "src", data.substr(0, c.changeTo));
                };
                auto destination = std::make_shared<FileOperator>(diskStore(enciphered));
                auto conveyor =
                    std::make_shared<Conveyor>(std::make_shared<FileOperator>(source), destination, true);
                const std::string result = outcome([&] {
                    if (update)
                        destination->updateFile(nullptr, nullptr, conveyor, t / "src", t / "dst");
                    else
                        destination->createFile(conveyor, t / "src", t / "dst");
                });
                // The control case is read back through the destination's own store into a plain
                // file, which also proves the enciphered copy.
                if (c.size == c.changeTo) {
                    EXPECT_EQ("ok", result);
                    auto reader = std::make_shared<FileOperator>(diskStore(false));
                    reader->createFile(std::make_shared<Conveyor>(destination, reader, true), t / "dst",
                                       t / "back");
                    EXPECT_EQ(data.substr(0, c.size), readFile(t / "back"));
                    continue;
                }
                // The change of size is reported with its own code and message, not as a digest
                // that differs, although verification is on.
                EXPECT_EQ("5|The source changed size while it was copied", result);
                // Nothing that could pass for a copy of either content.
                EXPECT_EQ(update ? "dst,src" : "src", listing(t.path()));
                if (update) {
                    EXPECT_EQ("the old copy", readFile(t / "dst"));
                }
            }
        }
    }
}

// The source is digested as it is read, not read again: one rewritten with
// other bytes of the same length during its copy, even with its
// modification time put back, is never taken for a good copy.
TEST(Conveyor, ASourceRewrittenWhileItIsCopiedIsNotReportedGood)
{
    for (const bool enciphered : {false, true}) {
        for (const bool putTimeBack : {false, true}) {
            SCOPED_TRACE(std::string(enciphered ? "enciphered" : "plain") + (putTimeBack ? ", time put back" : ""));
            TempDir t;
            const std::string data = content(300000);
            writeFile(t / "src", data);
            // Taken before the copy, so the hook can put back the very time the source had when
            // reading began.
            const std::time_t modified = mtimeOf(t / "src");
            auto source = std::make_shared<HookedDriver>(diskStore(false));
            // By the second read the first block has been taken over, so the digest made while
            // copying covers the old bytes and agrees with the destination.
            source->beforeRead = [&](int n) {
                if (n != 2)
                    return;
                std::string other = data;
                other[10] ^= 1; // already copied: only the status can tell
                writeFile(t / "src", other);
                // Putting the modification time back does not put back the inode's change time,
                // which the system moves on by itself. Comparing size and modification time alone
                // would miss this rewrite.
                if (putTimeBack)
                    boost::filesystem::last_write_time(t / "src", modified);
            };
            auto destination = std::make_shared<FileOperator>(diskStore(enciphered));
            auto conveyor = std::make_shared<Conveyor>(std::make_shared<FileOperator>(source), destination, true);
            std::string failure;
            try {
                destination->createFile(conveyor, t / "src", t / "dst");
            } catch (const ConveyorCheckException& e) {
                failure = e.what();
            }
            // The message blames the source. The destination matches what was read, so the digests
            // by themselves would have passed.
            EXPECT_EQ("stream failed: the source changed while it was copied", failure);
            EXPECT_EQ("src", listing(t.path()));

            // Copied again, unchanged, it passes.
            source->beforeRead = nullptr;
            // Uses the same conveyor again: a failed copy must leave nothing in it that spoils the
            // next one.
            destination->createFile(conveyor, t / "src", t / "dst");
            auto reader = std::make_shared<FileOperator>(diskStore(false));
            reader->createFile(std::make_shared<Conveyor>(destination, reader, true), t / "dst", t / "back");
            // Compared with the source as it is now, with its changed byte, and not with the
            // content it had at first.
            EXPECT_EQ(readFile(t / "src"), readFile(t / "back"));
        }
    }
}

TEST(Conveyor, ADamagedEncipheredFileFailsToReadAndIsNotRestored)
{
    TempDir t;
    const std::string data = content(100);
    writeFile(t / "src", data);
    auto host = std::make_shared<FileOperator>(diskStore(false));
    auto backup = std::make_shared<FileOperator>(diskStore(true));
    backup->createFile(std::make_shared<Conveyor>(host, backup, true), t / "src", t / "stored");
    const std::string stored = readFile(t / "stored");
    // (100 / 16 + 2) * 16 = 128. The offsets in the cases below depend on this length.
    ASSERT_EQ(128u, stored.size());

    struct Case {
        const char* name;
        std::string bytes;
        bool readable;
    };
    // The damaged files are 112, 32, 144 and 224 bytes long, each a multiple of 16. The length
    // alone therefore does not betray them as incomplete blocks; it has to be held against the
    // size in the header.
    const Case cases[] = {
        {"intact", stored, true},
        {"cut at a chunk boundary", stored.substr(0, 112), false},
        {"cut after the padding", stored.substr(0, 32), false},
        {"a whole chunk appended", stored + stored.substr(112), false},
        {"the content twice", stored + stored.substr(32), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(t / "damaged", c.bytes);
        EXPECT_EQ(100u, backup->getFileAttributes(t / "damaged").size); // the header still says 100
        // The damage must be found while reading, so the result is the same with verification
        // switched off.
        for (const bool verify : {false, true}) {
            auto restored = std::make_shared<FileOperator>(diskStore(false));
            const std::string result = outcome([&] {
                restored->createFile(std::make_shared<Conveyor>(backup, restored, verify), t / "damaged",
                                     t / "restored");
            });
            if (c.readable) {
                EXPECT_EQ("ok", result);
                EXPECT_EQ(data, readFile(t / "restored"));
            } else {
                // Files of fewer than 128 bytes are called shorter and the others longer. The
                // exception is reported under "other" because it carries no numeric code.
                EXPECT_EQ("other|CypheredStreamFactory: stored content is " +
                              std::string(c.bytes.size() < stored.size() ? "shorter" : "longer") +
                              " than its header says",
                          result);
                // A restore that fails at the end of the stream has already passed on bytes, and
                // these must not stay under the final name.
                EXPECT_FALSE(exists(t / "restored"));
            }
            ::unlink((t / "restored").c_str());
        }
    }
}

TEST(Conveyor, AVerifiedCopyOutOfAnEncipheredStoreComparesPlainWithPlain)
{
    // Zero is included because an empty content is still enciphered into stored bytes. A digest
    // over those would not match the empty restored file.
    for (const size_t size : {size_t(0), size_t(100), size_t(300000)}) {
        for (const bool alter : {false, true}) {
            SCOPED_TRACE(std::to_string(size) + (alter ? " altered" : " untouched"));
            TempDir t;
            const std::string data = content(size, 7);
            writeFile(t / "src", data);
            auto host = std::make_shared<FileOperator>(diskStore(false));
            auto backup = std::make_shared<FileOperator>(diskStore(true));
            backup->createFile(std::make_shared<Conveyor>(host, backup, true), t / "src", t / "stored");

            auto restored = std::make_shared<FileOperator>(diskStore(false));
            // The copy is verified before it is named (with no name yet, or
            // under its temporary name).
            PauseSeam seam(1, [&](unsigned int) {
                std::stringstream all(listing(t.path()));
                // Picks temporary files by their first ten characters, ".restored.". In the
                // untouched rounds the alter condition ends the loop before it takes a name.
                for (std::string name; alter && std::getline(all, name, ',');)
                    if (name.compare(0, 10, ".restored.") == 0)
                        writeFile(t / name, data + "x");
                // Covers the other way of writing, in which the file has no name in the folder
                // during verification. Between them the two loops reach the copy on either kind of
                // file system.
                for (const std::string& unnamed : unnamedFilesIn(t.path()))
                    if (alter)
                        writeFile(unnamed, data + "x");
            });
            const std::string result = outcome([&] {
                restored->createFile(std::make_shared<Conveyor>(backup, restored, true), t / "stored",
                                     t / "restored");
            });
            if (alter) {
                // The added "x" also changes the length, which lets the empty content be altered
                // too; it has no byte to flip.
                EXPECT_EQ("other|stream failed: sha256 differs", result);
                EXPECT_FALSE(exists(t / "restored"));
            } else {
                // Passing proves that plain bytes are compared with plain bytes. A digest of the
                // stored bytes would reject this good copy.
                EXPECT_EQ("ok", result);
                EXPECT_EQ(data, readFile(t / "restored"));
            }
        }
    }
}

// A large content's digests (the source's as it is copied, the read-back's
// as it is read) run on other threads where a processor is free: the same
// checks hold whether they do or not. Out of an enciphered store the plain
// bytes that passed are digested.
TEST(Conveyor, ALargeVerifiedCopyChecksTheSameWhetherItsDigestsRunAsideOrNot)
{
    using Pipelining = qx::dao::CypheredStreamFactory::Pipelining;
    // The setting is static and outlives the test, so a destructor puts the usual choice back even
    // when the test ends early.
    struct Restore {
        ~Restore() { qx::dao::CypheredStreamFactory::setPipelining(Pipelining::kWhenAProcessorIsFree); }
    } restore;
    // Forces each way in turn. The default depends on how busy the machine is and would leave open
    // which one was tested.
    for (const Pipelining pipelining : {Pipelining::kAlways, Pipelining::kNever}) {
        qx::dao::CypheredStreamFactory::setPipelining(pipelining);
        for (const bool fromEnciphered : {false, true}) {
            for (const bool alter : {false, true}) {
                SCOPED_TRACE(std::string(pipelining == Pipelining::kAlways ? "aside" : "at once") +
                             (fromEnciphered ? ", from an enciphered store" : ", plain") +
                             (alter ? ", altered" : ""));
                TempDir t;
                // 3145733 bytes, which is 24 full blocks of 131072 and a tail of 5.
                const std::string data = content((3 << 20) + 5, 3);
                writeFile(t / "src", data);
                auto source = std::make_shared<FileOperator>(diskStore(false));
                if (fromEnciphered) {
                    auto stored = std::make_shared<FileOperator>(diskStore(true));
                    stored->createFile(std::make_shared<Conveyor>(source, stored, true), t / "src", t / "stored");
                    // From here on the copy reads through the enciphering store, while the file
                    // called "stored" takes the place of "src".
                    source = stored;
                }
                auto destination = std::make_shared<FileOperator>(diskStore(false));
                PauseSeam seam(1, [&](unsigned int) {
                    // Same length, one byte different: only the digest can tell.
                    for (const std::string& unnamed : unnamedFilesIn(t.path())) {
                        if (!alter)
                            continue;
                        std::string changed = readFile(unnamed);
                        // Index 3145726, two bytes before the tail begins. The read-back must get
                        // this far to notice the change.
                        changed[changed.size() - 7] ^= 1;
                        writeFile(unnamed, changed);
                    }
                });
                const std::string result = outcome([&] {
                    destination->createFile(std::make_shared<Conveyor>(source, destination, true),
                                            t / (fromEnciphered ? "stored" : "src"), t / "dst");
                });
                EXPECT_EQ(alter ? "other|stream failed: sha256 differs" : "ok", result);
                EXPECT_EQ(!alter, exists(t / "dst"));
                if (!alter)
                    EXPECT_EQ(data, readFile(t / "dst"));
            }
        }
    }
}

namespace {

// The platform's file system, which counts the descriptors it turned direct
// (past the page cache), those open for writing apart from the others, and
// may refuse to (with the errno given).
class CountingDirect : public qx::platform::LinuxFileSystem {
  public:
    // 0 lets the request through; another value is returned as the error without asking the real
    // file system.
    int refusal = 0;
    // Atomic because descriptors may be switched on a thread other than the test's.
    std::atomic<int> writes{0}, reads{0};

    int setDirect(int fd, bool direct) override
    {
        // Just turning direct mode on can be refused. Turning it off still reaches the real file
        // system and is not counted.
        if (direct && refusal != 0)
            return refusal;
        const int error = LinuxFileSystem::setDirect(fd, direct);
        // Counts after success alone, so a file system that cannot do it leaves both counters at
        // 0. The access mode is masked out and compared because O_RDONLY is zero and cannot be
        // tested as a bit.
        if (error == 0 && direct)
            ++((::fcntl(fd, F_GETFL) & O_ACCMODE) == O_RDONLY ? reads : writes);
        return error;
    }
};

// Whether files in the folder can be opened past the page cache at all.
bool takesDirect(const std::string& folder)
{
    const std::string probe = folder + "/probe";
    // Some file systems refuse O_DIRECT when a file is opened, so the answer depends on where the
    // temporary folder lies.
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_DIRECT, 0600);
    // The removal below runs in both cases, since an open that creates a file and then refuses the
    // flag can leave the file behind.
    if (fd >= 0)
        ::close(fd);
    ::unlink(probe.c_str());
    return fd >= 0;
}

// Same length, one byte different, written through the cache or straight
// to the device: only the read-back's digest can tell.
void flipByte(const std::string& file, off_t at, bool direct)
{
    if (!direct) {
        std::string changed = readFile(file);
        changed[static_cast<std::size_t>(at)] ^= 1;
        writeFile(file, changed);
        return;
    }
    // Direct transfers need the buffer, the file offset and the length aligned. A single byte can
    // therefore be changed only by reading and writing back its whole page.
    const std::size_t align = qx::platform::FileSystem::kDirectAlignment;
    void* page = nullptr;
    // A fatal assertion returns from this function alone, which is why the function returns void;
    // the calling test goes on.
    ASSERT_EQ(0, ::posix_memalign(&page, align, align));
    // Rounds down to the start of the page. With an alignment of 4096, position 10000 gives base
    // 8192 and byte 1808 within the page.
    const off_t base = at / static_cast<off_t>(align) * static_cast<off_t>(align);
    const int fd = ::open(file.c_str(), O_RDWR | O_DIRECT);
    ASSERT_LE(0, fd);
    // Expects a complete page, so this way suits just files whose last page is full. A short tail
    // would return fewer bytes and fail here.
    ASSERT_EQ(static_cast<ssize_t>(align), ::pread(fd, page, align, base));
    static_cast<char*>(page)[at - base] ^= 1;
    EXPECT_EQ(static_cast<ssize_t>(align), ::pwrite(fd, page, align, base));
    ::close(fd);
    std::free(page);
}

} // namespace

// A large file is copied and read back past the page cache, where the file
// system allows, and through it where it refuses: the same checks hold on
// both roads, for a size that ends on a page and one that does not, whether
// the digests run aside or not, and a copy altered before its read-back is
// caught and removed.
TEST(Conveyor, ALargeFileIsCopiedAndReadBackPastThePageCacheWithTheSameChecks)
{
    using Pipelining = qx::dao::CypheredStreamFactory::Pipelining;
    // Needed again in this test because each case sets its own way of digesting.
    struct Restore {
        ~Restore() { qx::dao::CypheredStreamFactory::setPipelining(Pipelining::kWhenAProcessorIsFree); }
    } restore;
    enum Alter { kUntouched, kThroughTheCache, kOnTheDevice };
    struct Case {
        const char* name;
        std::size_t size;
        bool refused;      // the file system refuses direct transfers
        Pipelining pipelining;
        Alter alter;
    };
    const std::size_t from = qx::platform::FileSystem::kDirectFrom;
    // The sizes start at the limit for the direct road and end on a page, 5 bytes past one, or
    // 4097 bytes past the limit. The alteration on the device is paired with the size that has no
    // tail, because flipByte needs a full last page for it.
    const Case cases[] = {
        {"whole pages", from + (1 << 20), false, Pipelining::kAlways, kUntouched},
        {"a tail off the pages", from + 5, false, Pipelining::kAlways, kUntouched},
        {"a tail, digests at once", from + 4097, false, Pipelining::kNever, kUntouched},
        {"a tail, altered through the cache", from + 5, false, Pipelining::kAlways, kThroughTheCache},
        {"whole pages, altered on the device", from, false, Pipelining::kAlways, kOnTheDevice},
        {"refused", from + 5, true, Pipelining::kAlways, kUntouched},
        {"refused, altered", from + 5, true, Pipelining::kNever, kThroughTheCache},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qx::dao::CypheredStreamFactory::setPipelining(c.pipelining);
        TempDir t;
        // Asks the temporary folder's file system first, so the expected counts also hold on a
        // machine where direct transfers are impossible.
        const bool direct = !c.refused && takesDirect(t.path());
        auto fileSystem = std::make_shared<CountingDirect>();
        fileSystem->refusal = c.refused ? EINVAL : 0;
        // Puts the counting file system in place of the platform's for this round; it is taken out
        // again when the round's scope ends.
        qx::platform::Env::Scoped<qx::platform::FileSystem> scoped(fileSystem);
        const std::string data = content(c.size, 5);
        writeFile(t / "src", data);
        auto source = std::make_shared<FileOperator>(diskStore(false));
        auto destination = std::make_shared<FileOperator>(diskStore(false));
        PauseSeam seam(1, [&](unsigned int) {
            if (c.alter == kUntouched)
                return;
            // Third byte from the end. For a size of from + 5 this is index from + 2, inside the
            // tail that does not fill a page, so the read-back must cover the tail as well.
            for (const std::string& unnamed : unnamedFilesIn(t.path()))
                flipByte(unnamed, static_cast<off_t>(c.size - 3), c.alter == kOnTheDevice);
        });
        const std::string result = outcome([&] {
            destination->createFile(std::make_shared<Conveyor>(source, destination, true), t / "src", t / "dst");
        });
        EXPECT_EQ(c.alter != kUntouched ? "other|stream failed: sha256 differs" : "ok", result);
        EXPECT_EQ(c.alter == kUntouched, exists(t / "dst"));
        if (c.alter == kUntouched) {
            // Compared inside EXPECT_TRUE so that a mismatch does not print two large binary
            // strings.
            EXPECT_TRUE(data == readFile(t / "dst"));
        }
        // One descriptor open for writing and one read-only descriptor turn direct, in the altered
        // cases too, since the read-back has to happen before the change is found. Both counts are
        // 0 on the cached road.
        EXPECT_EQ(direct ? 1 : 0, fileSystem->writes.load());
        EXPECT_EQ(direct ? 1 : 0, fileSystem->reads.load());
    }
}

// A file below the large road's size keeps the page cache's road.
TEST(Conveyor, ASmallerFileIsNeverCopiedPastThePageCache)
{
    TempDir t;
    auto fileSystem = std::make_shared<CountingDirect>();
    qx::platform::Env::Scoped<qx::platform::FileSystem> scoped(fileSystem);
    // One byte below the limit, the largest size that must stay on the cached road.
    const std::string data = content(qx::platform::FileSystem::kDirectFrom - 1, 6);
    writeFile(t / "src", data);
    auto disk = std::make_shared<FileOperator>(diskStore(false));
    disk->createFile(std::make_shared<Conveyor>(disk, disk, true), t / "src", t / "dst");
    EXPECT_TRUE(data == readFile(t / "dst"));
    // Zero is right whether or not the folder supports direct transfers, so no probe is needed
    // here.
    EXPECT_EQ(0, fileSystem->writes.load() + fileSystem->reads.load());
}

// A large source changed while it is copied on the direct road fails as on
// the cached one and leaves no destination: rewritten with one byte of a
// block already copied changed, and grown; so does a copy stopped midway.
TEST(Conveyor, ALargeSourceChangedWhileItIsCopiedPastThePageCacheFails)
{
    enum Change { kRewritten, kGrown, kStopped };
    struct Case {
        const char* name;
        Change change;
        const char* result;
    };
    // Growing also changes a byte that was already copied, yet the change of size is what gets
    // reported, with code 5. The rewritten source keeps its length and fails as a changed source.
    const Case cases[] = {
        {"rewritten", kRewritten, "other|stream failed: the source changed while it was copied"},
        {"grown", kGrown, "5|The source changed size while it was copied"},
        {"stopped", kStopped, "4|operation stopped"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir t;
        const std::string data = content(qx::platform::FileSystem::kDirectFrom + 5, 7);
        writeFile(t / "src", data);
        auto source = std::make_shared<HookedDriver>(diskStore(false));
        // Held separately because the stop is given to the destination's driver from inside the
        // source's hook.
        auto disk = std::make_shared<DiskFileDriver>();
        source->beforeRead = [&](int n) {
            // Acts before the third read, when the first block, which holds byte 10, has already
            // been copied.
            if (n != 3)
                return;
            if (c.change == kStopped) {
                disk->stop();
                return;
            }
            std::string other = data;
            other[10] ^= 1;
            if (c.change == kGrown)
                other += "more";
            writeFile(t / "src", other);
        };
        auto destination = std::make_shared<FileOperator>(disk);
        auto conveyor = std::make_shared<Conveyor>(std::make_shared<FileOperator>(source), destination, true);
        EXPECT_EQ(c.result, outcome([&] { destination->createFile(conveyor, t / "src", t / "dst"); }));
        // Neither the failures nor the stop may leave a temporary file or a partial destination
        // beside the source.
        EXPECT_EQ("src", listing(t.path()));
    }
}
