#include "dao/Conveyor.h"
#include "diskfiledao/DiskFileDriver.h"
#include "drivers/ITransaction.h"
#include "drivers/TransactionManager.h"
#include "filedao/EncyptionDecorator.h"
#include "filedao/FileOperator.h"
#include "support/Sandbox.h"
#include "support/TestDrivers.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

using qx::dao::Conveyor;
using qx::diskfiledao::DiskFileDriver;
using qx::filedao::FileOperator;
using namespace qxtest;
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
    path getRealUri(const path& file) const override { return P(m_root) / ("real-" + file.filename().string()); }

private:
    std::string m_root;
};

time_t mtimeOf(const std::string& path)
{
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mtime;
}

} // namespace

TEST(FileOperator, CreateTakesTheRealContentAndUpdateThePathAsGiven)
{
    TempDir t;
    writeFile(t / "real-f", "real content");
    writeFile(t / "f", "content at the path");
    const struct timespec times[2] = {{0, UTIME_OMIT}, {1200000000, 0}};
    ::utimensat(AT_FDCWD, (t / "f").c_str(), times, 0);
    ::utimensat(AT_FDCWD, (t / "real-f").c_str(), times, 0);

    auto source = std::make_shared<MappingOperator>(std::make_shared<DiskFileDriver>(), t.path());
    auto destination = std::make_shared<FileOperator>(std::make_shared<DiskFileDriver>());
    auto conveyor = std::make_shared<Conveyor>(source, destination, true);

    destination->createFile(conveyor, t / "f", t / "out/created");
    EXPECT_EQ("real content", readFile(t / "out/created"));
    EXPECT_EQ(1200000000, mtimeOf(t / "out/created"));

    // Over an old copy and onto nothing: both end with the content at the path.
    writeFile(t / "out/updated", "old");
    destination->updateFile(nullptr, nullptr, conveyor, t / "f", t / "out/updated");
    destination->updateFile(nullptr, nullptr, conveyor, t / "f", t / "out/fresh");
    EXPECT_EQ("content at the path", readFile(t / "out/updated"));
    EXPECT_EQ("content at the path", readFile(t / "out/fresh"));
    EXPECT_EQ(1200000000, mtimeOf(t / "out/updated"));
    EXPECT_EQ("created,fresh,updated", listing(t / "out")); // no hidden part left
}

TEST(FileOperator, AnUpdateThatFailsKeepsTheOldCopy)
{
    TempDir t;
    writeFile(t / "old", "old copy");
    auto destination = std::make_shared<FileOperator>(std::make_shared<DiskFileDriver>());
    auto conveyor = std::make_shared<Conveyor>(destination, destination, true);
    EXPECT_EQ("2|Failed to read from source",
              outcome([&] { destination->updateFile(nullptr, nullptr, conveyor, t / "missing", t / "old"); }));
    EXPECT_EQ("old copy", readFile(t / "old"));
    EXPECT_EQ("old", listing(t.path()));
}

TEST(FileOperator, FoldersAndTheDriversOwnOperations)
{
    TempDir t;
    FileOperator op(std::make_shared<DiskFileDriver>());
    op.createFolder(t / "no-such-source", t / "a/b");
    EXPECT_TRUE(op.isDirectory(t / "a/b"));
    EXPECT_TRUE(op.isEmpty(t / "a/b"));
    writeFile(t / "a/f", "f");
    op.copyFile(t / "a/f", t / "a/g");
    EXPECT_EQ("b,f,g", op.isEmpty(t / "a") ? "" : listing(t / "a"));
    EXPECT_TRUE(op.moveFile(t / "a/g", t / "a/h"));
    EXPECT_TRUE(op.find(t / "a/h"));
    EXPECT_TRUE(op.removeFile(t / "a/h"));
    EXPECT_TRUE(op.moveFolder(t / "a/b", t / "c"));
    EXPECT_TRUE(op.removeFolder(t / "c"));
    EXPECT_EQ(P(t / "x"), op.getRealUri(t / "x"));
    EXPECT_EQ(1u, op.listDirectory(t / "a").size());
    EXPECT_THROW(op.createFile(nullptr, t / "a/f", t / "a/z"), std::invalid_argument);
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
    EXPECT_EQ("17|Failed to create file: it already exists", outcome([&] { op->createFile(conveyor, t / "src", t / "kept"); }));
    EXPECT_EQ("only copy", readFile(t / "kept"));
    EXPECT_FALSE(op->moveFile(t / "other", t / "kept"));
    EXPECT_FALSE(op->moveFolder(t / "folder", t / "folder2"));
    EXPECT_EQ("folder,folder2,kept,other,src", listing(t.path()));
    EXPECT_EQ("only copy", readFile(t / "kept"));
    // Another name for the same file is no other file.
    ::link((t / "other").c_str(), (t / "alias").c_str());
    EXPECT_TRUE(op->moveFile(t / "other", t / "alias"));
    EXPECT_EQ("other", readFile(t / "alias"));
}

TEST(FileOperator, ItsDriverTakesPartInTransactionsWhileItLives)
{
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
    auto manager = qx::drivers::TransactionManager::getInstance();
    auto driver = std::make_shared<TransactedDriver>();
    {
        FileOperator op(driver);
        FileOperator plain(std::make_shared<DiskFileDriver>()); // kept out: no transactions
        manager->begin();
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
    EXPECT_EQ("other|DiskFileDriver does not support readFromInputStream",
              outcome([&] { d.readFromInputStream(t / "x", nullptr); }));
    EXPECT_EQ("other|Transaction not supported, bad driver", outcome([&] { d.makeTransaction(); }));
    EXPECT_EQ("other|Failed to iterate path", outcome([&] { d.listDirectory(t / "missing"); }));
    writeFile(t / "f", "abc");
    EXPECT_EQ(disk->getFileMD5(t / "f"), d.getFileMD5(t / "f"));
    EXPECT_EQ(disk->getSHA256(t / "f", true), d.getSHA256(t / "f", true));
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
    source->fail = true;
    EXPECT_EQ("other|no drive list", outcome([&] { op.getLogicalDrives(); }));
}
