// ctest-label: integration
// Backup runs onto a device that fails for real, in a private mount
// namespace: a full disk, a read-only remount, a device that goes away; and
// a run killed in the middle of a copy.
#include "engine/RunSupport.h"
#include "filedao/PartialFileName.h"
#include "support/BoundedThread.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <map>
#include <sstream>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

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

// The first new file that does not fit ends the run: every later one would
// fail the same way. The items not tried get no event, and nothing of the
// one that did not fit is left.
TEST(BackupFaults, AFullDiskEndsTheRunAtTheFirstNewFileThatDoesNotFit)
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
    EXPECT_EQ("BACKINGUP /home/a;BACKEDUP /home/a;BACKINGUP /home/b;ERROR_DISK_FULL /home/b;exception 28;"
              "sync_end INTERRUPTED|a",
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
        const auto hooked = hookHost<OpenedDriver>(profile);
        // Gone while "b" is read: "a" is copied but not read back yet.
        hooked->beforeRead = [&](int n) {
            if (n == 1 && hooked->opened == "b")
                umountResult = ::umount2(profile.p.c_str(), MNT_DETACH) == 0 ? "umounted" : std::strerror(errno);
        };
        Runner runner(profile.root);
        if (!runner.run(profile.daos()))
            return std::string("no end");
        // Nothing was written below the mount point left behind.
        return outcomeOf(runner.recorder->texts()) + "|" + names(profile.p) + "|" + umountResult;
    });
    // "b" fails as its copy finds no folder to write in (code 2); "a" was
    // never read back, so it is not backed up either.
    EXPECT_EQ("BACKINGUP /home/a;ERROR /home/a;BACKINGUP /home/b;ERROR /home/b;exception 2;sync_end INTERRUPTED||"
              "umounted",
              r.text);
}

// Many new files copied ahead of their read-back; the run is stopped, or the
// mirror's disk fills, in the middle. Every item's events stay together; an
// item told "BACKEDUP" has its exact copy, every other item has none.
TEST(BackupFaults, AStopOrAFullDiskAmongCopiesReadBackLaterLeavesNoUnverifiedCopy)
{
    struct Case {
        const char* name;
        bool fill;
        const char* otherOutcome;
        const char* end;
    } cases[] = {
        {"stop", false, "INTERRUPTED", "sync_end INTERRUPTED"},
        {"full disk", true, "ERROR_DISK_FULL", "sync_end INTERRUPTED"},
    };
    for (const Case& c : cases) {
        TestProfile profile;
        std::vector<std::string> files;
        for (int i = 0; i < 40; ++i) {
            files.push_back("f" + std::string(i < 10 ? "0" : "") + std::to_string(i));
            makeFile(profile.home + "/" + files.back(), std::string(64 << 10, char('A' + i)));
        }
        QX_RUN_IN_CHILD(r, kPrivateMounts, [&] {
            if (c.fill)
                mountTmpfs(profile.p, "size=1m");
            const auto hooked = hookHost<OpenedDriver>(profile);
            Runner runner(profile.root);
            const auto run = runner.make(profile.daos());
            if (!c.fill)
                hooked->beforeRead = [&](int n) {
                    if (n == 1 && hooked->opened == "f20") {
                        qx::test::BoundedThread stopper([&] { run->stop(); });
                        stopper.join();
                    }
                };
            runner.queue->push(run);
            if (!runner.recorder->waitForEnd())
                return std::string("no end");
            // Each item's events in one stretch; the last one decides.
            std::map<std::string, std::string> last;
            std::string current, out;
            for (const std::string& t : runner.recorder->texts()) {
                const std::string::size_type at = t.find(" /home/");
                if (at == std::string::npos) {
                    if (t.compare(0, 8, "sync_end") == 0)
                        out += t;
                    continue;
                }
                const std::string name = t.substr(at + 7);
                if (name != current && last.count(name))
                    return "events of " + name + " apart";
                current = name;
                last[name] = t.substr(0, at);
            }
            int good = 0, other = 0;
            for (const std::string& f : files) {
                const bool copied = exists(profile.mirrorOf(f));
                if (last[f] == "BACKEDUP") {
                    if (!copied || readFile(profile.mirrorOf(f)) != readFile(profile.home + "/" + f))
                        return "bad copy of " + f;
                    ++good;
                } else if (copied) {
                    return "copy of " + f + " left after " + last[f];
                } else if (last[f] == c.otherOutcome) {
                    ++other;
                }
            }
            return out + (good > 0 ? " some copied" : " none copied") +
                   (other > 0 ? std::string(" some ") + c.otherOutcome : std::string(" no other outcome"));
        });
        EXPECT_EQ(std::string(c.end) + " some copied some " + c.otherOutcome, r.text) << c.name;
    }
}

// A first backup killed in the middle of a file's copy (kill -9, a crash, a
// power cut): cut at a seam of the output stream after some blocks, or
// killed from another process while the file is being written. Nothing lies
// under the file's own name; the next run removes what the cut copy left,
// keeps no revision of it and copies the file whole.
TEST(BackupFaults, ACopyCutOffLeavesNothingUnderTheFilesNameAndTheNextRunCopiesItWhole)
{
    const struct {
        const char* what;
        bool fromOutside;
    } cases[] = {{"cut at a seam of the output stream", false}, {"killed from another process", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestProfile profile;
        const std::string big(8 << 20, 'B');
        makeFile(profile.home + "/a", "a");
        makeFile(profile.home + "/big", big);
        makeFile(profile.home + "/c", "c");
        const std::string mirror = profile.files + profile.home;
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (c.fromOutside) {
                // Slow enough to be caught in the middle.
                OpenedDriver* const source = hookHost<OpenedDriver>(profile).get();
                source->beforeRead = [source](int n) {
                    if (source->opened == "big" && n > 1)
                        std::this_thread::sleep_for(std::chrono::milliseconds(20));
                };
            } else {
                hookMirror<HookedDriver>(profile)->afterWrite = [](int n) {
                    if (n == 3)
                        ::kill(::getpid(), SIGKILL);
                };
            }
            Runner runner(profile.root);
            runner.run(profile.daos());
            ::_exit(0);
        }
        if (c.fromOutside) {
            // Killed once the copy of "big" has written something.
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            bool writing = false;
            while (!writing && std::chrono::steady_clock::now() < until) {
                std::stringstream all(names(mirror));
                for (std::string name; std::getline(all, name, ',');) {
                    struct stat st;
                    if (name.compare(0, 4, ".big") == 0 && ::stat((mirror + "/" + name).c_str(), &st) == 0 &&
                        st.st_size > 0)
                        writing = true;
                }
                // Or with no name yet, where the file system makes such files:
                // "a" and "c" are written that way too, and hold one byte.
                for (const std::string& unnamed : qxtest::unnamedFilesIn(mirror, child)) {
                    struct stat st;
                    if (::stat(unnamed.c_str(), &st) == 0 && st.st_size > 1)
                        writing = true;
                }
                if (!writing)
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            ::kill(child, SIGKILL);
        }
        int status = 0;
        ASSERT_EQ(child, ::waitpid(child, &status, 0));
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the first run was not killed";
        std::string left;
        {
            std::stringstream all(names(mirror));
            for (std::string name; std::getline(all, name, ',');)
                left += (left.empty() ? "" : ",") +
                        (qx::filedao::PartialFileName::isLeftover(name) ? "(leftover of " +
                                                                             qx::filedao::PartialFileName::destinationOf(name).string() + ")"
                                                                       : name);
        }
        // A copy written with no name leaves nothing at all; one written
        // under a temporary name (a file system that cannot make files with
        // no name) leaves that, which the next run removes.
        if (left != "a")
            EXPECT_EQ("(leftover of big),a", left);

        profile.build();
        Runner runner(profile.root);
        ASSERT_TRUE(runner.run(profile.daos()));
        EXPECT_EQ("NOP /home/a;BACKINGUP /home/big;BACKEDUP /home/big;BACKINGUP /home/c;BACKEDUP /home/c;"
                  "sync_end COMPLETE",
                  outcomeOf(runner.recorder->texts()));
        EXPECT_EQ("a,big,c", names(mirror));
        EXPECT_TRUE(readFile(mirror + "/big") == big) << "the copy is not whole";
        EXPECT_FALSE(exists(profile.revisionsOf("big")));
    }
}

// A second run over many unchanged files (reported together, not by an
// action each) with one new file among them: a stop, a full device or a
// device that goes away while that file is copied keep their statuses, the
// unchanged files before it are each told "NOP" once, and none after it is.
TEST(BackupFaults, AStopAFullOrAVanishedDeviceInTheMiddleOfALargeRunKeepTheirStatuses)
{
    const struct {
        const char* name;
        const char* outcome;
    } cases[] = {
        {"stop", "BACKINGUP /home/m;INTERRUPTED /home/m;sync_end INTERRUPTED"},
        {"full", "BACKINGUP /home/m;ERROR_DISK_FULL /home/m;exception 28;sync_end INTERRUPTED"},
        {"gone", "BACKINGUP /home/m;ERROR /home/m;exception 2;sync_end INTERRUPTED"},
    };
    const int kEach = 600; // before and after the new file: several reports' worth
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestProfile profile;
        std::string before;
        for (int i = 0; i < kEach; ++i) {
            const std::string number = std::to_string(10000 + i);
            makeFile(profile.home + "/a" + number, "a");
            makeFile(profile.home + "/z" + number, "z");
            before += "NOP /home/a" + number + ";";
        }
        QX_RUN_IN_CHILD(r, kPrivateMounts, [&] {
            if (std::string(c.name) != "stop") {
                // The mount point holds nothing of its own, as a device's does.
                boost::filesystem::remove_all(profile.files);
                boost::filesystem::remove_all(profile.revisions);
                mountTmpfs(profile.p, "size=8m");
                profile.build();
            }
            Runner runner(profile.root);
            if (!runner.run(profile.daos()))
                return std::string("no first end");
            makeFile(profile.home + "/m", std::string(6 << 20, 'm'));
            profile.build();
            const auto hooked = hookHost<OpenedDriver>(profile);
            const auto run = runner.make(profile.daos());
            // Stopped while the new file is copied; gone before its first
            // write (the full device fills on its own).
            hooked->beforeRead = [&](int n) {
                if (hooked->opened != "m")
                    return;
                if (n == 2 && std::string(c.name) == "stop") {
                    qx::test::BoundedThread stopper([&] { run->stop(); });
                    stopper.join();
                } else if (n == 1 && std::string(c.name) == "gone") {
                    ::umount2(profile.p.c_str(), MNT_DETACH);
                }
            };
            runner.recorder->clear();
            runner.queue->push(run);
            if (!runner.recorder->waitForEnd())
                return std::string("no end");
            return outcomeOf(runner.recorder->texts());
        });
        EXPECT_EQ(before + c.outcome, r.text);
    }
}
