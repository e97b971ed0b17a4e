// ctest-label: integration
// Faults produced for real: small tmpfs volumes in a private mount namespace
// (full, read-only, two apart, unmounted) and an unprivileged child for
// missing rights. Each scenario runs in a forked child; nothing is mounted
// outside it.
#include "filesystem/Sandbox.h"

#include "platform/Env.h"
#include "platform/linux/LinuxFileSystem.h"
#include "tools/FileSystemTools.h"

#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using qx::tools::FileSystemTools;
using namespace qxtest;

namespace {

// Builds filler text of exactly the size asked for: a run of 'x' with a letter at each 97th byte.
// The letter follows the offset, so bytes 0, 97 and 194 hold 'a', 't' and 'm' (97 % 26 is 19, 194
// % 26 is 12). A size of 0 gives an empty string.
std::string bigText(size_t size)
{
    std::string s(size, 'x');
    for (size_t i = 0; i < size; i += 97)
        s[i] = static_cast<char>('a' + i % 26);
    return s;
}

} // namespace

TEST(FileSystemFaults, FullDiskFailsCleanlyAndKeepsTheOldFile)
{
    TempDir t;
    ::mkdir((t / "vol").c_str(), 0755);
    // 2 << 20 is 2097152 bytes, twice what the 1m volume below can hold, so a copy onto it has to
    // run out of space partway.
    writeFile(t / "big", bigText(2 << 20));
    // The checks happen in the parent: the child joins its results into one string, which comes
    // back as r.text. The volume has to be read inside the lambda, because the mount is private to
    // the child.
    QX_RUN_IN_CHILD(r, kPrivateMounts, [&] {
        mountTmpfs(t / "vol", "size=1m,nr_inodes=8");
        writeFile(t / "vol/old", "old content");
        std::string out;
        // outcome yields "ok" when the step throws nothing, and otherwise the error code, a bar
        // and the message. The destination already exists here, so a failed copy must not have
        // truncated or replaced it.
        out += outcome([&] { FileSystemTools::copy_file(W(t / "big"), W(t / "vol/old")); }) + ";";
        out += readFile(t / "vol/old") + ";";
        out += outcome([&] { FileSystemTools::setFileContent(bigText(2 << 20), W(t / "vol/old")); }) + ";";
        out += readFile(t / "vol/old") + ";";
        // Both failed writes must also tidy up: a temporary file left on the volume would show
        // here as a second name beside old.
        out += listing(t / "vol") + ";";
        // The inodes run out before the blocks: folders cannot be made.
        for (int i = 0; i < 8; ++i)
            ::mkdir((t / "vol/d" + std::to_string(i)).c_str(), 0755);
        // The root folder and old already take some of the eight inodes, so the loop's later mkdir
        // calls are bound to fail and their results are ignored. With no inode left, the first
        // missing folder of this path cannot be made.
        out += outcome([&] { FileSystemTools::create_directories(W(t / "vol/more/deeper")); });
        return out;
    });
    // 28 is ENOSPC, which Linux reports both for missing blocks and for missing inodes.
    EXPECT_EQ("28|Failed to copy file: disk full;old content;"
              "28|Failed to write file;old content;old;"
              "28|Failed to create directory : disk full",
              r.text);
}

TEST(FileSystemFaults, ReadOnlyVolume)
{
    TempDir t;
    ::mkdir((t / "vol").c_str(), 0755);
    writeFile(t / "src", "s");
    QX_RUN_IN_CHILD(r, kPrivateMounts, [&] {
        mountTmpfs(t / "vol", "size=1m");
        writeFile(t / "vol/a", "A");
        ::mkdir((t / "vol/d").c_str(), 0755);
        // The file and the folder are made before this call, since nothing can be created on the
        // volume afterwards.
        remountReadOnly(t / "vol");
        std::string out;
        // The results are joined in array order, so a step added or moved here needs the same
        // change in the expected string. The paths the steps work on exist, apart from the new
        // names, so the refusal comes from the volume and not from a missing file.
        const std::function<void()> steps[] = {
            [&] { FileSystemTools::remove(W(t / "vol/a")); },
            [&] { FileSystemTools::create_directories(W(t / "vol/new")); },
            [&] { FileSystemTools::copy_file(W(t / "src"), W(t / "vol/a")); },
            [&] { FileSystemTools::move(W(t / "vol/a"), W(t / "vol/d/a")); },
            [&] { FileSystemTools::setFileLastWriteTime(W(t / "vol/a"), 1); },
            [&] { FileSystemTools::setFileContent("x", W(t / "vol/a")); },
            [&] { FileSystemTools::createEmptyFile(W(t / "vol/a")); },
        };
        for (const auto& step : steps)
            out += outcome(step) + ";";
        // Reading the file last shows that none of the refused writes, createEmptyFile included,
        // emptied or changed it.
        return out + readFile(t / "vol/a");
    });
    EXPECT_EQ("30|Failed to remove : read only filesystem;"
              "30|Failed to create directory : read only filesystem;"
              "30|Failed to copy file: read only filesystem;"
              "30|Failed to move : read only filesystem;"
              "30|Failed to change time file: read only filesystem;"
              "30|Failed to write file;"
              "30|Failed to create empty file.;"
              "A",
              r.text);
}

TEST(FileSystemFaults, MovesAcrossVolumesLandExactlyAndRemoveTheSourceLast)
{
    TempDir t;
    ::mkdir((t / "one").c_str(), 0755);
    ::mkdir((t / "two").c_str(), 0755);
    QX_RUN_IN_CHILD(r, kPrivateMounts, [&] {
        // A rename between two mounts fails with EXDEV, so these moves have to copy and then
        // delete. The sizes matter too: the 2 MiB file used at the end fits on the first volume
        // but not on the second.
        mountTmpfs(t / "one", "size=4m");
        mountTmpfs(t / "two", "size=1m");
        std::string out;
        // A file, with its modification time.
        writeFile(t / "one/f", "file");
        // UTIME_OMIT leaves the access time alone; the modification time gets a fixed value that a
        // fresh copy would not have by chance.
        const struct timespec times[2] = {{0, UTIME_OMIT}, {1234567890, 0}};
        ::utimensat(AT_FDCWD, (t / "one/f").c_str(), times, 0);
        out += outcome([&] { FileSystemTools::move(W(t / "one/f"), W(t / "two/g")); }) + ";";
        // Zeroed first, so if stat fails the time printed is 0 and the comparison fails.
        struct stat st {};
        ::stat((t / "two/g").c_str(), &st);
        out += readFile(t / "two/g") + "," + std::to_string(st.st_mtime) + "," +
               (exists(t / "one/f") ? "source left" : "source gone") + ";";
        // A folder onto an existing folder: exactly there, old contents gone.
        ::mkdir((t / "one/d").c_str(), 0755);
        ::mkdir((t / "one/d/sub").c_str(), 0755);
        writeFile(t / "one/d/sub/x", "X");
        ::mkdir((t / "two/target").c_str(), 0755);
        writeFile(t / "two/target/stale", "S");
        // The folder must become target itself, not target/d, and stale must not survive as it
        // would in a merge.
        out += outcome([&] { FileSystemTools::move(W(t / "one/d"), W(t / "two/target")); }) + ";";
        // The last listing is of the source volume. It is expected to be empty, because both the
        // file and the folder have been moved away by now.
        out += listing(t / "two/target") + "," + readFile(t / "two/target/sub/x") + "," + listing(t / "one") + ";";
        // Too big for the other volume: the source and the old destination stay.
        writeFile(t / "one/big", bigText(2 << 20));
        writeFile(t / "two/big", "old");
        out += outcome([&] { FileSystemTools::move(W(t / "one/big"), W(t / "two/big")); }) + ";";
        // The size is enough to show the source was not cut short: 2 << 20 is 2097152. The listing
        // would reveal a partial copy left beside big, g and target.
        out += std::to_string(readFile(t / "one/big").size()) + "," + readFile(t / "two/big") + "," +
               listing(t / "two");
        return out;
    });
    EXPECT_EQ("ok;file,1234567890,source gone;"
              "ok;sub,X,;"
              "28|Failed to copy file: disk full;2097152,old,big,g,target",
              r.text);
}

// The guard refuses what would land on the system disk because a device is
// not mounted, and nothing else: a user's plain folder under /mnt is fine.
TEST(FileSystemFaults, WritesUnderLinuxMountRootsNeedAMountedVolume)
{
    TempDir t;
    // The doubled backslash puts \040 in the file, the table's octal escape for a space. With its
    // trailing slash, that entry still has to match the folder "/mnt/with space", and noauto does
    // not exempt it.
    writeFile(t / "fstab", "# device      mount point      type  options\n"
                           "UUID=1234     /mnt/disk        ext4  defaults 0 2\n"
                           "LABEL=x       /mnt/with\\040space/ ext4  noauto   0 0\n"
                           "/dev/sdb1     /mnt/mounted     ext4  defaults 0 2\n");
    QX_RUN_IN_CHILD(r, kPrivateMounts, [&] {
        // Set inside the child, so the parent keeps its own file system object and table.
        qx::platform::Env::Scoped<qx::platform::FileSystem> table(
            std::make_shared<qx::platform::LinuxFileSystem>(t / "fstab"));
        // Private /mnt and /media, so the host's are never touched.
        mountTmpfs("/mnt", "size=1m");
        mountTmpfs("/media", "size=1m");
        // Parents come before children because mkdir makes one level at a time, and the folders
        // must exist before the three mounts that follow. /mnt/never is left out on purpose: it is
        // the missing case below.
        for (const char* folder : {"/mnt/backup", "/mnt/disk", "/mnt/with space", "/mnt/mounted", "/mnt/stick",
                                   "/media/user", "/media/user/KEY", "/media/user/STICK"})
            ::mkdir(folder, 0755);
        mountTmpfs("/mnt/stick", "size=1m");
        mountTmpfs("/mnt/mounted", "size=1m");
        mountTmpfs("/media/user/STICK", "size=1m");
        std::string out;
        const std::function<void()> steps[] = {
            // A plain folder under /mnt takes a backup.
            [] { FileSystemTools::create_directories(L"/mnt/backup/Default"); },
            [] { FileSystemTools::copy_file(L"/proc/self/stat", L"/mnt/backup/f"); },
            // A mount point of the table whose disk is not there.
            [] { FileSystemTools::create_directories(L"/mnt/disk/backup"); },
            [] { FileSystemTools::setFileContent("x", L"/mnt/with space/f"); },
            // Mounted: fine, listed or not.
            [] { FileSystemTools::create_directories(L"/mnt/mounted/backup"); },
            [] { FileSystemTools::create_directories(L"/mnt/stick/backup"); },
            // Missing under /mnt.
            [] { FileSystemTools::create_directories(L"/mnt/never/backup"); },
            // A device folder of a media root that is not mounted.
            [] { FileSystemTools::create_directories(L"/media/user/KEY/backup"); },
            [] { FileSystemTools::copy_file(L"/proc/self/stat", L"/media/user/KEY/f"); },
            [] { FileSystemTools::create_directories(L"/media/user/STICK/backup"); },
        };
        for (const auto& step : steps)
            out += outcome(step) + ";";
        // The refused folders must list as empty, which gives the two bare semicolons at the end
        // of the expected text. A folder created before the refusal would appear here.
        out += listing("/mnt/backup") + ";" + listing("/mnt/disk") + ";" + listing("/media/user/KEY");
        return out;
    });
    // 6 is ENXIO. Compare /mnt/backup, accepted because it exists and is not in the table, with
    // /mnt/never, refused because it does not exist.
    EXPECT_EQ("ok;ok;"
              "6|create_directories No such device or address;"
              "6|setFileContent No such device or address;"
              "ok;ok;"
              "6|create_directories No such device or address;"
              "6|create_directories No such device or address;"
              "6|copy_file No such device or address;"
              "ok;"
              "Default,f;;",
              r.text);
}

TEST(FileSystemFaults, MissingRightsAsAnUnprivilegedUser)
{
    TempDir t;
    ::mkdir((t / "locked").c_str(), 0755); // root's, readable by all
    writeFile(t / "locked/f", "F");
    ::chmod((t / "locked/f").c_str(), 0644);
    ::mkdir((t / "secret").c_str(), 0700);
    writeFile(t / "secret/f", "S");
    ::mkdir((t / "mine").c_str(), 0777);
    writeFile(t / "src", "s");
    ::chmod((t / "src").c_str(), 0644);
    // The files are prepared before this point, while the process still has the rights to create
    // them as root's. Removing or renaming a file needs write permission on its folder, so the
    // mode of locked decides those steps, not the mode of f.
    QX_RUN_IN_CHILD(r, kDropRoot, [&] {
        std::string out;
        const std::function<void()> steps[] = {
            [&] { FileSystemTools::remove(W(t / "locked/f")); },
            [&] { FileSystemTools::create_directories(W(t / "locked/sub")); },
            [&] { FileSystemTools::copy_file(W(t / "src"), W(t / "locked/f")); },
            [&] { FileSystemTools::copy_file(W(t / "secret/f"), W(t / "mine/f")); },
            [&] { FileSystemTools::move(W(t / "locked/f"), W(t / "mine/f")); },
            [&] { FileSystemTools::setFileLastWriteTime(W(t / "locked/f"), 1); },
            [&] { FileSystemTools::getFileLastAccessTime(W(t / "secret/f")); },
            [&] { FileSystemTools::setFileContent("x", W(t / "locked/f")); },
        };
        for (const auto& step : steps)
            out += outcome(step) + ";";
        // An empty listing adds nothing after the last semicolon, so a file left in mine by the
        // failed copy or move would break the comparison.
        return out + listing(t / "mine");
    });
    EXPECT_EQ("13|Failed to remove file: access denied;"
              "13|Failed to create directory : access denied;"
              "13|Failed to copy file: access denied;"
              "13|Failed to copy file: access denied;"
              "13|Failed to move file: access denied;"
              "30|Failed to change time file: read only filesystem;"
              "30|Failed to change time file: read only filesystem;"
              "13|Failed to write file;",
              r.text);
    // No private mount is used here, so the parent sees the same files as the child and can
    // confirm that the refused remove, copy, move and write left this one intact.
    EXPECT_EQ("F", readFile(t / "locked/f"));
}
