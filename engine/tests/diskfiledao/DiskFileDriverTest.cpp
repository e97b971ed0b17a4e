// unity-build: off
#include "dao/IInputStream.h"
#include "dao/IOutputStream.h"
#include "diskfiledao/DeviceFolders.h"
#include "diskfiledao/DiskFileDriver.h"
#include "diskfiledao/LinkFreeDriver.h"
#include "diskfiledao/OutputDiskFileStream.h"
#include "drivers/DirectoryListingException.h"
#include "drivers/DriverCapabilities.h"
#include "filedao/FileDriverDecorator.h"
#include "platform/ErrorCodes.h"
#include "support/Sandbox.h"
#include "tools/FileException.h"
#include "tools/FileSystemTools.h"
#include "tools/Strings.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using qx::diskfiledao::DiskFileDriver;
using namespace qxtest;
typedef boost::filesystem::path P;

namespace {

void setMtime(const std::string& path, time_t t)
{
    // The first entry is the access time and the second the modification time. UTIME_OMIT leaves
    // the access time as it is, so the helper changes one time alone.
    const struct timespec times[2] = {{0, UTIME_OMIT}, {t, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

std::string names(const std::list<P>& entries)
{
    std::vector<std::string> n;
    for (const P& p : entries)
        n.push_back(p.filename().string());
    // A directory is read in no defined order, so the names are sorted before they are joined; a
    // test can then compare with one fixed string.
    std::sort(n.begin(), n.end());
    std::string out;
    for (const std::string& s : n)
        out += (out.empty() ? "" : ",") + s;
    return out;
}

} // namespace

TEST(DiskFileDriver, DeclaresDirectCopyAndStreamingAndRefusesTheRest)
{
    DiskFileDriver driver;
    const auto caps = driver.getCapabilities();
    EXPECT_TRUE(caps->isDirectCopySupported());
    EXPECT_TRUE(caps->isStreamingSupported());
    EXPECT_FALSE(caps->isStreamUserSupported());
    EXPECT_FALSE(caps->isTransactionSupported());
    struct Case {
        std::function<void()> call;
        const char* message;
    };
    const Case cases[] = {
        {[&] { driver.readFromInputStream("/x", nullptr); }, "DiskFileDriver does not support readFromInputStream"},
        {[&] { driver.writeToOutputStream("/x", nullptr); }, "DiskFileDriver does not support writeToOutputStream"},
        {[&] { driver.makeTransaction(); }, "Transaction not supported, bad driver"},
    };
    for (const Case& c : cases) {
        try {
            c.call();
            // Reached when the call returns without throwing. An exception of another type is not
            // caught here and fails the test by leaving it.
            ADD_FAILURE() << c.message;
        } catch (const std::logic_error& e) {
            EXPECT_STREQ(c.message, e.what());
        }
    }
}

TEST(DiskFileDriver, AttributesOfFilesAndOfWhatIsMissing)
{
    TempDir t;
    writeFile(t / "f", "hello");
    setMtime(t / "f", 1234567890);
    DiskFileDriver plain;
    // The constructor's flag decides whether attributes include the MD5. Without it the MD5 is an
    // empty string, from getFileMD5 too, and not an error.
    DiskFileDriver withMd5(true);

    const auto a = withMd5.getFileAttributes(t / "f");
    EXPECT_EQ(1234567890, a.lastWriteTime);
    EXPECT_EQ(5u, a.size);
    EXPECT_EQ("5d41402abc4b2a76b9719d911017c592", a.md5);
    EXPECT_EQ("", plain.getFileAttributes(t / "f").md5);
    EXPECT_EQ("", plain.getFileMD5(t / "f"));
    // The status alone: the same times and size, the content not read.
    const auto status = withMd5.getFileStatus(t / "f");
    EXPECT_EQ(a.lastWriteTime, status.lastWriteTime);
    EXPECT_EQ(a.lastAccessTime, status.lastAccessTime);
    EXPECT_EQ(a.creationTime, status.creationTime);
    EXPECT_EQ(a.size, status.size);
    EXPECT_EQ("", status.md5);

    // A missing file gives zeros and an empty MD5 instead of an exception, so callers cannot tell
    // it by an error; they have to look at the values.
    const auto missing = withMd5.getFileAttributes(t / "nothing");
    EXPECT_EQ(0, missing.lastWriteTime);
    EXPECT_EQ(0, missing.lastAccessTime);
    EXPECT_EQ(0, missing.creationTime);
    EXPECT_EQ(0u, missing.size);
    EXPECT_EQ("", missing.md5);

    qx::drivers::FileAttributes given;
    given.lastWriteTime = 1000000000;
    given.lastAccessTime = 1100000000;
    // A size cannot be set as an attribute: the 99 is dropped and the answer carries 0. Of the
    // given values the two times reach the disk, and the MD5 is handed back as it came.
    given.size = 99;
    given.md5 = "m";
    const auto applied = plain.setFileAttributes(t / "f", given);
    EXPECT_EQ(1000000000, applied.lastWriteTime);
    EXPECT_EQ(1100000000, applied.lastAccessTime);
    EXPECT_EQ(0u, applied.size);
    EXPECT_EQ("m", applied.md5);
    struct stat st;
    ASSERT_EQ(0, ::stat((t / "f").c_str(), &st));
    EXPECT_EQ(1000000000, st.st_mtime);
    EXPECT_EQ(1100000000, st.st_atime);
    // Nothing is thrown on a missing file; nothing was applied.
    EXPECT_EQ(0, plain.setFileAttributes(t / "nothing", given).lastWriteTime);

    // postCopyAttributes applies the source's attributes it is given (the
    // operator reads them once per copy), without reading the source again.
    writeFile(t / "g", "x");
    qx::drivers::FileAttributes read;
    read.lastWriteTime = 1200000000;
    read.lastAccessTime = 1200000001;
    // The source named here does not exist, so times read from it could not match. The two given
    // times differ by one second, which would reveal a swap of access and modification.
    plain.postCopyAttributes(read, t / "nothing", t / "g");
    ASSERT_EQ(0, ::stat((t / "g").c_str(), &st));
    EXPECT_EQ(1200000000, st.st_mtime);
    EXPECT_EQ(1200000001, st.st_atime);
}

TEST(DiskFileDriver, QuestionsThatNeverThrow)
{
    TempDir t;
    ::mkdir((t / "empty").c_str(), 0755);
    ::mkdir((t / "full").c_str(), 0755);
    writeFile(t / "full/f", "x");
    writeFile(t / "zero", "");
    ::symlink((t / "full/f").c_str(), (t / "link").c_str());
    DiskFileDriver d;
    struct Case {
        const char* what;
        bool answer;
        bool expected;
    };
    // The answers are worked out while the table is being built, so an exception from any of these
    // calls ends the test here, before a single comparison.
    const Case cases[] = {
        {"empty folder is empty", d.isEmpty(t / "empty"), true},
        {"folder with a file", d.isEmpty(t / "full"), false},
        {"empty file", d.isEmpty(t / "zero"), true},
        {"file with content", d.isEmpty(t / "full/f"), false},
        {"missing path counts as empty", d.isEmpty(t / "nothing"), true},
        {"link and target are the same file", d.isPathEquivalent(t / "link", t / "full/f"), true},
        {"two files differ", d.isPathEquivalent(t / "zero", t / "full/f"), false},
        {"a missing path is nothing", d.isPathEquivalent(t / "nothing", t / "full/f"), false},
        {"find a file", d.find(t / "zero"), true},
        {"find nothing", d.find(t / "nothing"), false},
        {"a folder", d.isDirectory(t / "full"), true},
        {"a file", d.isDirectory(t / "zero"), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, c.answer) << c.what;
}

TEST(DiskFileDriver, ListsTargetableEntriesUntilStopped)
{
    TempDir t;
    ::mkdir((t / "d").c_str(), 0755);
    for (const char* n : {"a", "b", ".hidden", "skip-me"})
        writeFile(t / "d" + "/" + n, "x");
    ::mkdir((t / "d/sub").c_str(), 0755);
    // The rule refuses by name. Hidden files get no special treatment: ".hidden" is listed because
    // the rule takes it.
    DiskFileDriver d(false, [](const P& p) { return p.filename() != "skip-me"; });
    EXPECT_EQ(".hidden,a,b,sub", names(d.listDirectory(t / "d")));
    EXPECT_TRUE(d.isPathTargetable(t / "d/a"));
    EXPECT_FALSE(d.isPathTargetable(t / "d/skip-me"));
    try {
        d.listDirectory(t / "nothing");
        ADD_FAILURE();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ("Failed to iterate path", e.what());
    }
    EXPECT_FALSE(d.isInterrupted());
    // A stop stays in force until it is cleared. From here on a listing comes back empty and
    // without an error, so a caller has to ask isInterrupted before it takes an empty list for an
    // empty folder.
    d.stop();
    EXPECT_TRUE(d.isInterrupted());
    EXPECT_EQ("", names(d.listDirectory(t / "d")));
}

TEST(DiskFileDriver, CreatesMovesAndRemoves)
{
    TempDir t;
    DiskFileDriver d;
    d.createEmptyFile(t / "new/deeper/f"); // the missing folders first
    EXPECT_EQ("", readFile(t / "new/deeper/f"));
    EXPECT_TRUE(exists(t / "new/deeper/f"));
    writeFile(t / "old", "content");
    // On a file that exists, createEmptyFile cuts the content: "content" is gone afterwards. A
    // caller that must not lose an existing file uses createNewFile instead.
    d.createEmptyFile(t / "old");
    EXPECT_EQ("", readFile(t / "old"));

    d.createFolder(t / "a/b/c");
    d.createFolder(t / "a/b/c"); // no error the second time
    EXPECT_TRUE(d.isDirectory(t / "a/b/c"));

    EXPECT_TRUE(d.moveFile(t / "old", t / "a/moved"));
    EXPECT_TRUE(exists(t / "a/moved"));
    EXPECT_TRUE(d.moveFolder(t / "a/b", t / "b2"));
    EXPECT_TRUE(d.isDirectory(t / "b2/c"));

    struct Case {
        std::function<void()> call;
        const char* message;
    };
    // The kind of the source is checked before anything moves: each refusal leaves the tree as it
    // was, and b2 is still there to be removed further down.
    const Case refusals[] = {
        {[&] { d.moveFile(t / "b2", t / "b3"); }, "DiskFileDriver::moveFile Try to move a folder using moveFile"},
        {[&] { d.moveFile(t / "nothing", t / "x"); }, "DiskFileDriver::moveFile Invalid path"},
        {[&] { d.moveFolder(t / "a/moved", t / "x"); },
         "DiskFileDriver::moveFolder Try to move a file using moveFolder"},
    };
    for (const Case& c : refusals) {
        try {
            c.call();
            ADD_FAILURE() << c.message;
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(c.message, e.what());
        }
    }

    EXPECT_TRUE(d.removeFile(t / "a/moved"));
    // Removing what is already gone answers false and does not throw.
    EXPECT_FALSE(d.removeFile(t / "a/moved"));
    // b2 still holds the folder c, so the removal has to take the content along; a plain rmdir
    // would fail on it.
    EXPECT_TRUE(d.removeFolder(t / "b2"));
    EXPECT_FALSE(exists(t / "b2"));
}

TEST(DiskFileDriver, StreamsOpenLazilyAndAStoppedStreamRefusesWrites)
{
    TempDir t;
    DiskFileDriver d;
    // Both streams are made before their files exist. The input stream opens at its first use,
    // after the file has been written below, and the output stream leaves no file behind before
    // its first write.
    auto in = d.newInputStream(t / "nothing-yet");
    auto out = d.newOutputStream(t / "out", 0, false);
    EXPECT_FALSE(exists(t / "out"));

    writeFile(t / "nothing-yet", "abc");
    char buf[8];
    EXPECT_EQ(3u, in->getSize());
    EXPECT_EQ(3, in->read(buf, 8));
    // The end of the content is reported as -1, not as 0, after a first read that gave fewer bytes
    // than the buffer could hold.
    EXPECT_EQ(-1, in->read(buf, 8));

    EXPECT_EQ(2, out->write("xy", 2));
    EXPECT_EQ("xy", readFile(t / "out"));
    // The plain disk stream computes no digests, so both are empty even after a successful write.
    EXPECT_EQ("", out->getLastStreamSHA256());
    EXPECT_EQ("", out->getLastStreamMD5());

    // The driver's stop reaches the stream made last.
    auto second = d.newOutputStream(t / "second", 0, false);
    d.stop();
    EXPECT_EQ("4|operation stopped", outcome([&] { second->write("z", 1); }));
    EXPECT_FALSE(exists(t / "second")); // never opened
    // Making the second stream replaced this one as the driver's current stream, so the stop did
    // not reach it and its open file still takes bytes.
    EXPECT_EQ("ok", outcome([&] { out->write("z", 1); })); // not the current one

    // A stop that came between two streams holds for the next copy too,
    // whichever way it takes, until the stop is cleared.
    writeFile(t / "src", "content");
    // Made while the stop is in force: the stream inherits it and refuses its first write. Error 4
    // is EINTR, and neither a streamed nor a direct copy leaves a file.
    auto third = d.newOutputStream(t / "third", 0, false);
    EXPECT_EQ("4|operation stopped", outcome([&] { third->write("z", 1); }));
    EXPECT_EQ("4|operation stopped", outcome([&] { d.directCopy(t / "src", t / "copied"); }));
    EXPECT_FALSE(exists(t / "third"));
    EXPECT_FALSE(exists(t / "copied"));
    // Clearing the stop lets new copies through again, both by stream and by directCopy, on the
    // same driver object.
    d.clearStop();
    EXPECT_EQ("ok", outcome([&] { d.newOutputStream(t / "fourth", 0, false)->write("z", 1); }));
    EXPECT_EQ("ok", outcome([&] { d.directCopy(t / "src", t / "copied"); }));
}

// A copy's destination is created once and kept open for the stream that
// writes it; nothing stays open when no stream follows, and a path gone in
// between (a device taken away) fails the write as the open would have.
TEST(DiskFileDriver, TheFileCreatedForACopyIsWrittenThroughItsOwnDescriptor)
{
    TempDir t;
    DiskFileDriver d;
    const auto openFiles = [] {
        std::size_t n = 0;
        // Each entry of /proc/self/fd is one open descriptor. The iterator's own is among them,
        // but it is there in each count, so the differences between counts stay right.
        for (boost::filesystem::directory_iterator it("/proc/self/fd"), end; it != end; ++it)
            ++n;
        return n;
    };
    const std::size_t before = openFiles();
    d.createEmptyFile(t / "a");
    d.createEmptyFile(t / "b");
    // Creating b gives up the descriptor held for a: two files were created, but the count grows
    // by one. The driver holds one file at a time, for the stream expected next.
    EXPECT_EQ(before + 1, openFiles()); // only the last one is kept
    // Removing the file gives its kept descriptor up as well. Otherwise the deleted file would go
    // on taking space on the volume, and the count would stay one higher.
    d.removeFile(t / "b");
    EXPECT_EQ(before, openFiles());
    d.createEmptyFile(t / "c");
    // A stop means that no stream will follow, so it too closes the kept descriptor.
    d.stop();
    EXPECT_EQ(before, openFiles());
    d.clearStop();

    // Written where it was created, even if another file took its name since.
    d.createEmptyFile(t / "d");
    // A rename changes the name and not the file, so the kept descriptor now leads to d-created,
    // while the path d gets a different file on the next line.
    ASSERT_EQ(0, ::rename((t / "d").c_str(), (t / "d-created").c_str()));
    writeFile(t / "d", "another");
    {
        // The inner block ends the stream's life before the checks: the file is closed by the time
        // its content is read and the descriptors are counted.
        auto out = d.newOutputStream(t / "d", 3, false);
        EXPECT_EQ(3, out->write("new", 3));
    }
    EXPECT_EQ("new", readFile(t / "d-created"));
    EXPECT_EQ("another", readFile(t / "d"));
    EXPECT_EQ(before, openFiles());

    // A kept descriptor outlives the unlink, and a write through it would succeed into a file
    // without a name. The write must fail with 2, ENOENT, because the path is gone, and it must
    // not make the file anew. Compare the case of d, where another file has the name and the write
    // goes through.
    d.createEmptyFile(t / "e");
    ::unlink((t / "e").c_str());
    EXPECT_EQ("2|Failed to write to destination",
              outcome([&] { d.newOutputStream(t / "e", 1, false)->write("x", 1); }));
    EXPECT_FALSE(exists(t / "e"));
    EXPECT_EQ(before, openFiles());
}

// The times given before a copy are set on the stream's descriptor; without
// them the stream leaves times to the copy and the step after it.
TEST(DiskFileDriver, TimesGivenBeforeACopyAreSetOnItsDescriptor)
{
    TempDir t;
    qx::drivers::FileAttributes given;
    given.lastWriteTime = 1500000000;
    given.lastAccessTime = 1500000100;
    // One pass gives the times before the copy and the other leaves them out. Each has a driver
    // and a file of its own, so nothing carries over from one pass to the next.
    for (const bool before : {true, false}) {
        DiskFileDriver d;
        const std::string f = t / (before ? "given" : "after");
        // The order counts: the empty file is created first, so that there is a descriptor waiting
        // when preCopyAttributes names the same path, and the stream is made last.
        d.createEmptyFile(f);
        if (before)
            d.preCopyAttributes(given, t / "source", f);
        {
            auto out = d.newOutputStream(f, 3, false);
            // The stream says by itself whether it looks after the times: true after
            // preCopyAttributes, false without it.
            EXPECT_EQ(before, out->keepsSourceTimes());
            out->write("abc", 3);
        }
        struct stat st;
        ASSERT_EQ(0, ::stat(f.c_str(), &st));
        // Read after the stream has closed, since writing moves the modification time. With times
        // given beforehand it is already 1500000000; without them it is the time of the write.
        EXPECT_EQ(before, st.st_mtime == given.lastWriteTime) << f;
        // The step after the copy is run in both passes, and the end is the same: both times are
        // as given, and setting them leaves the content alone.
        d.postCopyAttributes(given, t / "source", f);
        ASSERT_EQ(0, ::stat(f.c_str(), &st));
        EXPECT_EQ(given.lastWriteTime, st.st_mtime) << f;
        EXPECT_EQ(given.lastAccessTime, st.st_atime) << f;
        EXPECT_EQ("abc", readFile(f));
    }
}

// The size is read from the file that the reads then deliver.
TEST(DiskFileDriver, AnInputStreamsSizeAndBytesAreOfOneFile)
{
    TempDir t;
    DiskFileDriver d;
    writeFile(t / "s", "old!");
    auto in = d.newInputStream(t / "s");
    // Asking for the size opens the file and so fixes which file the stream reads. The rename
    // below gives the name to another file of 15 bytes, yet the read still delivers the old four.
    EXPECT_EQ(4u, in->getSize());
    writeFile(t / "s2", "the replacement");
    ASSERT_EQ(0, ::rename((t / "s2").c_str(), (t / "s").c_str()));
    char buf[32];
    ASSERT_EQ(4, in->read(buf, sizeof buf));
    EXPECT_EQ("old!", std::string(buf, 4));
    // For a missing file the size is 0 without an exception; the error appears when the stream is
    // read.
    EXPECT_EQ(0u, d.newInputStream(t / "missing")->getSize());
}

TEST(DiskFileDriver, StreamErrorsKeepTheSystemErrorNumber)
{
    TempDir t;
    DiskFileDriver d;
    ::mkdir((t / "folder").c_str(), 0755);
    ::mkfifo((t / "fifo").c_str(), 0644);
    const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string sock = t / "sock";
    // The address was filled with zeros and the copy leaves the last byte alone, so the path stays
    // terminated. bind then makes the socket file that serves as a source below.
    sock.copy(addr.sun_path, sizeof(addr.sun_path) - 1);
    ASSERT_EQ(0, ::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)));
    char buf[8];
    struct Case {
        const char* what;
        std::function<void()> call;
        std::string expected;
    };
    // The numbers are errno values: 2 ENOENT, 5 EIO, 6 ENXIO, 28 ENOSPC. A source that opens but
    // is not a regular file gets 5 with its own wording. The FIFO has no writer, so an ordinary
    // blocking open of it would hang the test. /dev/full can be opened and then refuses the write.
    const Case cases[] = {
        {"missing source", [&] { d.newInputStream(t / "nothing")->read(buf, 8); },
         "2|Failed to read from source"},
        {"a folder as source", [&] { d.newInputStream(t / "folder")->read(buf, 8); },
         "5|Failed to read from source: not a regular file"},
        {"a FIFO as source", [&] { d.newInputStream(t / "fifo")->read(buf, 8); },
         "5|Failed to read from source: not a regular file"},
        // Opening a socket fails by itself (no such device or address).
        {"a socket as source", [&] { d.newInputStream(t / "sock")->read(buf, 8); }, "6|Failed to read from source"},
        {"a device as source", [&] { d.newInputStream("/dev/zero")->read(buf, 8); },
         "5|Failed to read from source: not a regular file"},
        {"a FIFO copied directly", [&] { d.directCopy(t / "fifo", t / "copy"); },
         "5|Failed to copy file: not a regular file"},
        {"a folder as destination", [&] { d.newOutputStream(t / "folder", 1, false)->write("x", 1); },
         "5|Failed to write to destination"},
        {"destination in a missing folder", [&] { d.newOutputStream(t / "no/f", 1, false)->write("x", 1); },
         "2|Failed to write to destination"},
        {"a full device", [&] { d.newOutputStream("/dev/full", 1, false)->write("x", 1); },
         "28|Failed to write to destination"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, outcome(c.call)) << c.what;
    ::close(s);
    // The direct copy from the FIFO was refused before its destination was made, so no empty file
    // is left behind.
    EXPECT_FALSE(exists(t / "copy"));
}

TEST(DiskFileDriver, DigestsAndDirectCopy)
{
    TempDir t;
    writeFile(t / "f", "abc");
    setMtime(t / "f", 1300000000);
    DiskFileDriver d;
    // The well-known SHA-256 of "abc". Either value of the flag must give the same digest; the
    // flag may not change the result.
    const std::string abc = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
    EXPECT_EQ(abc, d.getSHA256(t / "f", false));
    EXPECT_EQ(abc, d.getSHA256(t / "f", true));
    EXPECT_EQ("2|Failed to open file", outcome([&] { d.getSHA256(t / "nothing", true); }));
    EXPECT_FALSE(exists(t / "nothing")); // never created by reading

    writeFile(t / "dest", "old");
    // The folders into and new do not exist yet, so directCopy makes the way to its destination.
    // The next call replaces an existing file, whose "old" must be gone.
    d.directCopy(t / "f", t / "into/new/dest");
    d.directCopy(t / "f", t / "dest");
    EXPECT_EQ("abc", readFile(t / "into/new/dest"));
    EXPECT_EQ("abc", readFile(t / "dest"));
    struct stat st;
    ASSERT_EQ(0, ::stat((t / "dest").c_str(), &st));
    // A direct copy brings the source's modification time along without a call to
    // postCopyAttributes.
    EXPECT_EQ(1300000000, st.st_mtime);
}

TEST(DiskFileDriver, DrivesAreTheProcessWideDriveList)
{
    // Whatever this machine has mounted: the driver answers the shared list,
    // in its order, one absolute path per drive.
    using qx::tools::FileSystemTools;
    DiskFileDriver d;
    const std::list<FileSystemTools::LogicalDrive> drives = d.getLogicalDrives();
    const std::vector<FileSystemTools::LogicalDrive> shared = FileSystemTools::getDriveNodes();
    // An ASSERT, because the loop below steps through both lists at once and has just the length
    // of the shared one to stop it.
    ASSERT_EQ(shared.size(), drives.size());
    std::set<std::wstring> seen;
    auto it = drives.begin();
    for (const FileSystemTools::LogicalDrive& s : shared) {
        const FileSystemTools::LogicalDrive& got = *it++;
        EXPECT_EQ(s.path, got.path);
        EXPECT_EQ(s.name, got.name);
        EXPECT_EQ(s.serial, got.serial);
        EXPECT_EQ(s.isSystemDisk, got.isSystemDisk);
        // This has to end the test on an empty path, since the next line reads the first
        // character.
        ASSERT_FALSE(got.path.empty());
        EXPECT_EQ(L'/', got.path[0]);
        // insert answers false in second for a path seen before, so a drive listed twice fails
        // here with its path.
        EXPECT_TRUE(seen.insert(got.path).second) << qx::tools::narrow(got.path);
    }
}

TEST(DiskFileDriver, ListsEntriesByTheirOwnStatus)
{
    TempDir t;
    ::mkdir((t / "d").c_str(), 0755);
    ::mkdir((t / "d/folder").c_str(), 0755);
    ::mkdir((t / "elsewhere").c_str(), 0755);
    writeFile(t / "d/file", "x");
    writeFile(t / "d/bad\xfe", "x");
    ::mkfifo((t / "d/fifo").c_str(), 0644);
    ::symlink("loop", (t / "d/loop").c_str());
    ::symlink("nothing", (t / "d/dangling").c_str());
    ::symlink((t / "elsewhere").c_str(), (t / "d/dlink").c_str());
    ::symlink("file", (t / "d/flink").c_str());
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // snprintf cuts a path that is too long and still ends it with a zero, so the address is a
    // valid string in either case.
    std::snprintf(address.sun_path, sizeof(address.sun_path), "%s", (t / "d/sock").c_str());
    ASSERT_EQ(0, ::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof(address)));

    // A link to a file is listed only when the rule takes it; a name that is
    // not UTF-8 is listed without asking the rule, which could not take it.
    const auto notBad = [](const P& p) { return p.filename().string().compare(0, 3, "bad") != 0; };
    DiskFileDriver takesAll(false, notBad);
    // Even with a rule that takes them, the FIFO, the socket, the link to itself, the dangling
    // link and the link to a folder are left out. What remains are regular files, folders and the
    // link to a file.
    EXPECT_EQ("bad\xfe,file,flink,folder", names(takesAll.listDirectory(t / "d")));
    // is_symlink looks at the entry and not at its target, so flink drops out while the file it
    // points to stays.
    DiskFileDriver noLinks(false, [&](const P& p) { return notBad(p) && !boost::filesystem::is_symlink(p); });
    EXPECT_EQ("bad\xfe,file,folder", names(noLinks.listDirectory(t / "d")));
    ::close(sock);
}

// A walk takes the kind of a listed entry as known and does not examine it
// again: only an entry the rule judged by its own status carries one.
TEST(DiskFileDriver, ListedEntriesCarryAKindOnlyWhereTheRuleJudgedTheEntryItself)
{
    TempDir t;
    ::mkdir((t / "d").c_str(), 0755);
    ::mkdir((t / "d/folder").c_str(), 0755);
    writeFile(t / "d/file", "x");
    writeFile(t / "d/bad\xfe", "x");
    writeFile(t / "d/failing", "x");
    writeFile(t / "d/refused", "x");
    ::symlink("file", (t / "d/flink").c_str());
    ::mkfifo((t / "d/fifo").c_str(), 0644);
    // One name makes the rule throw and another makes it answer false. The two have different
    // outcomes: the refused file is missing from the list, the failing one is passed on with an
    // unknown kind, and the exception does not reach the caller.
    DiskFileDriver d(false, [](const P& p) {
        if (p.filename() == "failing")
            throw std::runtime_error("the rule cannot tell");
        return p.filename() != "refused";
    });
    const std::list<qx::drivers::ListedEntry> entries = d.listEntries(t / "d");
    std::vector<std::string> seen;
    std::list<P> paths;
    for (const qx::drivers::ListedEntry& e : entries) {
        const char* kind = e.kind == qx::drivers::ListedEntry::kFolder ? "folder"
                           : e.kind == qx::drivers::ListedEntry::kFile ? "file"
                                                                       : "unknown";
        seen.push_back(e.path.filename().string() + " " + kind);
        paths.push_back(e.path);
        // Entries carry the full path below the folder as it was given, not a bare name.
        EXPECT_EQ(t / "d", e.path.parent_path().string());
    }
    std::sort(seen.begin(), seen.end());
    // Listed in sorted order, because seen was sorted before the comparison. The FIFO and the
    // refused file have no line at all.
    const std::vector<std::string> expected = {
        "bad\xfe unknown", // passed on without the rule
        "failing unknown",  // the rule failed: the walk asks again and shows the failure
        "file file",
        "flink unknown", // a link: what it points to is not the entry itself
        "folder folder",
    };
    EXPECT_EQ(expected, seen);
    // listDirectory and listEntries must choose the same entries, as a caller may use either; they
    // differ in what they tell about each one.
    EXPECT_EQ(names(d.listDirectory(t / "d")), names(paths));
    EXPECT_THROW(d.listEntries(t / "missing"), qx::drivers::DirectoryListingException);
}

// A listed file carries what getFileAttributes answers for it, so that a
// walk need not read it again; nothing else carries attributes, nor does a
// driver that computes MD5s, nor a decorator that may change attributes.
TEST(DiskFileDriver, ListedFilesCarryTheirAttributes)
{
    TempDir t;
    ::mkdir((t / "d").c_str(), 0755);
    ::mkdir((t / "d/folder").c_str(), 0755);
    writeFile(t / "d/file", "twelve bytes");
    writeFile(t / "d/empty", "");
    ::symlink("file", (t / "d/flink").c_str());
    // Access time first, modification time second. The two values are far apart, so a mix-up of
    // the fields cannot pass unnoticed.
    const struct timespec times[2] = {{1200000000, 0}, {1100000000, 0}};
    ASSERT_EQ(0, ::utimensat(AT_FDCWD, (t / "d/file").c_str(), times, 0));

    const auto all = [](const P&) { return true; };
    const auto plain = std::make_shared<DiskFileDriver>(false, all);
    // By name: the attributes carried, or none.
    const auto carried = [](const qx::drivers::IFileDriver& d, const P& folder) {
        std::map<std::string, std::optional<qx::drivers::FileAttributes>> out;
        for (const qx::drivers::ListedEntry& e : d.listEntries(folder))
            out[e.path.filename().string()] =
                e.hasAttributes ? std::optional<qx::drivers::FileAttributes>(e.attributes) : std::nullopt;
        return out;
    };
    const auto listed = carried(*plain, t / "d");
    // Four entries: file, empty, folder and flink. The empty file carries attributes too, so a
    // size of 0 does not mean that there are none.
    ASSERT_EQ(4u, listed.size());
    for (const char* name : {"file", "empty"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(listed.at(name));
        // The reference is a fresh reading of the same path. A walk that relies on the carried
        // values must get the same four from both.
        const qx::drivers::FileAttributes read = plain->getFileAttributes(P(t / "d") / name);
        EXPECT_EQ(read.size, listed.at(name)->size);
        EXPECT_EQ(read.lastWriteTime, listed.at(name)->lastWriteTime);
        EXPECT_EQ(read.lastAccessTime, listed.at(name)->lastAccessTime);
        EXPECT_EQ(read.creationTime, listed.at(name)->creationTime);
    }
    EXPECT_EQ(12u, listed.at("file")->size);
    EXPECT_EQ(1100000000, listed.at("file")->lastWriteTime);
    EXPECT_EQ(1200000000, listed.at("file")->lastAccessTime);
    EXPECT_FALSE(listed.at("folder").has_value());
    // The attributes of a link's target are not those of the entry, so the link carries none, just
    // as its kind is given as unknown.
    EXPECT_FALSE(listed.at("flink").has_value());

    struct Case {
        const char* what;
        std::shared_ptr<qx::drivers::IFileDriver> driver;
        bool carries;
    };
    // The decorator and the guard wrap the same plain driver, which does carry attributes, so a
    // difference in the answers comes from the wrapper. The guard looks at paths alone and hands
    // the attributes on.
    const std::vector<Case> cases = {
        {"computing MD5s", std::make_shared<DiskFileDriver>(true, all), false},
        {"a decorator", std::make_shared<qx::filedao::FileDriverDecorator>(plain), false},
        {"the link guard", std::make_shared<qx::diskfiledao::LinkFreeDriver>(plain, std::list<P>{P(t.path())}),
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto seen = carried(*c.driver, t / "d");
        // Checks that the file is listed at all before at() is used, which would throw on a
        // missing name.
        ASSERT_EQ(1u, seen.count("file"));
        EXPECT_EQ(c.carries, seen.at("file").has_value());
        if (c.carries) {
            EXPECT_EQ(12u, seen.at("file")->size);
        }
    }
}

TEST(DiskFileDriver, AFailedListingCarriesItsCode)
{
    TempDir t;
    ::mkdir((t / "locked").c_str(), 0);
    // Turns a listing into text: the message and the code after a failure, or "listed" when it
    // went through, so an unexpected success shows in the comparison.
    const auto codeOf = [](const DiskFileDriver& d, const std::string& folder) {
        try {
            d.listDirectory(folder);
            return std::string("listed");
        } catch (const qx::drivers::DirectoryListingException& e) {
            return std::string(e.what()) + " " + std::to_string(e.getErrorCode());
        }
    };
    DiskFileDriver d;
    EXPECT_EQ("Failed to iterate path 2", codeOf(d, t / "missing"));
    // Root may read a folder of mode 0, so the listing is done in a child that has given up root;
    // otherwise the case would not fail where tests run as root. Error 13 is EACCES.
    QX_RUN_IN_CHILD(result, kDropRoot, [&] { return codeOf(d, t / "locked"); });
    EXPECT_EQ("Failed to iterate path 13", result.text);
}

TEST(DiskFileDriver, ANewFileIsMadeOnlyWhereNothingLies)
{
    TempDir t;
    ::mkdir((t / "folder").c_str(), 0755);
    writeFile(t / "file", "only copy");
    ::mkdir((t / "elsewhere").c_str(), 0755);
    ASSERT_EQ(0, ::symlink((t / "elsewhere").c_str(), (t / "linked").c_str()));
    const auto plain = std::make_shared<DiskFileDriver>();
    struct Case {
        const char* what;
        std::shared_ptr<qx::drivers::IFileDriver> driver;
    };
    // The order matters: the second loop picks the disk and the link guard by the indexes 0 and 2.
    const std::vector<Case> drivers = {
        {"the disk", plain},
        {"a decorator", std::make_shared<qx::filedao::FileDriverDecorator>(plain)},
        {"the link guard", std::make_shared<qx::diskfiledao::LinkFreeDriver>(plain, std::list<P>{P(t.path())})},
    };
    for (const Case& c : drivers) {
        SCOPED_TRACE(c.what);
        // Each driver gets a folder name of its own that does not exist yet, so the first creation
        // also has to make the folder, and no driver meets a file left by the one before.
        const std::string fresh = std::string("new-") + c.what;
        // The inner check tests the answer and the outer one that nothing was thrown: a new file
        // gives true.
        EXPECT_EQ("ok", outcome([&] { EXPECT_TRUE(c.driver->createNewFile(t / (fresh + "/a"))); }));
        EXPECT_EQ("", readFile(t / (fresh + "/a")));
        // A name already taken is an ordinary answer, false, and not an error. The same holds for
        // a file with content, which keeps it, and for a folder.
        EXPECT_EQ("ok", outcome([&] { EXPECT_FALSE(c.driver->createNewFile(t / (fresh + "/a"))); }));
        EXPECT_EQ("ok", outcome([&] { EXPECT_FALSE(c.driver->createNewFile(t / "file")); }));
        EXPECT_EQ("only copy", readFile(t / "file"));
        EXPECT_EQ("ok", outcome([&] { EXPECT_FALSE(c.driver->createNewFile(t / "folder")); }));
        EXPECT_TRUE(boost::filesystem::is_directory(t / "folder"));
    }
    // A link at the name, even one leading nowhere, is in the way: neither the
    // new file nor a rename that never replaces goes through it (with the
    // drivers a copy uses; the plain decorator makes a new file by find and
    // createEmptyFile).
    ASSERT_EQ(0, ::symlink((t / "elsewhere/through").c_str(), (t / "dangling").c_str()));
    for (const Case& c : {drivers[0], drivers[2]}) {
        SCOPED_TRACE(c.what);
        // The file this same driver made in the first loop. It is the source of the rename below
        // and must still be there after the refusal.
        const std::string made = t / (std::string("new-") + c.what + "/a");
        EXPECT_EQ("ok", outcome([&] { EXPECT_FALSE(c.driver->createNewFile(t / "dangling")); }));
        // moveNewFile renames only onto a free name. The dangling link occupies the name although
        // nothing lies behind it, so the answer is false and the source stays where it was.
        EXPECT_EQ("ok", outcome([&] { EXPECT_FALSE(c.driver->moveNewFile(made, t / "dangling")); }));
        EXPECT_FALSE(exists(t / "elsewhere/through"));
        EXPECT_TRUE(exists(made));
    }
    // Under the link guard a link on the way refuses before anything is made.
    qx::diskfiledao::LinkFreeDriver guard(plain, {P(t.path())});
    // Here the link is a folder on the way and not the last element. That is an error, 5 with its
    // own message, where a link at the name itself is answered with false.
    EXPECT_EQ("5|A symbolic link lies on the way on the backup device",
              outcome([&] { guard.createNewFile(t / "linked/b"); }));
    EXPECT_FALSE(exists(t / "elsewhere/b"));
}

// A folder of the mirror is made at once when its parent is there, else
// element by element from the mirror's root down; a failure names the
// element that failed, and a mirror root gone since it was seen is the
// device gone (nothing made on the disk where it was).
TEST(DeviceFolders, MakesAFolderAtOnceOrFromItsRootDownAndNamesTheElementThatFailed)
{
    using qx::diskfiledao::DeviceFolders;
    // Each row gives what lies below the mirror beforehand, the folder to make, and the element at
    // which making it has to fail.
    const struct {
        const char* what;
        const char* before; // below the mirror: "d/" a folder, else a file
        const char* make;   // below the mirror
        const char* failsAt; // "" when made; "gone" for the device gone
    } cases[] = {
        {"parent there", "a/", "a/b", ""},
        {"already there", "a/b/", "a/b", ""},
        {"parents missing", "", "a/b/c", ""},
        {"a file on the way", "a", "a/b/c", "a"},
        {"a file in the folder's place", "a/b", "a/b", "a/b"},
        {"a file deeper on the way", "a/b", "a/b/c/d", "a/b"},
        {"mirror gone", "gone", "a", "gone"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir t;
        const P mirror = t / "P/FILES";
        boost::filesystem::create_directories(mirror);
        // The folders object is built while the mirror still exists, so it has a root to miss
        // later. The second root, .FILES, is not made on the disk, and the other rows succeed or
        // fail without it.
        DeviceFolders folders(t / "P", {mirror, t / "P/.FILES"});
        const std::string before = c.before;
        // Removes the mirror's root after it was seen, but leaves its parent P in place. A plain
        // creation of the whole path would succeed there, on the disk below, which is just what
        // the row forbids.
        if (before == "gone")
            boost::filesystem::remove_all(mirror);
        else if (!before.empty() && before.back() == '/')
            boost::filesystem::create_directories(mirror / before);
        else if (!before.empty()) {
            // A file row needs its parent folder first: for "a/b" the folder a is made, then b is
            // written in it as a file.
            boost::filesystem::create_directories((mirror / before).parent_path());
            writeFile((mirror / before).string(), "x");
        }
        const std::string failsAt = c.failsAt;
        try {
            folders.make(mirror / c.make);
            // Reached when make returned. A row that names a failing element ends up here only if
            // the failure did not come, and then the comparison shows which element was expected.
            EXPECT_EQ("", failsAt);
            EXPECT_TRUE(boost::filesystem::is_directory(mirror / c.make));
        } catch (const qx::tools::FileException& e) {
            if (failsAt == "gone") {
                // A missing root gets the code for a device that is gone, not one for a missing
                // folder, and the root must not have been made again.
                EXPECT_EQ(qx::platform::ErrorCodes::kNoDevice, e.getErrorCode());
                EXPECT_FALSE(boost::filesystem::exists(mirror));
            } else {
                // The exception names the element in the way and not the folder asked for: making
                // "a/b/c/d" over the file "a/b" reports "a/b", neither "a/b/c" nor the full path.
                EXPECT_EQ(qx::tools::widenPath((mirror / failsAt).string()), e.getPath1()) << e.what();
                EXPECT_FALSE(boost::filesystem::is_directory(mirror / c.make)) << "made over a file";
            }
            // The counterpart of the check after make: a row that should succeed has an empty
            // failsAt, so any exception for it fails here with its message.
            EXPECT_NE("", failsAt) << e.what();
        }
    }
}
