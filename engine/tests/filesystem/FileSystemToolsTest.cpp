/*
 * Runs FileSystemTools on real files, mostly inside a temporary folder made by the test, and
 * compares what is left on disk as well as the answers. Failures are caught by outcome and
 * compared as one string, the engine's error number, a bar and the message, so both are pinned
 * together. The number depends on the operation as well as the cause: a missing source is 6 for
 * copy_file, 5 for move and 2 for getInStream. Errors that a disk cannot easily produce come from
 * a substitute FileSystem installed through Env. The umask and the current directory belong to the
 * whole process, so code that changes them puts them back.
 */
#include "filesystem/Sandbox.h"

#include "platform/Env.h"
#include "platform/ErrorCodes.h"
#include "platform/FileSystem.h"
#include "tools/FileSystemTools.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using qx::tools::FileSystemTools;
using namespace qxtest;

namespace {

struct stat statOf(const std::string& p)
{
    // Zeroed because the result of stat is not looked at. A missing path then shows mode 0, so
    // S_ISDIR is false and a comparison of rights fails, but its size of 0 looks like that of an
    // empty file. Check the mode too when testing for emptiness.
    struct stat st {};
    ::stat(p.c_str(), &st);
    return st;
}

mode_t currentUmask()
{
    // The umask can only be read by setting another one, so 022 is in force until the next line
    // restores the old value. It is shared by all threads: a file created by another thread in
    // between would get its rights from 022.
    const mode_t m = ::umask(022);
    ::umask(m);
    return m;
}

} // namespace

TEST(ErrorCodes, LinuxErrnoBecomesTheEngineNumber)
{
    // The engine numbers differ from Linux's in places: EAGAIN is 11 on Linux and 35 here,
    // ENETUNREACH is 101 and becomes 51. Several causes share one number, such as ENOSPC and
    // EDQUOT with 28. The last row holds values without a number of their own, which fall back to
    // 5. EDEADLK shows why they must not pass through unchanged: on common Linux machines it is
    // 35, which the engine would read as EAGAIN.
    struct {
        int linuxErrno;
        int engine;
    } const cases[] = {{0, 0},           {ENOENT, 2},       {EINTR, 4},        {EIO, 5},
                       {ENXIO, 6},       {ENODEV, 6},       {EACCES, 13},      {EPERM, 13},
                       {EEXIST, 17},     {EXDEV, 18},       {ENOSPC, 28},      {EDQUOT, 28},
                       {EROFS, 30},      {EAGAIN, 35},      {ENETUNREACH, 51}, {EHOSTUNREACH, 65},
                       {EDEADLK, 5},     {ENOTEMPTY, 5},    {ENAMETOOLONG, 5}};
    for (const auto& c : cases)
        EXPECT_EQ(c.engine, qx::platform::ErrorCodes::fromErrno(c.linuxErrno)) << "errno " << c.linuxErrno;
}

TEST(FileSystemTools, RemoveAnswersWhetherSomethingWasThereAndTakesTheWholeTree)
{
    TempDir t;
    EXPECT_FALSE(FileSystemTools::remove(W(t / "missing")));
    // Here the parent is missing as well. That still counts as nothing to remove, not as an error.
    EXPECT_FALSE(FileSystemTools::remove(W(t / "missing/below")));

    ::mkdir((t / "tree").c_str(), 0755);
    ::mkdir((t / "tree/sub").c_str(), 0755);
    writeFile(t / "tree/sub/f", "x");
    // A link inside the tree goes, its target does not.
    ::mkdir((t / "kept").c_str(), 0755);
    writeFile(t / "kept/precious", "p");
    ::symlink((t / "kept").c_str(), (t / "tree/link").c_str());
    // True means that something was removed. The tree holds a nested file, so emptying only the
    // top level would not be enough.
    EXPECT_TRUE(FileSystemTools::remove(W(t / "tree")));
    EXPECT_FALSE(exists(t / "tree"));
    EXPECT_EQ("p", readFile(t / "kept/precious"));

    // A link that points nowhere is still something to remove.
    ::symlink((t / "nowhere").c_str(), (t / "dangling").c_str());
    EXPECT_TRUE(FileSystemTools::remove(W(t / "dangling")));
    EXPECT_FALSE(exists(t / "dangling"));
}

TEST(FileSystemTools, CreateDirectoriesMakesParentsAndRefusesAFileInTheWay)
{
    TempDir t;
    EXPECT_TRUE(FileSystemTools::create_directories(W(t / "a/b/c")));
    EXPECT_TRUE(S_ISDIR(statOf(t / "a/b/c").st_mode));
    // A folder that already exists is also answered with true, so the result says that the folder
    // is there, not that this call made it.
    EXPECT_TRUE(FileSystemTools::create_directories(W(t / "a/b/c")));
    EXPECT_TRUE(FileSystemTools::create_hidden_directories(W(t / "a/h")));
    // The parent a/b was made on the way to c, and it must get the ordinary rights too: with a
    // umask of 022, 0777 becomes 0755.
    EXPECT_EQ(0777 & ~currentUmask(), statOf(t / "a/b").st_mode & 0777);

    // The file stands in the way twice, first as the last part of the path and then as a parent.
    // Both cases give the general number 5, not 17 for something that exists.
    writeFile(t / "file", "x");
    EXPECT_EQ("5|Failed to create directory", outcome([&] { FileSystemTools::create_directories(W(t / "file")); }));
    EXPECT_EQ("5|Failed to create directory",
              outcome([&] { FileSystemTools::create_directories(W(t / "file/sub")); }));
}

TEST(FileSystemTools, WritesBelowAnUnmountedVolumeAreRefusedBeforeAnythingIsMade)
{
    // The cases need a volume name with nothing behind it. If the path exists the refusals cannot
    // be expected, so the test is skipped.
    if (exists("/Volumes/NOTMOUNTED"))
        GTEST_SKIP() << "/Volumes/NOTMOUNTED exists here";
    TempDir t;
    writeFile(t / "src", "data");
    struct {
        // A std::function lets lambdas with and without captures share one column. They run in the
        // loop below, while t is still alive.
        std::function<void()> step;
        const char* expected;
    } const cases[] = {
        {[] { FileSystemTools::create_directories(L"/Volumes/NOTMOUNTED/a"); },
         "6|create_directories No such device or address"},
        {[&] { FileSystemTools::copy_file(W(t / "src"), L"/Volumes/NOTMOUNTED/a/f"); },
         "6|copy_file No such device or address"},
        {[&] { FileSystemTools::move(W(t / "src"), L"/Volumes/NOTMOUNTED/f"); }, "6|move No such device or address"},
        {[&] { FileSystemTools::setFileContent("x", L"/Volumes/NOTMOUNTED/f"); },
         "6|setFileContent No such device or address"},
    };
    // The message starts with the name of the operation that was called. The number is 6 even for
    // setFileContent, which answers 2 when an ordinary folder is missing, so the volume has to be
    // looked at before the write is tried.
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, outcome(c.step));
    // A folder made here would be a plain folder on the disk that holds /Volumes, and data meant
    // for the volume would land there. The source must survive as well, since move was one of the
    // refused steps.
    EXPECT_FALSE(exists("/Volumes/NOTMOUNTED"));
    EXPECT_EQ("data", readFile(t / "src"));
}

TEST(FileSystemTools, CopyFileReplacesTheDestinationAndKeepsOnlyTheModificationTime)
{
    TempDir t;
    writeFile(t / "src", "new content");
    ::chmod((t / "src").c_str(), 0640);
    // utimensat takes the access time first and the modification time second. The two values
    // differ so that the checks below can tell which one reached the copy.
    const struct timespec old[2] = {{1000000000, 0}, {1200000000, 0}};
    ::utimensat(AT_FDCWD, (t / "src").c_str(), old, 0);
    // Longer than the new content, 26 bytes against 11, so writing over the old file without
    // cutting it would leave a visible tail.
    writeFile(t / "dst", "old content that is longer");

    EXPECT_TRUE(FileSystemTools::copy_file(W(t / "src"), W(t / "dst")));
    EXPECT_EQ("new content", readFile(t / "dst"));
    const struct stat st = statOf(t / "dst");
    EXPECT_EQ(1200000000, st.st_mtime);
    // The access time set on the source must not be carried over.
    EXPECT_NE(1000000000, st.st_atime);
    // The rights come from the source as well, 0640 as set above.
    EXPECT_EQ(0640u, st.st_mode & 0777);
    EXPECT_EQ("dst,src", listing(t.path())) << "no temporary file is left behind";

    // A missing parent is created.
    EXPECT_TRUE(FileSystemTools::copy_file(W(t / "src"), W(t / "y/z/file")));
    EXPECT_EQ("new content", readFile(t / "y/z/file"));

    // A missing source is reported as a device that went away.
    EXPECT_EQ("6|Failed to copy file: no such device or address",
              outcome([&] { FileSystemTools::copy_file(W(t / "none"), W(t / "dst")); }));
    // The failed copy had an existing destination. It must keep its content, so the source has to
    // be found missing before the destination is given up.
    EXPECT_EQ("new content", readFile(t / "dst"));
}

TEST(FileSystemTools, CopyFileOfAFolderPlacesOrReplacesTheTree)
{
    TempDir t;
    ::mkdir((t / "x").c_str(), 0755);
    ::mkdir((t / "x/Photos").c_str(), 0755);
    ::mkdir((t / "x/Photos/2020").c_str(), 0755);
    writeFile(t / "x/Photos/a.jpg", "A");
    writeFile(t / "x/Photos/2020/b.jpg", "B");
    ::symlink("a.jpg", (t / "x/Photos/link").c_str());
    ::mkdir((t / "y").c_str(), 0755);
    ::mkdir((t / "y/Photos").c_str(), 0755);
    // Two markers: stale lies inside the folder to be replaced and must vanish, other lies beside
    // it and must stay. Together they show that y/Photos is replaced and not merged, and that y
    // itself is left alone.
    writeFile(t / "y/Photos/stale", "S");
    writeFile(t / "y/other", "O");

    // /x/Photos to /y gives /y/Photos, replacing the old one.
    EXPECT_TRUE(FileSystemTools::copy_file(W(t / "x/Photos"), W(t / "y")));
    EXPECT_EQ("2020,a.jpg,link", listing(t / "y/Photos"));
    EXPECT_EQ("B", readFile(t / "y/Photos/2020/b.jpg"));
    // readlink writes no terminating zero. The zeroed buffer and the length of one less than its
    // size guarantee one, which the string comparison below relies on.
    char target[64] = {};
    ASSERT_GT(::readlink((t / "y/Photos/link").c_str(), target, sizeof(target) - 1), 0);
    EXPECT_STREQ("a.jpg", target) << "links are copied as links";
    // The folder was placed under its own name inside y, next to what was already there.
    EXPECT_EQ("Photos,other", listing(t / "y"));

    // /x/Photos/. to /z replaces /z by the contents.
    ::mkdir((t / "z").c_str(), 0755);
    writeFile(t / "z/stale", "S");
    // The trailing dot changes the meaning of the destination: the contents land directly in z,
    // where the form without it would have made z/Photos.
    EXPECT_TRUE(FileSystemTools::copy_file(W(t / "x/Photos/."), W(t / "z")));
    EXPECT_EQ("2020,a.jpg,link", listing(t / "z"));

    // Into itself would never end.
    EXPECT_EQ("5|Failed to copy file", outcome([&] { FileSystemTools::copy_file(W(t / "x"), W(t / "x/Photos")); }));
    // The source is unchanged, with no new folder x inside it, so the refusal comes before the
    // first thing is created.
    EXPECT_EQ("2020,a.jpg,link", listing(t / "x/Photos"));
}

TEST(FileSystemTools, CopyDirectoryLeavesOutVersionControlAndFinderFiles)
{
    TempDir t;
    // Parents stand before their children, because mkdir makes one level at a time and its result
    // is not checked.
    for (const char* d : {"p", "p/.svn", "p/b.svnx", "p/keep"})
        ::mkdir((t / d).c_str(), 0755);
    writeFile(t / "p/.svn/entries", "e");
    // The name b.svnx only contains .svn, yet the listing below expects it to be left out. The
    // match is therefore wider than the exact name, and narrowing it would change which folders
    // are copied.
    writeFile(t / "p/b.svnx/c", "c");
    writeFile(t / "p/.DS_Store", "d");
    writeFile(t / "p/keep/f", "f");
    writeFile(t / "p/g", "g");
    ::mkdir((t / "out").c_str(), 0755);
    EXPECT_TRUE(FileSystemTools::copy_directory(W(t / "p"), W(t / "out")));
    // The folder goes into out under its own name p. Three of its five entries are left out: .svn,
    // b.svnx and .DS_Store.
    EXPECT_EQ("g,keep", listing(t / "out/p"));
    EXPECT_EQ("f", readFile(t / "out/p/keep/f"));
}

TEST(FileSystemTools, MoveRenamesAndReplaces)
{
    TempDir t;
    // A missing source has its own message here and the number 5, where copy_file reports 6.
    EXPECT_EQ("5|from doesn't exist", outcome([&] { FileSystemTools::move(W(t / "none"), W(t / "b")); }));

    writeFile(t / "a", "A");
    writeFile(t / "b", "B");
    EXPECT_TRUE(FileSystemTools::move(W(t / "a"), W(t / "b")));
    EXPECT_EQ("b", listing(t.path()));
    EXPECT_EQ("A", readFile(t / "b"));

    // A folder onto a folder that has contents.
    ::mkdir((t / "d1").c_str(), 0755);
    writeFile(t / "d1/new", "N");
    ::mkdir((t / "d2").c_str(), 0755);
    // rename refuses a target folder that is not empty, so move has to deal with the old contents
    // itself.
    writeFile(t / "d2/old", "O");
    EXPECT_TRUE(FileSystemTools::move(W(t / "d1"), W(t / "d2")));
    // Only the moved file is left: the old folder is replaced, not merged with the new one.
    EXPECT_EQ("new", listing(t / "d2"));
    EXPECT_EQ("b,d2", listing(t.path()));

    // Into a folder that does not exist yet.
    EXPECT_TRUE(FileSystemTools::move(W(t / "b"), W(t / "deep/er/b")));
    EXPECT_EQ("A", readFile(t / "deep/er/b"));

    // A change of case only.
    writeFile(t / "x.txt", "X");
    EXPECT_TRUE(FileSystemTools::move(W(t / "x.txt"), W(t / "X.txt")));
    EXPECT_EQ("X", readFile(t / "X.txt"));
    // On a volume that tells case apart this is a plain rename. The next test covers the case
    // where both names lead to the same file.
    EXPECT_FALSE(exists(t / "x.txt"));
}

TEST(FileSystemTools, MoveBetweenTwoNamesOfOneFileLeavesOnlyTheDestination)
{
    // Two names of one file, as a volume that ignores case shows them; a
    // plain rename would do nothing at all.
    TempDir t;
    writeFile(t / "x.txt", "only copy");
    // A hard link gives one file two names, and rename succeeds without doing anything when both
    // names are links to the same file. The assertion stops the test if the link cannot be made,
    // since the checks would then prove nothing.
    ASSERT_EQ(0, ::link((t / "x.txt").c_str(), (t / "X.txt").c_str()));
    EXPECT_TRUE(FileSystemTools::move(W(t / "x.txt"), W(t / "X.txt")));
    EXPECT_EQ("X.txt", listing(t.path()));
    // The content matters as much as the name. On a volume that ignores case, clearing the
    // destination first would delete the source with it.
    EXPECT_EQ("only copy", readFile(t / "X.txt"));
}

namespace {
// A file system whose time setter fails with a given errno, for the rows a
// test machine cannot produce (a network that went away).
class FailingTimes : public qx::platform::FileSystem {
public:
    // Takes a Linux errno, not an engine number. Nearly every call returns it, so whichever call
    // an operation makes first is the one that fails.
    explicit FailingTimes(int e) : m_errno(e) {}
    int readTimes(const std::string&, qx::platform::FileTimes&) override { return m_errno; }
    int setModifiedTime(const std::string&, std::int64_t) override { return m_errno; }
    int setAccessedTime(const std::string&, std::int64_t) override { return m_errno; }
    // Says that creation times can be set, so that the failure of setCreatedTime has a chance to
    // show. On the real file system the test below expects a creation time that cannot be set to
    // pass without an error.
    bool canSetCreatedTime() const override { return true; }
    int setCreatedTime(const std::string&, std::int64_t) override { return m_errno; }
    int openUncached(const std::string&, int&) override { return m_errno; }
    int isMountPoint(const std::string&, bool&) override { return m_errno; }
    int isListedMountPoint(const std::string&, bool&) override { return m_errno; }
    int volumeOf(const std::string&, qx::platform::VolumeIdentity&) override { return m_errno; }
    int flushFileSystem(int) override { return m_errno; }

private:
    int m_errno;
};
} // namespace

TEST(FileSystemTools, TimeErrorsFollowTheTable)
{
    // Setting and reading differ on purpose. The setter tells apart a missing file, a full disk, a
    // read-only volume and a lost network, while the getter singles out only missing permission
    // and answers 5 for the rest. EACCES and EPERM become 30 here and not the 13 of the general
    // table.
    struct {
        int linuxErrno;
        const char* setWrite;
        const char* getAccess;
    } const cases[] = {
        {ENOENT, "6|Failed to change time file: no such device or address", "5|Failed to change time file"},
        {EACCES, "30|Failed to change time file: read only filesystem",
         "30|Failed to change time file: read only filesystem"},
        {EPERM, "30|Failed to change time file: read only filesystem",
         "30|Failed to change time file: read only filesystem"},
        {EROFS, "30|Failed to change time file: read only filesystem", "5|Failed to change time file"},
        {ENOSPC, "28|Failed to change time file: disk full", "5|Failed to change time file"},
        {EDQUOT, "28|Failed to change time file: disk full", "5|Failed to change time file"},
        {ENETUNREACH, "51|Failed to change time file: network unreachable", "5|Failed to change time file"},
        {EIO, "5|Failed to change time file", "5|Failed to change time file"},
    };
    for (const auto& c : cases) {
        // The fake is in place for one pass of the loop and is replaced in the next one. With it
        // installed, /x is only a name and no such file is needed.
        qx::platform::Env::Scoped<qx::platform::FileSystem> fake(std::make_shared<FailingTimes>(c.linuxErrno));
        EXPECT_EQ(c.setWrite, outcome([] { FileSystemTools::setFileLastWriteTime(L"/x", 5); })) << c.linuxErrno;
        EXPECT_EQ(c.getAccess, outcome([] { FileSystemTools::getFileLastAccessTime(L"/x"); })) << c.linuxErrno;
        // The creation time has no table of its own: whatever the errno, reading and setting it
        // both give 5.
        EXPECT_EQ("5|Failed to change time file", outcome([] { FileSystemTools::getFileCreationTime(L"/x"); }));
        EXPECT_EQ("5|Failed to change time file", outcome([] { FileSystemTools::setFileCreationTime(L"/x", 5); }));
    }
}

TEST(FileSystemTools, FileTimesAreReadAndSetOneAtATime)
{
    TempDir t;
    writeFile(t / "f", "x");
    const std::wstring f = W(t / "f");
    // The order matters. The modification time is set first so that setting the access time
    // afterwards has a chance to disturb it, which the next check would notice.
    FileSystemTools::setFileLastWriteTime(f, 1300000000);
    FileSystemTools::setFileLastAccessTime(f, 1100000000);
    EXPECT_EQ(1300000000, statOf(t / "f").st_mtime) << "setting the access time keeps the modification time";
    EXPECT_EQ(1100000000, FileSystemTools::getFileLastAccessTime(f));
    // Nothing here can give the file a known creation time, so the check asks only for a value
    // that is not negative.
    EXPECT_GE(FileSystemTools::getFileCreationTime(f), 0);
    EXPECT_NO_THROW(FileSystemTools::setFileCreationTime(f, 1000000000)) << "not settable here, not an error";

    EXPECT_EQ("6|Failed to change time file: no such device or address",
              outcome([&] { FileSystemTools::setFileLastWriteTime(W(t / "none"), 1); }));
    // A missing file is an error even though a creation time that cannot be set is not. It is 5
    // here and for the getter, while the setter of the modification time reports 6 for the same
    // file.
    EXPECT_EQ("5|Failed to change time file", outcome([&] { FileSystemTools::setFileCreationTime(W(t / "none"), 1); }));
    EXPECT_EQ("5|Failed to change time file", outcome([&] { FileSystemTools::getFileLastAccessTime(W(t / "none")); }));
}

TEST(FileSystemTools, ReadOnlyOpensNeverCreate)
{
    TempDir t;
    // Both ways of opening must report a missing file as 2 and must not create it. Afterwards both
    // must deliver the same bytes.
    for (bool bypass : {false, true}) {
        EXPECT_EQ("2|Failed to open file", outcome([&] { FileSystemTools::getInStream(W(t / "none"), bypass); }));
        EXPECT_FALSE(exists(t / "none"));
    }
    writeFile(t / "f", "content");
    for (bool bypass : {false, true}) {
        auto in = FileSystemTools::getInStream(W(t / "f"), bypass);
        // Asking for 16 bytes of a file of 7 must return 7. The rest of the buffer stays zero,
        // which ends the string for the comparison.
        char buf[16] = {};
        EXPECT_EQ(7, in->read(buf, sizeof(buf)));
        EXPECT_STREQ("content", buf);
    }
}

TEST(FileSystemTools, CreateEmptyFileEmptiesAndUsesTheUmask)
{
    TempDir t;
    writeFile(t / "f", "old");
    FileSystemTools::createEmptyFile(W(t / "f"));
    EXPECT_EQ(0, statOf(t / "f").st_size);
    // A umask of 022 turns 0666 into 0644. A missing file would show mode 0, so this also confirms
    // that the size above belongs to a real file.
    EXPECT_EQ(0666 & ~currentUmask(), statOf(t / "f").st_mode & 0777);
    // Unlike copy_file and move, createEmptyFile does not make missing parents.
    EXPECT_EQ("5|Failed to create empty file.",
              outcome([&] { FileSystemTools::createEmptyFile(W(t / "no/such/folder/f")); }));

    auto out = FileSystemTools::getOutStream(W(t / "g"));
    out->write("abc", 3);
    // Closed before the file is read back, so that nothing the stream may still hold is missed.
    out->close();
    EXPECT_EQ("abc", readFile(t / "g"));
    EXPECT_EQ(0666 & ~currentUmask(), statOf(t / "g").st_mode & 0777);
}

TEST(FileSystemTools, WholeFileContentRoundTripsAndReplacesAsAWhole)
{
    TempDir t;
    std::string bytes;
    EXPECT_EQ("2|Failed to read file", outcome([&] { FileSystemTools::getFileContent(W(t / "none"), bytes); }));

    // The explicit length of 5 keeps the zero byte inside the string; without it the string would
    // end after the a. The zero, the 0xFF that is not valid UTF-8 and the newline would each show
    // a conversion as text.
    const std::string binary("a\0b\xff\n", 5);
    FileSystemTools::setFileContent(binary, W(t / "f"));
    FileSystemTools::getFileContent(W(t / "f"), bytes);
    EXPECT_EQ(binary, bytes);
    EXPECT_EQ(0666 & ~currentUmask(), statOf(t / "f").st_mode & 0777);

    ::chmod((t / "f").c_str(), 0600);
    // Empty content is a valid write. On reading, bytes still holds the five bytes from before, so
    // getFileContent has to clear it and not merely append nothing.
    FileSystemTools::setFileContent("", W(t / "f"));
    FileSystemTools::getFileContent(W(t / "f"), bytes);
    EXPECT_EQ("", bytes);
    EXPECT_EQ(0600u, statOf(t / "f").st_mode & 0777) << "the old file's rights are kept";
    // However the replacement is done, no second file may stay behind in the folder.
    EXPECT_EQ("f", listing(t.path()));

    // Into a folder that does not exist: an error, nothing made.
    EXPECT_EQ("2|Failed to write file", outcome([&] { FileSystemTools::setFileContent("x", W(t / "no/f")); }));
}

TEST(FileSystemTools, XmlDocumentsGoThroughTheWholeFileOperations)
{
    TempDir t;
    TiXmlDocument doc;
    // LinkEndChild hands the node over to the document, which deletes it, so these pointers are
    // not freed here.
    doc.LinkEndChild(new TiXmlDeclaration("1.0", "UTF-8", ""));
    auto* root = new TiXmlElement("profile");
    // The two escapes are the UTF-8 bytes of an accented e. They must come back unchanged after
    // printing, writing, reading and parsing.
    root->SetAttribute("name", "caf\xc3\xa9");
    doc.LinkEndChild(root);
    TiXmlPrinter printer;
    doc.Accept(&printer);
    FileSystemTools::setFileContent(printer.Str(), W(t / "p.xml"));

    std::string bytes;
    FileSystemTools::getFileContent(W(t / "p.xml"), bytes);
    TiXmlDocument back;
    back.Parse(bytes.c_str());
    // Must stop here on a parse error, because the next line uses the root element without
    // checking it.
    ASSERT_FALSE(back.Error());
    EXPECT_STREQ("caf\xc3\xa9", back.RootElement()->Attribute("name"));
}

TEST(FileSystemTools, IsBeneath)
{
    TempDir t;
    ::mkdir((t / "a").c_str(), 0755);
    ::mkdir((t / "a/b").c_str(), 0755);
    writeFile(t / "a/b/c", "x");
    ::symlink((t / "a").c_str(), (t / "alias").c_str());
    // Beneath includes the folder itself, and neither path has to exist. Whole path parts are
    // compared: /no/such/xy starts with the text /no/such/x but is a different folder. A relative
    // or empty path is never beneath.
    struct {
        std::string folder, path;
        bool expected;
    } const cases[] = {
        {t / "a", t / "a/b/c", true},
        {t / "a", t / "a", true},
        {t / "a/b", t / "a", false},
        {t / "alias", t / "a/b/c", true}, // same folder through a link
        {t / "a", t / "a/b/new/deeper", true},
        {"/no/such/x", "/no/such/x", true},
        {"/no/such/x", "/no/such/x/y", true},
        {"/no/such/x", "/no/such/xy", false},
        {t / "a", "relative/path", false},
        {t / "a", "", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, FileSystemTools::isBeneath(W(c.folder), W(c.path))) << c.folder << " " << c.path;
}

TEST(FileSystemTools, PathsThatAreNotTextAreRefusedAndNothingIsTouched)
{
    TempDir t;
    // A lossy conversion could put question marks in place of what it cannot encode and so hit a
    // file with this name. Its survival shows that the text is refused and not replaced.
    writeFile(t / "???", "must survive");
    writeFile(t / "src", "s");
    std::wstring bad = t.wpath() + L"/";
    // Half of a surrogate pair is not a character by itself, so it has no valid UTF-8 form.
    bad += static_cast<wchar_t>(0xD800);
    const std::function<void()> steps[] = {
        [&] { FileSystemTools::remove(bad); },
        [&] { FileSystemTools::create_directories(bad); },
        [&] { FileSystemTools::copy_file(W(t / "src"), bad); },
        [&] { FileSystemTools::move(W(t / "src"), bad); },
        [&] { FileSystemTools::setFileContent("x", bad); },
        [&] { FileSystemTools::createEmptyFile(bad); },
    };
    for (const auto& step : steps)
        EXPECT_EQ("5|The path is not valid Unicode text", outcome(step));
    // The source is still there too, so neither copy_file nor move touched it before looking at
    // the destination.
    EXPECT_EQ("???,src", listing(t.path()));
    EXPECT_EQ("must survive", readFile(t / "???"));
}

TEST(FileSystemTools, CurrentDirectory)
{
    TempDir t;
    // Remembered because the current directory is shared by the whole process.
    const std::wstring before = FileSystemTools::get_current_directory();
    // True means that the directory reads back as the same text that was asked for. The call
    // through a link below changes the directory and still answers false.
    EXPECT_TRUE(FileSystemTools::set_current_directory(t.wpath()));
    EXPECT_EQ(t.wpath(), FileSystemTools::get_current_directory());
    ::symlink(t.path().c_str(), (t / "link").c_str());
    EXPECT_FALSE(FileSystemTools::set_current_directory(W(t / "link"))) << "the change happens, the text differs";
    EXPECT_EQ("2|Failed to set current directory",
              outcome([&] { FileSystemTools::set_current_directory(W(t / "none")); }));
    // Restored before t goes out of scope, so the process does not stay in a folder that is being
    // removed, and later tests start where they would have.
    FileSystemTools::set_current_directory(before);
}
