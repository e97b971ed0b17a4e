// ctest-label: integration
// Backup runs onto a device that fails for real, in a private mount
// namespace: a full disk, a read-only remount, a device that goes away.
#include "engine/RunSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>

using namespace qxtest;
typedef std::vector<std::string> Texts;

namespace {

const std::time_t kT0 = 1262606709;

void makeFile(const std::string& path, const std::string& bytes, std::time_t modified = kT0)
{
    writeFile(path, bytes);
    boost::filesystem::last_write_time(path, modified);
}

// The events of the items below the computer's folder, then the run's end,
// as one text.
std::string outcomeOf(const Texts& texts)
{
    std::string out;
    for (const std::string& t : texts) {
        const std::string::size_type space = t.find(' ');
        if ((space != std::string::npos && t.compare(space + 1, 6, "/home/") == 0) ||
            t.compare(0, 8, "sync_end") == 0 || t.compare(0, 9, "exception") == 0)
            out += (out.empty() ? "" : ";") + t;
    }
    return out;
}

} // namespace

TEST(BackupFaults, AFullDiskFailsEachNewFileAndTheRunGoesOn)
{
    TestProfile profile;
    makeFile(profile.home + "/a", std::string(600 << 10, 'a'));
    makeFile(profile.home + "/b", std::string(600 << 10, 'b'));
    makeFile(profile.home + "/c", std::string(100 << 10, 'c'));
    QX_RUN_IN_CHILD(r, kPrivateMounts, [&] {
        mountTmpfs(profile.p, "size=1m");
        Runner runner(profile.root);
        if (!runner.run(profile.daos()))
            return std::string("no end");
        return outcomeOf(runner.recorder->texts()) + "|" + names(profile.files + profile.home);
    });
    EXPECT_EQ("BACKINGUP /home/a;BACKEDUP /home/a;BACKINGUP /home/b;ERROR_DISK_FULL /home/b;BACKINGUP /home/c;"
              "BACKEDUP /home/c;sync_end COMPLETE|a,c",
              r.text);
}

TEST(BackupFaults, AFullDiskDuringAnUpdateEndsTheRunAndKeepsTheCopy)
{
    TestProfile profile;
    makeFile(profile.home + "/a", std::string(300 << 10, 'a'));
    makeFile(profile.home + "/b", "b");
    QX_RUN_IN_CHILD(r, kPrivateMounts, [&] {
        mountTmpfs(profile.p, "size=1m");
        Runner runner(profile.root);
        runner.run(profile.daos());
        makeFile(profile.home + "/a", std::string(900 << 10, 'A'), kT0 + 60);
        makeFile(profile.home + "/b", "b, edited", kT0 + 60);
        profile.build();
        if (!runner.run(profile.daos()))
            return std::string("no end");
        const bool kept = readFile(profile.mirrorOf("a")) == std::string(300 << 10, 'a');
        return outcomeOf(runner.recorder->texts()) + "|" + (kept ? "copy kept" : "copy changed") + "|" +
               names(profile.files + profile.home) + "|" + names(profile.revisionsOf("a")) + "|" +
               readFile(profile.mirrorOf("b"));
    });
    EXPECT_EQ("UPDATING /home/a;ERROR_DISK_FULL /home/a;exception 28;sync_end INTERRUPTED|copy kept|a,b||b", r.text);
}

TEST(BackupFaults, AReadOnlyRemountMidRunEndsItAtTheNextUpdate)
{
    TestProfile profile;
    makeFile(profile.home + "/m", "m");
    QX_RUN_IN_CHILD(r, kPrivateMounts, [&] {
        mountTmpfs(profile.p, "size=1m");
        Runner runner(profile.root);
        runner.run(profile.daos());
        makeFile(profile.home + "/a", "a");
        makeFile(profile.home + "/m", "m, edited", kT0 + 60);
        makeFile(profile.home + "/n", "n");
        profile.build();
        runner.recorder->onEvent = [&](const std::string& text) {
            if (text == "BACKEDUP " + profile.home + "/a" || text == "BACKEDUP /home/a")
                remountReadOnly(profile.p);
        };
        if (!runner.run(profile.daos()))
            return std::string("no end");
        return outcomeOf(runner.recorder->texts()) + "|" + readFile(profile.mirrorOf("m")) + "|" +
               names(profile.files + profile.home);
    });
    EXPECT_EQ("BACKINGUP /home/a;BACKEDUP /home/a;UPDATING /home/m;ERROR /home/m;exception 30;sync_end INTERRUPTED|m|a,m",
              r.text);
}

TEST(BackupFaults, ADeviceThatGoesAwayEndsTheRunAtOnce)
{
    TestProfile profile;
    for (const char* name : {"a", "b", "c", "d"})
        makeFile(profile.home + "/" + name, name);
    QX_RUN_IN_CHILD(r, kPrivateMounts, [&] {
        // The mount point holds nothing of its own, as a device's does.
        boost::filesystem::remove_all(profile.files);
        boost::filesystem::remove_all(profile.revisions);
        mountTmpfs(profile.p, "size=1m");
        profile.build();
        std::string umountResult = "not umounted";
        Runner runner(profile.root);
        runner.recorder->onEvent = [&](const std::string& text) {
            if (text == "BACKEDUP /home/a")
                umountResult = ::umount2(profile.p.c_str(), MNT_DETACH) == 0 ? "umounted" : std::strerror(errno);
        };
        if (!runner.run(profile.daos()))
            return std::string("no end");
        // Nothing was written below the mount point left behind.
        return outcomeOf(runner.recorder->texts()) + "|" + names(profile.p) + "|" + umountResult;
    });
    EXPECT_EQ("BACKINGUP /home/a;BACKEDUP /home/a;ERROR /home/b;exception 6;sync_end INTERRUPTED||umounted",
              r.text);
}
