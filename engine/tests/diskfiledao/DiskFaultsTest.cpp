// ctest-label: integration
// Copies onto a volume that fills up or is read-only, for real: a small tmpfs
// in a private mount namespace of a forked child.
#include "dao/Conveyor.h"
#include "diskfiledao/DiskFileDriver.h"
#include "filedao/EncyptionDecorator.h"
#include "filedao/FileOperator.h"
#include "support/Sandbox.h"
#include "support/TestDrivers.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using qx::dao::Conveyor;
using qx::diskfiledao::DiskFileDriver;
using qx::filedao::FileOperator;
using namespace qxtest;

namespace {

// Both kinds of store end in a plain disk driver; the enciphered one only puts the decorator in
// front of it, so a system error has one more layer to cross with its number intact.
std::shared_ptr<FileOperator> store(bool enciphered)
{
    std::shared_ptr<qx::drivers::IFileDriver> d = std::make_shared<DiskFileDriver>();
    if (enciphered)
        d = std::make_shared<qx::filedao::EncyptionDecorator>(d, aesCypher("0123456789abcdef"), true);
    return std::make_shared<FileOperator>(d);
}

} // namespace

TEST(DiskFaults, FullAndReadOnlyVolumesKeepTheirErrorNumbersAndLeaveNoPartialFile)
{
    TempDir t;
    ::mkdir((t / "vol").c_str(), 0755);
    // 3 << 20 is 3145728 bytes against a volume of 1m, 1048576 bytes, so the content cannot fit
    // and the copy has to fail for want of space.
    writeFile(t / "big", std::string(3 << 20, 'b'));
    writeFile(t / "small", "small");
    QX_RUN_IN_CHILD(r, kPrivateMounts, [&] {
        mountTmpfs(t / "vol", "size=1m");
        std::string out;
        for (const bool enciphered : {false, true}) {
            auto host = store(false);
            auto device = store(enciphered);
            auto conveyor = std::make_shared<Conveyor>(host, device, true);
            // The volume is not emptied between the two passes, so a partial file left by the
            // first would show up in the second listing as well.
            writeFile(t / "vol/kept", "an older copy");
            out += outcome([&] { device->createFile(conveyor, t / "big", t / "vol/new"); }) + ";";
            out += outcome([&] { device->updateFile(nullptr, nullptr, conveyor, t / "big", t / "vol/kept"); }) + ";";
            out += readFile(t / "vol/kept") + ";" + listing(t / "vol") + ";";
        }
        remountReadOnly(t / "vol");
        auto device = store(false);
        auto conveyor = std::make_shared<Conveyor>(store(false), device, true);
        out += outcome([&] { conveyor->convey(t / "small", t / "vol/new"); }) + ";";
        out += outcome([&] { device->createFile(conveyor, t / "small", t / "vol/new"); }) + ";";
        return out + listing(t / "vol");
    });
    // The number before each bar is the errno: 28 is ENOSPC, 30 is EROFS. On the read-only volume
    // convey fails as a write, while createFile already fails at making the empty file, hence the
    // two messages.
    EXPECT_EQ("28|Failed to write to destination;28|Failed to write to destination;an older copy;kept;"
              "28|Failed to write to destination;28|Failed to write to destination;an older copy;kept;"
              "30|Failed to write to destination;30|Failed to create empty file.;kept",
              r.text);
}
