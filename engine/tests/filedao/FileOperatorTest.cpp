/*
 * Runs copies, updates, moves and deletions through an operator laid over a driver, on real files
 * in temporary folders. A conveyor joins a source operator to a destination one: a create asks the
 * source where the content really lies, an update reads the path as given. An update writes to a
 * hidden partial file beside the target, so the old copy stays whole until the new one is
 * complete. PartialFileName makes and recognises the names of those files and puts the target's
 * name into errors. The last tests follow calls, errors, stops and transactions through wrapped
 * drivers.
 */
#include "filedao/FileOperator.h"
#include "dao/Conveyor.h"
#include "diskfiledao/DiskFileDriver.h"
#include "drivers/ITransaction.h"
#include "drivers/TransactionManager.h"
#include "filedao/EncyptionDecorator.h"
#include "filedao/PartialFileName.h"
#include "support/Sandbox.h"
#include "support/TestDrivers.h"

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <set>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using qx::dao::Conveyor;
using qx::diskfiledao::DiskFileDriver;
using qx::filedao::FileOperator;
using qx::filedao::PartialFileName;
using namespace qxtest;
// Paths are built as strings by the sandbox and turned into boost paths only where a signature or
// a comparison needs one.
typedef boost::filesystem::path P;

namespace {

// A store that keeps contents elsewhere than its paths say (as a catalogue does).
class MappingOperator : public FileOperator {
public:
    MappingOperator(std::shared_ptr<qx::drivers::IFileDriver> d, std::string root)
        : FileOperator(std::move(d))
        , m_root(std::move(root))
    {
    }
    // With the root /t, the file /t/f has its content in /t/real-f. Only the last element of the
    // path is used, so files of one name in different folders would share one content; the tests
    // keep their names distinct.
    path getRealUri(const path& file) const override { return P(m_root) / ("real-" + file.filename().string()); }

private:
    std::string m_root;
};

time_t mtimeOf(const std::string& path)
{
    // Zeroed because the result of stat is not looked at: a missing file then gives time 0, which
    // no test expects, instead of whatever was on the stack.
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mtime;
}

} // namespace

TEST(FileOperator, CreateTakesTheRealContentAndUpdateThePathAsGiven)
{
    TempDir t;
    // The two files hold different texts, so the content of a copy tells which of them was read.
    writeFile(t / "real-f", "real content");
    writeFile(t / "f", "content at the path");
    // UTIME_OMIT leaves the access time alone and only the modification time is set. Both files
    // get the same one, as either may turn out to be the source.
    const struct timespec times[2] = {{0, UTIME_OMIT}, {1200000000, 0}};
    ::utimensat(AT_FDCWD, (t / "f").c_str(), times, 0);
    ::utimensat(AT_FDCWD, (t / "real-f").c_str(), times, 0);

    // Only the source maps its paths; the destination writes exactly where it is told.
    auto source = std::make_shared<MappingOperator>(std::make_shared<DiskFileDriver>(), t.path());
    auto destination = std::make_shared<FileOperator>(std::make_shared<DiskFileDriver>());
    auto conveyor = std::make_shared<Conveyor>(source, destination, true);

    // The path given is f, yet the copy holds what is in real-f. The folder out does not exist
    // yet, so the create has to make it.
    destination->createFile(conveyor, t / "f", t / "out/created");
    EXPECT_EQ("real content", readFile(t / "out/created"));
    EXPECT_EQ(1200000000, mtimeOf(t / "out/created"));

    // Over an old copy and onto nothing: both end with the content at the path.
    writeFile(t / "out/updated", "old");
    // The same conveyor now reads f itself and does not ask for the real place. The two leading
    // arguments may be null for a plain update like this one.
    destination->updateFile(nullptr, nullptr, conveyor, t / "f", t / "out/updated");
    destination->updateFile(nullptr, nullptr, conveyor, t / "f", t / "out/fresh");
    EXPECT_EQ("content at the path", readFile(t / "out/updated"));
    EXPECT_EQ("content at the path", readFile(t / "out/fresh"));
    EXPECT_EQ(1200000000, mtimeOf(t / "out/updated"));
    EXPECT_EQ("created,fresh,updated", listing(t / "out")); // no hidden part left
}

// A new copy takes its source's times and permission bits (set-id bits
// dropped, the owner's read and write always), whether the copy's stream
// takes them from what the source's stream opened (a plain source) or they
// are read from the source first (a store whose contents lie elsewhere: the
// item's, never those of the file holding its content).
TEST(FileOperator, ANewCopyTakesItsSourcesTimesAndModeNeverThoseOfWhereTheContentLies)
{
    TempDir t;
    // The order counts: writing sets the modification time, so the times go last. The mode is set
    // by chmod because one given on creation would be cut by the umask.
    const auto make = [&](const std::string& name, const char* text, mode_t mode, time_t accessed, time_t modified) {
        writeFile(t / name, text);
        ::chmod((t / name).c_str(), mode);
        const struct timespec times[2] = {{accessed, 0}, {modified, 0}};
        ::utimensat(AT_FDCWD, (t / name).c_str(), times, 0);
    };
    // The source operator to copy from, and what the finished copy must show: its content, mode
    // and both times.
    struct Case {
        const char* name;
        std::shared_ptr<FileOperator> source;
        const char* content;
        mode_t mode;
        time_t accessed, modified;
    };
    // The plain file is made with mode 04750 and expected as 0750, the set-user-id bit gone. The
    // mapped copy takes its text from real-mapped, but its mode and times from mapped.
    const Case cases[] = {
        {"plain", std::make_shared<FileOperator>(std::make_shared<DiskFileDriver>()), "plain content", 0750,
         1100000000, 1200000000},
        {"mapped", std::make_shared<MappingOperator>(std::make_shared<DiskFileDriver>(), t.path()), "real content",
         0640, 1300000000, 1400000000},
    };
    auto destination = std::make_shared<FileOperator>(std::make_shared<DiskFileDriver>());
    for (const bool verify : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (verify ? " verified" : ""));
            // Made again each time: reading a file moves its access time.
            make("plain", "plain content", 04750, 1100000000, 1200000000);
            make("mapped", "content at the path", 0640, 1300000000, 1400000000);
            // Mode and both times all differ from those of mapped, so a copy that took even one of
            // them from the file holding the content would be caught.
            make("real-mapped", "real content", 0604, 1500000000, 1600000000);
            // The verified round needs a name of its own, because a create refuses a file that
            // already exists.
            const std::string copy = t / ("out/" + std::string(c.name) + (verify ? "-v" : ""));
            destination->createFile(std::make_shared<Conveyor>(c.source, destination, verify), t / c.name, copy);
            struct stat st {};
            ASSERT_EQ(0, ::stat(copy.c_str(), &st));
            EXPECT_EQ(c.content, readFile(copy));
            // The mask 07777 drops the file type but keeps the set-id and sticky bits, so a set-id
            // bit that was wrongly copied would show.
            EXPECT_EQ(c.mode, st.st_mode & 07777);
            if (!verify) { // the read-back of a verified copy reads it
                EXPECT_EQ(c.accessed, st.st_atime);
            }
            EXPECT_EQ(c.modified, st.st_mtime);
        }
}

TEST(FileOperator, AnUpdateThatFailsKeepsTheOldCopy)
{
    TempDir t;
    writeFile(t / "old", "old copy");
    auto destination = std::make_shared<FileOperator>(std::make_shared<DiskFileDriver>());
    auto conveyor = std::make_shared<Conveyor>(destination, destination, true);
    // The source cannot be read, so the error must come up before the target is touched.
    EXPECT_EQ("2|Failed to read from source",
              outcome([&] { destination->updateFile(nullptr, nullptr, conveyor, t / "missing", t / "old"); }));
    EXPECT_EQ("old copy", readFile(t / "old"));
    // The old file stands alone in the folder: a temporary made for the failed update is gone
    // again.
    EXPECT_EQ("old", listing(t.path()));
}

TEST(FileOperator, AnUpdateTouchesNoFileItDidNotMake)
{
    TempDir t;
    writeFile(t / "f", "new content");
    ::mkdir((t / "out").c_str(), 0755);
    // Files of the user's that look like temporaries of an update.
    const std::string own[] = {".report.doc.qxpart", ".report.doc.0123456789abcdef.qxpart.bak",
                               ".qxpart-1234", "report.doc.0123456789abcdef.qxpart"};
    for (const std::string& name : own)
        writeFile(t / ("out/" + name), "the user's own " + name);
    writeFile(t / "out/report.doc", "old");
    auto destination = std::make_shared<FileOperator>(std::make_shared<DiskFileDriver>());
    auto conveyor = std::make_shared<Conveyor>(destination, destination, true);

    destination->updateFile(nullptr, nullptr, conveyor, t / "f", t / "out/report.doc");
    // And one that fails, after its temporary was made.
    EXPECT_EQ("2|Failed to read from source", outcome([&] {
                  destination->updateFile(nullptr, nullptr, conveyor, t / "gone", t / "out/report.doc");
              }));

    // The first update's content is still there, so the second one failed without harming it.
    EXPECT_EQ("new content", readFile(t / "out/report.doc"));
    for (const std::string& name : own)
        EXPECT_EQ("the user's own " + name, readFile(t / ("out/" + name)));
    // The listing is sorted by bytes: hidden names come first, and a name comes before its own
    // longer forms. An extra temporary would show here.
    EXPECT_EQ(".qxpart-1234,.report.doc.0123456789abcdef.qxpart.bak,.report.doc.qxpart,report.doc,"
              "report.doc.0123456789abcdef.qxpart",
              listing(t / "out"));
}

TEST(FileOperator, AnUpdateCutOffByACrashLeavesARecognisableLeftover)
{
    for (const bool enciphered : {false, true}) {
        SCOPED_TRACE(enciphered ? "enciphered" : "plain");
        TempDir t;
        // Large enough for more than one write. If the copy ended in a single one, the child would
        // leave with exit code 3 and the parent's check would fail.
        writeFile(t / "src", std::string(300000, 'n'));
        ::mkdir((t / "out").c_str(), 0755);
        writeFile(t / "out/a.txt", "old");
        const pid_t child = ::fork();
        ASSERT_NE(-1, child);
        // The child ends by the signal or by _exit, and neither runs destructors. So it cannot
        // tidy up the folder that the parent is about to look at, nor go on to run the tests that
        // follow.
        if (child == 0) {
            // The process dies for real in the middle of the copy.
            std::shared_ptr<qx::drivers::IFileDriver> store = std::make_shared<DiskFileDriver>();
            if (enciphered)
                store = std::make_shared<qx::filedao::EncyptionDecorator>(
                    store, aesCypher("0123456789abcdef"), true);
            // The hook lies outside the cypher, so in both rounds it counts the writes handed to
            // the store as a whole.
            auto hooked = std::make_shared<HookedDriver>(store);
            // SIGKILL cannot be caught, so no handler or destructor gets to remove the
            // half-written file, much as in a power cut.
            hooked->afterWrite = [](int n) {
                if (n == 2)
                    ::raise(SIGKILL);
            };
            auto destination = std::make_shared<FileOperator>(hooked);
            auto source = std::make_shared<FileOperator>(std::make_shared<DiskFileDriver>());
            destination->updateFile(nullptr, nullptr, std::make_shared<Conveyor>(source, destination, false),
                                    t / "src", t / "out/a.txt");
            ::_exit(3);
        }
        int status = 0;
        ASSERT_EQ(child, ::waitpid(child, &status, 0));
        // WTERMSIG has a meaning only once WIFSIGNALED is true, so the two are tested in this
        // order. The status is printed to tell a normal exit from another signal.
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;

        // The update had not reached the step that replaces the target.
        EXPECT_EQ("old", readFile(t / "out/a.txt"));
        std::vector<std::string> leftovers;
        for (const auto& entry : boost::filesystem::directory_iterator(t / "out")) {
            if (PartialFileName::isLeftover(entry.path()))
                leftovers.push_back(entry.path().filename().string());
        }
        ASSERT_EQ(1u, leftovers.size()) << listing(t / "out");
        // Apart from the target there is the one leftover and nothing else. Its leading dot sorts
        // it before a.txt.
        EXPECT_EQ(leftovers[0] + ",a.txt", listing(t / "out"));
        // The seven characters are a dot, the target's name and a dot, so a leftover still tells
        // which file it was meant for.
        EXPECT_EQ(".a.txt.", leftovers[0].substr(0, 7));
    }
}

TEST(PartialFileName, MakesUniqueNamesOfTheOneShape)
{
    std::set<std::string> names;
    for (int i = 0; i < 100; ++i) {
        const P made = PartialFileName::make(P("/backup/FILES/report.doc"));
        // The temporary lies in the target's own folder and so on the same file system, where a
        // rename can put the finished file in place.
        EXPECT_EQ("/backup/FILES", made.parent_path().string());
        const std::string name = made.filename().string();
        // The shape is a dot, the name, a dot, 16 hexadecimal digits and the 7 characters of the
        // suffix. For report.doc that makes 12 + 16 + 7 = 35.
        ASSERT_EQ(std::string(".report.doc.").size() + 16 + 7, name.size()) << name;
        EXPECT_EQ(".report.doc.", name.substr(0, 12));
        EXPECT_EQ(".qxpart", name.substr(name.size() - 7));
        EXPECT_EQ(std::string::npos, name.substr(12, 16).find_first_not_of("0123456789abcdef")) << name;
        EXPECT_TRUE(PartialFileName::isLeftover(made));
        names.insert(name);
    }
    // The set drops duplicates, so a count of 100 means that no name came twice.
    EXPECT_EQ(100u, names.size());

    // A long name is cut so that the whole fits in 255 bytes, never inside a character.
    for (const size_t length : {230, 231, 255}) {
        std::string longName;
        // A two-byte character starts at each multiple of 7. The three lengths leave 6, 0 and 3
        // when divided by 7, so each name ends on a whole character.
        while (longName.size() < length)
            longName += longName.size() % 7 == 0 ? "\xc3\xa9" : "a"; // "é" is two bytes
        longName.resize(length);
        const std::string name = PartialFileName::make(P("/x") / longName).filename().string();
        EXPECT_LE(name.size(), 255u) << length;
        EXPECT_TRUE(PartialFileName::isLeftover(P(name))) << length;
        // Takes off the leading dot and, at the end, the dot, the digits and the suffix; what
        // remains is the part of the long name that was kept.
        const std::string kept = name.substr(1, name.size() - 1 - 1 - 16 - 7);
        EXPECT_EQ(longName.compare(0, kept.size(), kept), 0) << length;
        if (!kept.empty()) {
            // Bytes of the form 10xxxxxx continue a UTF-8 character, so the first byte left out
            // must not be one. If nothing was cut, the index equals the length and the string
            // yields its closing zero byte, which passes.
            EXPECT_NE(0x80, static_cast<unsigned char>(longName[kept.size()]) & 0xc0) << length;
        }
    }
}

TEST(PartialFileName, RecognisesExactlyItsShape)
{
    // Dots inside the name are fine, as .x.y. shows, because the fixed end is what counts. Digits
    // are accepted in lower case only and must number exactly sixteen.
    const struct {
        const char* name;
        bool leftover;
    } cases[] = {
        {".a.0123456789abcdef.qxpart", true},
        {"/some/folder/.report.doc.fedcba9876543210.qxpart", true},
        {".x.y.0000000000000000.qxpart", true},
        {"..0123456789abcdef.qxpart", false},   // no name
        {".a.0123456789ABCDEF.qxpart", false},  // upper-case digits
        {".a.0123456789abcde.qxpart", false},   // fifteen digits
        {".a.0123456789abcdef0.qxpart", false}, // seventeen digits
        {".a.0123456789abcdefg.qxpart", false},
        {".a0123456789abcdef.qxpart", false}, // no "." before the digits
        {"a.0123456789abcdef.qxpart", false}, // not hidden
        {".a.0123456789abcdef.qxpart.bak", false},
        {".a.0123456789abcdef.QXPART", false},
        {".report.doc.qxpart", false}, // the old fixed name: a user's file now
        {".qxpart", false},
        {"", false},
    };
    // Only the last element is judged: the row with folders in front is a leftover just like the
    // bare names.
    for (const auto& c : cases)
        EXPECT_EQ(c.leftover, PartialFileName::isLeftover(P(c.name))) << c.name;
}

namespace {

// An error of a kind of its own that names paths.
class NamedStoreError : public qx::tools::FileException {
  public:
    // The code is fixed at 5 and the second path left out, so the text expected below depends on
    // the one path passed in.
    NamedStoreError(const std::wstring& path) : FileException("Store error", path, std::wstring(), 5) {}
};

// "<kind> <code> <what>" of what rethrowNamed throws on handling `error`.
template <class E> std::string renamedBy(const E& error, const P& partial, const P& destination)
{
    // rethrowNamed is not given the error, it works on the one being handled, hence the inner try.
    // Throwing a copy keeps the type E, so a derived error arrives as itself and not cut down to
    // its base.
    try {
        try {
            throw error;
        } catch (...) {
            PartialFileName::rethrowNamed(partial, destination);
        }
    } catch (const NamedStoreError& e) {
        // This handler has to stand before the one for FileException, the base class, which would
        // otherwise catch the error and label it "file".
        return "own " + std::to_string(e.getErrorCode()) + " " + e.what();
    } catch (const qx::tools::FileException& e) {
        return "file " + std::to_string(e.getErrorCode()) + " " + e.what();
    } catch (const std::exception& e) {
        return std::string("other ") + e.what();
    }
    // Reached only if rethrowNamed returns. The text matches no expected value, so swallowing an
    // error fails the test.
    return "nothing thrown";
}

} // namespace

TEST(PartialFileName, AnErrorUnderTheTemporaryNameNamesTheFileItIsFor)
{
    using qx::tools::FileException;
    const P partial("/b/FILES/.r.doc.0123456789abcdef.qxpart");
    const P destination("/b/FILES/r.doc");
    // The errors carry wide text while rethrowNamed takes boost paths, so both forms are prepared
    // from the same two values.
    const std::wstring part = W(partial.string()), dest = W(destination.string());
    // The temporary's path is exchanged for the destination's in either position. In "named once"
    // the two paths become equal, and only one is kept. An error of a derived kind passes through
    // unchanged with the temporary's path still in it, since building a new one would lose its
    // type.
    const struct {
        const char* what;
        std::string outcome;
        std::string expected;
    } cases[] = {
        {"the temporary alone",
         renamedBy(FileException("Failed to write to destination", part, L"", 2), partial, destination),
         "file 2 Failed to write to destination\nPath1: /b/FILES/r.doc"},
        {"the source stays",
         renamedBy(FileException("The source changed size", L"/home/a/r.doc", part, 5), partial, destination),
         "file 5 The source changed size\nPath1: /home/a/r.doc\nPath2: /b/FILES/r.doc"},
        {"named once", renamedBy(FileException("Failed to move", part, dest, 2), partial, destination),
         "file 2 Failed to move\nPath1: /b/FILES/r.doc"},
        {"another path",
         renamedBy(FileException("Failed to open", L"/b/FILES", L"", 13), partial, destination),
         "file 13 Failed to open\nPath1: /b/FILES"},
        {"no path", renamedBy(FileException("Disk full", L"", L"", 28), partial, destination),
         "file 28 Disk full"},
        {"a kind of its own", renamedBy(NamedStoreError(part), partial, destination),
         "own 5 Store error\nPath1: " + partial.string()},
        {"not a file error", renamedBy(std::runtime_error("bad"), partial, destination), "other bad"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, c.outcome) << c.what;
}

TEST(FileOperator, FoldersAndTheDriversOwnOperations)
{
    TempDir t;
    FileOperator op(std::make_shared<DiskFileDriver>());
    // The source need not exist for a folder to be made, and the missing parent a is made along
    // with b.
    op.createFolder(t / "no-such-source", t / "a/b");
    EXPECT_TRUE(op.isDirectory(t / "a/b"));
    EXPECT_TRUE(op.isEmpty(t / "a/b"));
    writeFile(t / "a/f", "f");
    op.copyFile(t / "a/f", t / "a/g");
    // If the folder were wrongly called empty, the empty text would fail the comparison. The link
    // between the two calls is that b, f and g are all there.
    EXPECT_EQ("b,f,g", op.isEmpty(t / "a") ? "" : listing(t / "a"));
    EXPECT_TRUE(op.moveFile(t / "a/g", t / "a/h"));
    EXPECT_TRUE(op.find(t / "a/h"));
    EXPECT_TRUE(op.removeFile(t / "a/h"));
    EXPECT_TRUE(op.moveFolder(t / "a/b", t / "c"));
    EXPECT_TRUE(op.removeFolder(t / "c"));
    EXPECT_EQ(P(t / "x"), op.getRealUri(t / "x"));
    // Only f is left: b was moved out to c, and g became h and was then removed.
    EXPECT_EQ(1u, op.listDirectory(t / "a").size());
    EXPECT_THROW(op.createFile(nullptr, t / "a/f", t / "a/z"), std::invalid_argument);
    // A missing driver is refused on construction, so the other methods can count on having one.
    EXPECT_THROW(FileOperator(nullptr), std::invalid_argument);
}

TEST(FileOperator, NeverReplacesAFileByACreateOrAMove)
{
    TempDir t;
    writeFile(t / "src", "new");
    writeFile(t / "kept", "only copy");
    writeFile(t / "other", "other");
    ::mkdir((t / "folder").c_str(), 0755);
    ::mkdir((t / "folder2").c_str(), 0755);
    auto op = std::make_shared<FileOperator>(std::make_shared<DiskFileDriver>());
    auto conveyor = std::make_shared<Conveyor>(op, op, true);
    // A create onto a taken name throws, while the moves below report the same clash by returning
    // false. Callers have to handle both ways.
    EXPECT_EQ("17|Failed to create file: it already exists", outcome([&] { op->createFile(conveyor, t / "src", t / "kept"); }));
    EXPECT_EQ("only copy", readFile(t / "kept"));
    EXPECT_FALSE(op->moveFile(t / "other", t / "kept"));
    // The target folder is empty, and a plain POSIX rename would replace it. The move must refuse
    // it all the same.
    EXPECT_FALSE(op->moveFolder(t / "folder", t / "folder2"));
    EXPECT_EQ("folder,folder2,kept,other,src", listing(t.path()));
    EXPECT_EQ("only copy", readFile(t / "kept"));
    // Another name for the same file is no other file.
    ::link((t / "other").c_str(), (t / "alias").c_str());
    // Both names lead to one file, so nothing can be lost and the move counts as done, although
    // the target name exists.
    EXPECT_TRUE(op->moveFile(t / "other", t / "alias"));
    EXPECT_EQ("other", readFile(t / "alias"));
}

TEST(FileOperator, ItsDriverTakesPartInTransactionsWhileItLives)
{
    // Does nothing when begun, committed or rolled back, as only the number of open transactions
    // matters here.
    struct Transaction : qx::drivers::ITransaction {
        void begin() override {}
        void rollback() override {}
        void commit() override {}
    };
    struct TransactedDriver : CapabilitiesDriver {
        TransactedDriver()
            : CapabilitiesDriver(std::make_shared<DiskFileDriver>(), true, true, false, true)
        {
        }
        std::shared_ptr<qx::drivers::ITransaction> makeTransaction() const override
        {
            return std::make_shared<Transaction>();
        }
    };
    // The manager is a shared instance, so each begin in this test is paired with a commit; one
    // left open would carry over into later tests.
    auto manager = qx::drivers::TransactionManager::getInstance();
    auto driver = std::make_shared<TransactedDriver>();
    {
        // The operator's life ends with this block, while the driver lives on in the outer
        // variable. The count of 0 afterwards therefore shows that the operator's lifetime
        // decides, not the driver's.
        FileOperator op(driver);
        FileOperator plain(std::make_shared<DiskFileDriver>()); // kept out: no transactions
        manager->begin();
        // Two operators are alive, but only the one whose driver offers transactions is counted.
        EXPECT_EQ(1u, manager->getOpenTransactionCount());
        manager->commit();
    }
    manager->begin();
    EXPECT_EQ(0u, manager->getOpenTransactionCount());
    manager->commit();
}

TEST(FileDriverDecorator, PassesEverythingThroughUnchanged)
{
    TempDir t;
    auto disk = std::make_shared<DiskFileDriver>(true);
    qx::filedao::FileDriverDecorator d(disk);
    const auto caps = d.getCapabilities();
    EXPECT_TRUE(caps->isDirectCopySupported());
    EXPECT_TRUE(caps->isStreamingSupported());
    EXPECT_FALSE(caps->isStreamUserSupported());
    EXPECT_FALSE(caps->isTransactionSupported());
    // Errors have to arrive with the wrapped driver's own text; the decorator neither hides nor
    // rewords them.
    EXPECT_EQ("other|DiskFileDriver does not support readFromInputStream",
              outcome([&] { d.readFromInputStream(t / "x", nullptr); }));
    EXPECT_EQ("other|Transaction not supported, bad driver", outcome([&] { d.makeTransaction(); }));
    EXPECT_EQ("other|Failed to iterate path", outcome([&] { d.listDirectory(t / "missing"); }));
    writeFile(t / "f", "abc");
    // The same file is digested directly and through the decorator, so the wrapped driver itself
    // is the measure and no digest has to be written down.
    EXPECT_EQ(disk->getFileMD5(t / "f"), d.getFileMD5(t / "f"));
    EXPECT_EQ(disk->getSHA256(t / "f", true), d.getSHA256(t / "f", true));
    // A stop must reach the wrapped driver, as that is the one doing the work. It comes after the
    // digests, which read through the same driver.
    d.stop();
    EXPECT_TRUE(disk->isInterrupted());
    EXPECT_THROW(qx::filedao::FileDriverDecorator(nullptr), std::invalid_argument);
}

TEST(FileOperator, DrivesComeFromTheDriverThroughEveryDecorator)
{
    using qx::tools::FileSystemTools;
    // A driver that sees its own drives, so the answer can only have come from it.
    struct DrivesDriver : qx::filedao::FileDriverDecorator {
        DrivesDriver()
            : FileDriverDecorator(std::make_shared<DiskFileDriver>())
        {
        }
        std::list<FileSystemTools::LogicalDrive> getLogicalDrives() const override
        {
            if (fail)
                throw std::runtime_error("no drive list");
            return {FileSystemTools::LogicalDrive(L"/", L"system", L"", L"", L"", qx::tools::Drive::FIXED, L"disk",
                                                  L"EXT4", true),
                    FileSystemTools::LogicalDrive(L"/media/KEY", L"KEY", L"781", L"5567", L"S1",
                                                  qx::tools::Drive::REMOVABLE, L"Cruzer", L"VFAT", false)};
        }
        bool fail = false;
    };
    auto source = std::make_shared<DrivesDriver>();
    auto enciphered = std::make_shared<qx::filedao::EncyptionDecorator>(source, aesCypher("0123456789abcdef"), true);
    // The question passes the operator, a plain decorator and the cypher before it gets to the
    // source. A layer that answered by itself would list the drives of the real machine.
    FileOperator op(std::make_shared<qx::filedao::FileDriverDecorator>(enciphered));
    const std::list<FileSystemTools::LogicalDrive> drives = op.getLogicalDrives();
    ASSERT_EQ(2u, drives.size());
    EXPECT_EQ(L"/", drives.front().path);
    EXPECT_EQ(L"system", drives.front().name);
    EXPECT_TRUE(drives.front().isSystemDisk);
    EXPECT_EQ(L"/media/KEY", drives.back().path);
    EXPECT_EQ(L"KEY", drives.back().name);
    EXPECT_EQ(L"S1", drives.back().serial);
    EXPECT_EQ(qx::tools::Drive::REMOVABLE, drives.back().driveType);
    // The driver at the bottom of the chain is this same object, so the flag works on the next
    // call. The exception must come up through all the layers, not turn into an empty list.
    source->fail = true;
    EXPECT_EQ("other|no drive list", outcome([&] { op.getLogicalDrives(); }));
}
