// New files written with no name and linked in once whole: by the file
// operator (the mirror's new copies) and by the restore's target writer;
// what a kill leaves at either side of the link, an ordinary user's link, and
// the named temporary where the file system makes no file without a name.
#include "dao/Conveyor.h"
#include "diskfiledao/DiskFileDriver.h"
#include "filedao/EncyptionDecorator.h"
#include "filedao/FileOperator.h"
#include "filedao/PartialFileName.h"
#include "platform/Env.h"
#include "platform/linux/LinuxFileSystem.h"
#include "restore/TargetFileWriter.h"
#include "support/Sandbox.h"
#include "support/TestDrivers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using qx::dao::Conveyor;
using qx::diskfiledao::DiskFileDriver;
using qx::filedao::FileOperator;
using qx::filedao::PartialFileName;
using qx::restore::TargetFileWriter;
using namespace qxtest;

namespace {

// The platform's file system, which counts the files it made and named with
// no name, may refuse to make them (with the errno given), and may run a
// step just before and just after a link.
class CountingUnnamed : public qx::platform::LinuxFileSystem {
  public:
    int refusal = 0;
    std::function<void()> beforeLink, afterLink;
    std::atomic<int> made{0}, linked{0};

    int openUnnamed(int at, const std::string& folder, int& fd) override
    {
        if (refusal != 0)
            return refusal;
        const int error = LinuxFileSystem::openUnnamed(at, folder, fd);
        if (error == 0)
            ++made;
        return error;
    }
    int linkUnnamed(int fd, int at, const std::string& name) override
    {
        if (beforeLink)
            beforeLink();
        const int error = LinuxFileSystem::linkUnnamed(fd, at, name);
        if (error == 0)
            ++linked;
        if (afterLink)
            afterLink();
        return error;
    }
};

// A driver that remembers the path the copy's content was written at.
class WrittenAtDriver : public qx::filedao::FileDriverDecorator {
  public:
    using FileDriverDecorator::FileDriverDecorator;
    std::shared_ptr<qx::dao::IOutputStream> newOutputStream(const path& file, unsigned long size,
                                                              bool verify) override
    {
        writtenAt = file.string();
        return FileDriverDecorator::newOutputStream(file, size, verify);
    }
    std::string writtenAt;
};

std::string unnamedContent(std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>('a' + (i * 7 + i / 4093) % 26);
    return bytes;
}

std::shared_ptr<FileOperator> plainOperator()
{
    return std::make_shared<FileOperator>(std::make_shared<DiskFileDriver>());
}

// One new file by each writer: the file operator's copy of `source` to
// `target`, or the restore's writer of `content` at `target`.
enum class Writer { kFileOperator, kRestoreTarget };

void writeNewFile(Writer writer, const std::string& source, const std::string& content, const std::string& root,
                  const std::string& target)
{
    if (writer == Writer::kFileOperator) {
        const auto op = plainOperator();
        op->createFile(std::make_shared<Conveyor>(op, op, true), source, target);
        return;
    }
    TargetFileWriter file(root, target, 0640);
    file.write(content.data(), content.size());
    file.setTimes(1200000000, 1200000000);
    file.commit();
}

const char* nameOf(Writer writer)
{
    return writer == Writer::kFileOperator ? "file operator" : "restore target";
}

} // namespace

TEST(UnnamedFile, ANewCopyIsWrittenWithNoNameAndTakesItsNameWhole)
{
    for (const bool enciphered : {false, true}) {
        for (const bool verify : {false, true}) {
            SCOPED_TRACE(std::string(enciphered ? "enciphered" : "plain") + (verify ? ", verified" : ""));
            TempDir t;
            const std::string data = unnamedContent(300000);
            writeFile(t / "src", data);
            ::chmod((t / "src").c_str(), 0640);
            const struct timespec times[2] = {{1100000000, 0}, {1200000000, 0}};
            ::utimensat(AT_FDCWD, (t / "src").c_str(), times, 0);
            const auto counting = std::make_shared<CountingUnnamed>();
            qx::platform::Env::Scoped<qx::platform::FileSystem> scoped(counting);

            std::shared_ptr<qx::drivers::IFileDriver> store = std::make_shared<DiskFileDriver>();
            if (enciphered)
                store = std::make_shared<qx::filedao::EncyptionDecorator>(store, aesCypher("0123456789abcdef"),
                                                                           true);
            const auto recorded = std::make_shared<WrittenAtDriver>(store);
            const auto destination = std::make_shared<FileOperator>(recorded);
            const auto source = plainOperator();
            destination->createFile(std::make_shared<Conveyor>(source, destination, verify), t / "src",
                                    t / "out/a.txt");

            EXPECT_EQ(1, counting->made.load());
            EXPECT_EQ(1, counting->linked.load());
            EXPECT_EQ("/proc/self/fd/", recorded->writtenAt.substr(0, 14));
            EXPECT_EQ("a.txt", listing(t / "out"));
            EXPECT_TRUE(unnamedFilesIn(t / "out").empty());
            struct stat st {};
            ASSERT_EQ(0, ::stat((t / "out/a.txt").c_str(), &st));
            EXPECT_EQ(0640u, st.st_mode & 07777);
            EXPECT_EQ(1200000000, st.st_mtime);
            EXPECT_EQ(1u, st.st_nlink);
            // The content read back through the store that wrote it.
            const auto back = std::make_shared<FileOperator>(store);
            back->createFile(std::make_shared<Conveyor>(back, source, false), t / "out/a.txt", t / "back");
            EXPECT_EQ(data, readFile(t / "back"));
        }
    }
}

TEST(UnnamedFile, NeverTakesTheNameOfAFileThatLiesThere)
{
    TempDir t;
    writeFile(t / "src", "new");
    ::mkdir((t / "out").c_str(), 0755);
    writeFile(t / "out/kept", "only copy");
    const auto counting = std::make_shared<CountingUnnamed>();
    qx::platform::Env::Scoped<qx::platform::FileSystem> scoped(counting);
    const auto op = plainOperator();
    EXPECT_EQ("17|Failed to create file: it already exists",
              outcome([&] { op->createFile(std::make_shared<Conveyor>(op, op, true), t / "src", t / "out/kept"); }));
    EXPECT_EQ(1, counting->made.load());
    EXPECT_EQ("only copy", readFile(t / "out/kept"));
    EXPECT_EQ("kept", listing(t / "out"));
    EXPECT_TRUE(unnamedFilesIn(t / "out").empty());

    // The restore replaces a file there (through a temporary name beside it,
    // the old file kept until the new one is whole).
    writeNewFile(Writer::kRestoreTarget, "", "restored", t.path(), t / "out/kept");
    EXPECT_EQ("restored", readFile(t / "out/kept"));
    EXPECT_EQ("kept", listing(t / "out"));
    EXPECT_TRUE(unnamedFilesIn(t / "out").empty());
}

// Where the file system makes no file without a name, the copy is written
// under a temporary name beside its destination and renamed, as before.
TEST(UnnamedFile, AFileSystemThatRefusesItGoesTheNamedWay)
{
    for (const int refusal : {EOPNOTSUPP, EISDIR, EINVAL}) {
        SCOPED_TRACE(refusal);
        TempDir t;
        const std::string data = unnamedContent(200000);
        writeFile(t / "src", data);
        const auto counting = std::make_shared<CountingUnnamed>();
        counting->refusal = refusal;
        qx::platform::Env::Scoped<qx::platform::FileSystem> scoped(counting);

        const auto recorded = std::make_shared<WrittenAtDriver>(std::make_shared<DiskFileDriver>());
        const auto destination = std::make_shared<FileOperator>(recorded);
        const auto source = plainOperator();
        destination->createFile(std::make_shared<Conveyor>(source, destination, true), t / "src", t / "out/a.txt");
        EXPECT_TRUE(PartialFileName::isLeftover(recorded->writtenAt)) << recorded->writtenAt;
        EXPECT_EQ((t / "out/a.txt"), PartialFileName::destinationOf(recorded->writtenAt).string());
        EXPECT_EQ(data, readFile(t / "out/a.txt"));

        TargetFileWriter writer(t.path(), t / "out/b.txt", 0600);
        EXPECT_TRUE(PartialFileName::isLeftover(writer.getTemporary())) << writer.getTemporary();
        writer.write(data.data(), data.size());
        writer.commit();
        EXPECT_EQ(data, readFile(t / "out/b.txt"));
        EXPECT_EQ("a.txt,b.txt", listing(t / "out"));
        EXPECT_EQ(0, counting->linked.load());
    }
}

// A process killed (kill -9, a crash, a power cut) after the content was
// written whole with no name and before its link leaves nothing at all;
// killed just after the link, it leaves the whole file under its name and
// nothing else.
TEST(UnnamedFile, AKillOnEitherSideOfTheLinkLeavesNoPartialFileAndNoLeftover)
{
    for (const Writer writer : {Writer::kFileOperator, Writer::kRestoreTarget}) {
        for (const bool linked : {false, true}) {
            SCOPED_TRACE(std::string(nameOf(writer)) + (linked ? ", after the link" : ", before the link"));
            TempDir t;
            const std::string data = unnamedContent(1 << 20);
            writeFile(t / "src", data);
            ::mkdir((t / "out").c_str(), 0755);
            const pid_t child = ::fork();
            ASSERT_NE(-1, child);
            if (child == 0) {
                // Stops itself at the hook; the parent kills it there.
                const auto hooked = std::make_shared<CountingUnnamed>();
                (linked ? hooked->afterLink : hooked->beforeLink) = [] { ::raise(SIGSTOP); };
                qx::platform::Env::set(hooked);
                try {
                    writeNewFile(writer, t / "src", data, t.path(), t / "out/a.txt");
                } catch (...) {
                }
                ::_exit(3); // never reached the hook
            }
            ASSERT_TRUE(killOnceStopped(child)) << "not stopped at its hook";
            if (linked) {
                EXPECT_EQ("a.txt", listing(t / "out"));
                EXPECT_EQ(data, readFile(t / "out/a.txt"));
            } else {
                EXPECT_EQ("", listing(t / "out"));
            }
        }
    }
}

TEST(UnnamedFile, AnOrdinaryUserLinksTheFilesItWroteWithNoName)
{
    TempDir t;
    const std::string data = unnamedContent(100000);
    writeFile(t / "src", data);
    ::chmod(t.path().c_str(), 0755);
    ::chmod((t / "src").c_str(), 0644);
    ::mkdir((t / "out").c_str(), 0777);
    ::chmod((t / "out").c_str(), 0777);
    QX_RUN_IN_CHILD(r, kDropRoot, [&]() -> std::string {
        const auto counting = std::make_shared<CountingUnnamed>();
        qx::platform::Env::set(counting);
        for (const Writer writer : {Writer::kFileOperator, Writer::kRestoreTarget}) {
            const std::string target = t / (writer == Writer::kFileOperator ? "out/copied" : "out/restored");
            const std::string failed = outcome([&] { writeNewFile(writer, t / "src", data, t / "out", target); });
            if (failed != "ok")
                return std::string(nameOf(writer)) + ": " + failed;
        }
        return std::to_string(counting->made.load()) + " made, " + std::to_string(counting->linked.load()) +
               " linked";
    });
    EXPECT_EQ("2 made, 2 linked", r.text);
    EXPECT_EQ("copied,restored", listing(t / "out"));
    EXPECT_EQ(data, readFile(t / "out/copied"));
    EXPECT_EQ(data, readFile(t / "out/restored"));
    struct stat st {};
    ASSERT_EQ(0, ::stat((t / "out/restored").c_str(), &st));
    EXPECT_EQ(65534u, st.st_uid);
}
