// Unpacking downloaded archives: archives are made here with minizip's zip
// API, including hostile ones, and unpacked into a scratch folder.

#include "support/ScratchFolder.h"
#include "support/TraceCapture.h"
#include "tools/FileException.h"
#include "tools/FileSystemTools.h"

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>
#include <minizip/zip.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = boost::filesystem;
using qx::test::readFile;
using qx::test::ScratchFolder;
using qx::test::writeFile;
using qx::tools::FileSystemTools;

namespace {

struct Entry {
    std::string name;
    std::string data;
    unsigned mode; // Unix mode kept in the entry (0: none)
};

// Method 0 stores the data as it is, any other value compresses it. The ASSERTs end only this
// helper, so a caller goes on after a failure, which is still recorded.
void makeZip(const fs::path& archive, const std::vector<Entry>& entries, int method = Z_DEFLATED)
{
    zipFile zip = zipOpen64(archive.string().c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(zip, nullptr);
    for (const Entry& e : entries) {
        zip_fileinfo info = {};
        // The zip format keeps the Unix mode in the upper 16 bits: a folder with mode 0755 is
        // 040755, or 0x41ED, and becomes 0x41ED0000.
        info.external_fa = static_cast<uLong>(e.mode) << 16;
        // The upper byte names the system that made the entry. Without a mode it stays 0, so that
        // the attributes are not taken for a Unix mode.
        const uLong madeBy = e.mode ? (3u << 8) | 20 : 20; // 3: Unix host
        // This long form of the call is the one that takes the "made by" value. The name is passed
        // as a C string and ends at its first NUL. The negative window size asks for raw deflate
        // data without a zlib header, as zip archives hold it.
        ASSERT_EQ(zipOpenNewFileInZip4_64(zip, e.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, method,
                                          method ? Z_DEFAULT_COMPRESSION : 0, 0, -MAX_WBITS, DEF_MEM_LEVEL,
                                          Z_DEFAULT_STRATEGY, nullptr, 0, madeBy, 0, 0),
                  ZIP_OK);
        if (!e.data.empty()) {
            ASSERT_EQ(zipWriteInFileInZip(zip, e.data.data(), static_cast<unsigned>(e.data.size())), ZIP_OK);
        }
        ASSERT_EQ(zipCloseFileInZip(zip), ZIP_OK);
    }
    // Writes the central directory at the end of the file. Without it the archive cannot be
    // opened.
    ASSERT_EQ(zipClose(zip, nullptr), ZIP_OK);
}

// Gives the same bytes on every run for a given size, but bytes that hardly compress, so an entry
// stays large in the archive as well. The unsigned arithmetic is meant to wrap.
std::string patterned(size_t size)
{
    std::string data(size, '\0');
    unsigned x = 12345;
    for (char& c : data) {
        x = x * 1103515245u + 12345u;
        // Takes the top byte because the low bits of such a generator repeat after a short cycle.
        c = static_cast<char>(x >> 24);
    }
    return data;
}

// Passes a stream that was never opened, which the unpacking has to accept. Tests that need an
// open stream or a stop callback call the function themselves.
std::wstring unzip(const fs::path& archive, const fs::path& folder,
                   const FileSystemTools::UnzipLimits& limits = FileSystemTools::UnzipLimits())
{
    boost::filesystem::ofstream stream;
    return FileSystemTools::unzipZipFileWithNameInFolder(stream, archive.wstring(), folder.wstring(), limits);
}

class UnzipTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        fs::create_directories(target);
        // Stands for what the user already has in the folder: it must survive a successful
        // unpacking as well as a failed one.
        writeFile(target / "keep.txt", "kept");
    }
    // Declared before the two paths, which are built from it when the fixture is made.
    ScratchFolder scratch;
    fs::path archive = scratch / "download.zip";
    fs::path target = scratch / "downloads";
};

TEST_F(UnzipTest, UnpacksABundleAndReplacesTheOlderOne)
{
    const std::string program = "#!/bin/sh\necho hi\n";
    const std::string resource = patterned(300000);
    // The first entry's name is what the unpacking returns, so the order of this list matters to
    // the check below.
    makeZip(archive, {{"App.app/", "", S_IFDIR | 0755},
                      {"App.app/Contents/", "", S_IFDIR | 0755},
                      {"App.app/Contents/MacOS/App", program, S_IFREG | 0755},
                      {"App.app/Contents/Resources/big.bin", resource, 0}, // its folder has no entry
                      {"readme.txt", "read me", S_IFREG | 0644}});
    fs::create_directories(target / "App.app" / "Contents");
    // Is not in the archive, so it would survive if the new bundle were merged into the old one.
    writeFile(target / "App.app" / "old.txt", "old version");

    // Still open when handed over: the unpacking has to close it, which is checked after the call.
    boost::filesystem::ofstream caller(scratch / "download.part"); // the stream that wrote the download
    ASSERT_TRUE(caller.is_open());
    EXPECT_EQ(FileSystemTools::unzipZipFileWithNameInFolder(caller, archive.wstring(), target.wstring()),
              L"App.app/");
    EXPECT_FALSE(caller.is_open());

    EXPECT_EQ(readFile(target / "App.app/Contents/MacOS/App"), program);
    EXPECT_EQ(readFile(target / "App.app/Contents/Resources/big.bin"), resource);
    EXPECT_EQ(readFile(target / "readme.txt"), "read me");
    EXPECT_EQ(readFile(target / "keep.txt"), "kept");
    EXPECT_FALSE(fs::exists(target / "App.app" / "old.txt")) << "the older bundle is replaced as a whole";
    EXPECT_FALSE(fs::exists(target / ".tmp"));
    std::vector<std::string> top;
    for (fs::directory_iterator it(target), end; it != end; ++it)
        top.push_back(it->path().filename().string());
    // The order in which a folder is listed is not defined, so the names are sorted before they
    // are compared.
    std::sort(top.begin(), top.end());
    EXPECT_EQ(top, (std::vector<std::string>{"App.app", "keep.txt", "readme.txt"}));
}

// A stop asked while the archive unpacks ends the unpacking, at an entry or
// inside a long one, and nothing of the archive reaches the folder.
TEST_F(UnzipTest, AStopEndsTheUnpackingAndLeavesNothing)
{
    makeZip(archive, {{"App.app/", "", S_IFDIR | 0755},
                      {"App.app/a", "first", S_IFREG | 0644},
                      {"App.app/big", patterned(1 << 20), S_IFREG | 0644},
                      {"App.app/c", "last", S_IFREG | 0644}});
    // How often the callback says no before it says yes. With 0 the first question already stops
    // the work. The archive has four entries, so the case 4 needs a fifth question: asking just
    // once per entry would never get there.
    for (const int askedBeforeStop : {0, 2, 4}) {
        int asked = 0;
        boost::filesystem::ofstream stream;
        EXPECT_THROW(FileSystemTools::unzipZipFileWithNameInFolder(
                         stream, archive.wstring(), target.wstring(), FileSystemTools::UnzipLimits(),
                         [&] { return asked++ >= askedBeforeStop; }),
                     FileSystemTools::UnzipStopped)
            << askedBeforeStop;
        std::vector<std::string> top;
        for (fs::directory_iterator it(target), end; it != end; ++it)
            top.push_back(it->path().filename().string());
        // The full list also shows that the staging folder is gone, not only that no entry
        // arrived.
        EXPECT_EQ(top, std::vector<std::string>{"keep.txt"}) << askedBeforeStop;
    }
    // The same archive unpacks when the answer stays no, so the three stops left nothing behind
    // that gets in the way.
    boost::filesystem::ofstream stream;
    EXPECT_EQ(FileSystemTools::unzipZipFileWithNameInFolder(stream, archive.wstring(), target.wstring(),
                                                            FileSystemTools::UnzipLimits(), [] { return false; }),
              L"App.app/");
}

TEST_F(UnzipTest, StoredEntriesAndALeftoverStagingFolder)
{
    makeZip(archive, {{"one.txt", "first", 0}, {"two/three.txt", "third", 0}}, 0);
    // If the old staging folder were used again, "stale" would be moved into the target together
    // with the new files.
    fs::create_directories(target / ".tmp" / "stale");
    writeFile(target / ".tmp" / "one.txt", "left by a failed unpacking");
    EXPECT_EQ(unzip(archive, target), L"one.txt");
    EXPECT_EQ(readFile(target / "one.txt"), "first");
    EXPECT_EQ(readFile(target / "two" / "three.txt"), "third");
    EXPECT_FALSE(fs::exists(target / ".tmp"));
    EXPECT_FALSE(fs::exists(target / "stale"));
}

// Writes `from` over every occurrence in the file, keeping its length: a way
// to get names and data into an archive that the zip API would not write.
void patchArchive(const fs::path& archive, const std::string& from, const std::string& to)
{
    // Both texts must have the same length, because the archive holds offsets and sizes that are
    // not updated. An entry's name stands in the archive twice, in front of its data and in the
    // central directory, so each occurrence is changed. Checksums stay as they were, so changed
    // data no longer fits its own.
    std::string bytes = readFile(archive);
    size_t count = 0;
    for (size_t at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at + 1), ++count)
        bytes.replace(at, from.size(), to);
    // Without a match the archive would be unchanged and the case would test nothing.
    ASSERT_GT(count, 0u);
    writeFile(archive, bytes);
}

struct RefusedCase {
    const char* label;
    std::vector<Entry> entries;
    std::string patchFrom, patchTo; // applied to the archive's bytes when set
    FileSystemTools::UnzipLimits limits;
    const char* message; // part of what() of the error
};

// Each case sets one limit low and leaves the other out of reach: three entries against 2 with a
// megabyte allowed, or 5001 bytes against 4096 with 100 entries allowed.
FileSystemTools::UnzipLimits limits(std::uint64_t entries, std::uint64_t bytes)
{
    FileSystemTools::UnzipLimits l;
    l.maxEntries = entries;
    l.maxTotalBytes = bytes;
    return l;
}

TEST_F(UnzipTest, RefusedArchivesLeaveNothingBehind)
{
    // Holds the default limits; it does not switch the limits off.
    const FileSystemTools::UnzipLimits none;
    const std::string body = patterned(5000);
    // Most cases begin with a harmless good.txt, so something has already been unpacked when the
    // bad entry comes and has to be cleaned up. "a/b/../../../evil.txt" goes down two folders and
    // up three, ending one above the target. The NUL case gives the length 13 because a plain
    // literal would end at the NUL; read as a C string, the name would look like a harmless
    // "evil.txt". For the link, the entry's data is the target it points to.
    const std::vector<RefusedCase> cases = {
        {"parent element", {{"good.txt", "g", 0}, {"../evil.txt", "x", 0}}, "", "", none, "Unsafe"},
        {"deep parent", {{"good.txt", "g", 0}, {"a/b/../../../evil.txt", "x", 0}}, "", "", none, "Unsafe"},
        {"absolute", {{"good.txt", "g", 0}, {"/tmp/evil.txt", "x", 0}}, "", "", none, "Unsafe"},
        {"backslash", {{"good.txt", "g", 0}, {"..\\evil.txt", "x", 0}}, "", "", none, "Unsafe"},
        {"staging name", {{".tmp/evil.txt", "x", 0}}, "", "", none, "Unsafe"},
        {"embedded NUL",
         {{"good.txt", "g", 0}, {"evil.txtXtail", "x", 0}},
         "evil.txtXtail",
         std::string("evil.txt\0tail", 13),
         none,
         "Unsafe"},
        {"symbolic link",
         {{"good.txt", "g", 0}, {"link", "/etc/passwd", S_IFLNK | 0777}},
         "",
         "",
         none,
         "Link"},
        {"device", {{"dev", "", S_IFCHR | 0666}}, "", "", none, "Link"},
        {"too many entries",
         {{"a", "1", 0}, {"b", "2", 0}, {"c", "3", 0}},
         "",
         "",
         limits(2, 1 << 20),
         "Too many"},
        {"too large", {{"good.txt", "g", 0}, {"big.bin", body, 0}}, "", "", limits(100, 4096), "too large"},
        {"damaged data",
         {{"good.txt", "g", 0}, {"data.bin", "0123456789abcdefXYZ", 0}},
         "abcdefXYZ",
         "abcdefXYW",
         none,
         "Error while unzipping"},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.label);
        fs::remove(archive);
        // Cases with a patch are stored without compression, since the text to replace would
        // otherwise not appear in the archive's bytes.
        makeZip(archive, c.entries, c.patchTo.empty() ? Z_DEFLATED : 0);
        if (!c.patchFrom.empty())
            patchArchive(archive, c.patchFrom, c.patchTo);
        // Taken after the archive is made and patched, so the comparison covers the archive too.
        const std::vector<std::string> before = scratch.listing();
        try {
            unzip(archive, target, c.limits);
            ADD_FAILURE() << "unpacked";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
        EXPECT_EQ(scratch.listing(), before) << "nothing written, staging folder removed";
        // An absolute name would write outside the scratch folder, where the listing cannot show
        // it.
        EXPECT_FALSE(fs::exists("/tmp/evil.txt"));
    }
}

TEST_F(UnzipTest, MissingEmptyAndTruncatedArchives)
{
    struct Case {
        const char* label;
        std::function<void()> make;
        const char* message;
    };
    // All four fail when the archive is opened, before any entry is read. Cutting the file in half
    // removes the central directory at its end, so even the undamaged first entry is not unpacked.
    const std::vector<Case> cases = {
        {"missing", [&] { fs::remove(archive); }, "Can't open downloaded zipped file"},
        // minizip does not open an archive without entries at all.
        {"empty", [&] { makeZip(archive, {}); }, "Can't open downloaded zipped file"},
        {"truncated",
         [&] {
             makeZip(archive, {{"a.bin", patterned(20000), 0}, {"b.bin", patterned(20000), 0}});
             fs::resize_file(archive, fs::file_size(archive) / 2);
         },
         "Can't open downloaded zipped file"},
        {"not an archive", [&] { writeFile(archive, "<html>502 Bad Gateway</html>"); },
         "Can't open downloaded zipped file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case starts without an archive. Removing a file that is not there is no error, so
        // the "missing" case may do it again.
        fs::remove(archive);
        c.make();
        const std::vector<std::string> before = scratch.listing();
        try {
            unzip(archive, target);
            ADD_FAILURE() << "unpacked";
        } catch (const std::runtime_error& e) {
            // Compares the whole message, where the refused archives are checked for a part of it
            // only.
            EXPECT_EQ(std::string(e.what()), c.message);
        }
        EXPECT_EQ(scratch.listing(), before);
    }
}

// A write that fails (here: over the process's file-size limit, as on a full
// disk) is an error, never a success with a short file.
TEST_F(UnzipTest, AFailedWriteIsAnError)
{
    // Made before the limit is set. The data hardly compresses and unpacks to 1 MiB, far over the
    // 64 KiB allowed in the child.
    makeZip(archive, {{"App.app/Contents/MacOS/App", patterned(1 << 20), 0}});
    // The limit holds for a whole process and a lowered hard limit cannot normally be raised
    // again, so only a child gets it.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // By default this signal ends the process. When it is ignored, the write itself fails and
        // the unpacking has to notice.
        std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = {64 * 1024, 64 * 1024};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        // Stays 3 unless the unpacking returns or throws a FileException. The child ends with
        // _exit, so the fixture's destructor does not run there while the parent still needs the
        // folder.
        int code = 3;
        try {
            unzip(archive, target);
            code = 0;
        } catch (const qx::tools::FileException&) {
            code = fs::exists(target / "App.app") || fs::exists(target / ".tmp") ? 2 : 1;
        } catch (...) {
        }
        ::_exit(code);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child killed by a signal has no exit code to read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1) << "0: success reported, 2: partial files left, 3: other error";
}

// A support engineer reads from the trace what an update's unpacking did:
// one section per unpacking, one per entry written, and the clean-up of a
// refused archive, closed also when the unpacking ends in an error.
TEST_F(UnzipTest, UnpackingWritesItsSections)
{
    qx::test::TraceCapture trace;
    makeZip(archive, {{"App.app/", "", S_IFDIR | 0755}, {"App.app/App", "run", S_IFREG | 0755}});
    EXPECT_EQ(unzip(archive, target), L"App.app/");
    // This is boost's own remove, which writes no section, so the trace goes straight from one
    // unpacking to the next.
    fs::remove(archive);
    makeZip(archive, {{"good.txt", "g", 0}, {"../evil.txt", "x", 0}});
    // Only good.txt gets a section of its own: the unsafe name is refused before one is opened,
    // and the clean-up follows.
    EXPECT_THROW(unzip(archive, target), std::runtime_error);

    // The file operations it builds on trace their own sections inside.
    const std::vector<std::string> expected = {
        "unzipZipFileWithNameInFolder(){",
        ".remove(){", // an earlier staging folder
        ".}",
        ".create_directories(){",
        ".}",
        ".createUnzippedFileInFolder(){",
        "..create_directories(){",
        "..}",
        ".}",
        ".createUnzippedFileInFolder(){",
        "..create_directories(){",
        "..}",
        ".}",
        ".move(){",
        ".}",
        ".remove(){",
        ".}",
        "}",
        "unzipZipFileWithNameInFolder(){",
        ".remove(){",
        ".}",
        ".create_directories(){",
        ".}",
        ".createUnzippedFileInFolder(){",
        "..create_directories(){",
        "..}",
        ".}",
        ".removeUnzippedFileInFolder(){",
        "..remove(){",
        "..}",
        ".}",
        "}",
    };
    // The dots in front show how deep a section lies. Comparing the whole list catches a section
    // left open, a wrong order and an extra step. The first archive has two entries but a single
    // move, because both lie under App.app.
    EXPECT_EQ(trace.cells(), expected);
}

TEST(UnzippedFile, NamesThatLeaveTheFolderAreRefused)
{
    ScratchFolder scratch;
    boost::filesystem::ofstream stream;
    // The function has to refuse these names by itself, without relying on a check made while an
    // archive is read. An empty name is refused as well.
    for (const wchar_t* name : {L"../x", L"/etc/x", L"a/../../x", L"a\\x", L""}) {
        SCOPED_TRACE(qx::test::ScratchFolder().path().string());
        EXPECT_THROW(FileSystemTools::createUnzippedFileInFolder(stream, name, scratch.path().wstring()),
                     qx::tools::FileException);
        EXPECT_FALSE(stream.is_open());
    }
    // Makes the missing folders on the way and leaves the stream open for the caller to write the
    // data.
    FileSystemTools::createUnzippedFileInFolder(stream, L"deep/er/file.txt", scratch.path().wstring());
    ASSERT_TRUE(stream.is_open());
    stream << "x";
    // The path given is itself what gets removed, with all it holds, and the stream still open on
    // the file inside is closed as well.
    FileSystemTools::removeUnzippedFileInFolder(stream, (scratch / "deep").wstring());
    EXPECT_FALSE(stream.is_open());
    EXPECT_FALSE(fs::exists(scratch / "deep"));
}

} // namespace
