// The count of a backup's mirror: files and bytes below listed folders,
// links counted as themselves and never followed, what is not a folder
// ignored, an unreadable folder skipped, and a stopped count silent.

#include "app/BackupSizingThread.h"

#include "support/Sandbox.h"

#include <gtest/gtest.h>

#include <boost/thread/thread.hpp>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>

using qx::app::BackupSizingThread;
using namespace qxtest;

namespace {

// Runs one count to its end (bounded); "files/bytes", or "none".
std::string countOf(const std::list<std::wstring>& folders)
{
    std::promise<std::string> result;
    BackupSizingThread thread(folders, [&result](std::uint64_t files, std::uint64_t bytes) {
        result.set_value(std::to_string(files) + "/" + std::to_string(bytes));
    });
    thread.run();
    thread.run(); // one worker only
    std::future<std::string> counted = result.get_future();
    if (counted.wait_for(std::chrono::seconds(60)) != std::future_status::ready)
        return "none";
    thread.stop();
    return counted.get();
}

// root/a.txt (10 B), root/sub/b.txt (20 B), root/sub/deeper/c.txt (30 B),
// root/link-dir -> sub, root/link-file -> a.txt.
void makeTree(const std::string& root)
{
    ::mkdir((root + "/sub").c_str(), 0755);
    ::mkdir((root + "/sub/deeper").c_str(), 0755);
    writeFile(root + "/a.txt", std::string(10, 'a'));
    writeFile(root + "/sub/b.txt", std::string(20, 'b'));
    writeFile(root + "/sub/deeper/c.txt", std::string(30, 'c'));
    ASSERT_EQ(::symlink("sub", (root + "/link-dir").c_str()), 0);
    ASSERT_EQ(::symlink("a.txt", (root + "/link-file").c_str()), 0);
}

} // namespace

TEST(BackupSizingThread, CountsFilesAndBytesWithoutFollowingLinks)
{
    TempDir dir;
    const std::string root = dir / "root";
    ::mkdir(root.c_str(), 0755);
    makeTree(root);
    const struct {
        std::list<std::string> folders;
        const char* expected;
    } cases[] = {
        // Each link is one entry of its own size ("sub": 3, "a.txt": 5).
        {{"root"}, "5/68"},
        {{"root/sub"}, "2/50"},
        {{"root/sub", "root/sub/deeper"}, "3/80"},
        {{"root/a.txt"}, "0/0"},
        {{"root/link-dir"}, "0/0"},
        {{"root/missing"}, "0/0"},
        {{}, "0/0"},
    };
    for (const auto& c : cases) {
        std::list<std::wstring> folders;
        std::string names;
        for (const std::string& f : c.folders) {
            folders.push_back(W(dir / f));
            names += f + " ";
        }
        EXPECT_EQ(countOf(folders), c.expected) << names;
    }
}

TEST(BackupSizingThread, SkipsAFolderItCannotRead)
{
    TempDir dir;
    const std::string root = dir / "root";
    ::mkdir(root.c_str(), 0755);
    makeTree(root);
    ::chmod(root.c_str(), 0755);
    ::chmod(dir.path().c_str(), 0755);
    ::chmod((root + "/sub/deeper").c_str(), 0);
    QX_RUN_IN_CHILD(child, kDropRoot, [&] { return countOf({W(root)}); });
    ::chmod((root + "/sub/deeper").c_str(), 0755);
    EXPECT_EQ(child.text, "4/38");
}

// Stopped inside its walk, the count ends at once and reports nothing.
TEST(BackupSizingThread, AStoppedCountReportsNothing)
{
    TempDir dir;
    makeTree(dir.path());
    std::atomic<int> entries{0};
    std::atomic<bool> reported{false};
    BackupSizingThread thread(
        {dir.wpath()}, [&](std::uint64_t, std::uint64_t) { reported = true; },
        [&] {
            ++entries;
            // Held here until interrupted (bounded).
            boost::this_thread::sleep_for(boost::chrono::seconds(60));
        });
    thread.stop(); // nothing to stop yet
    thread.run();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (entries == 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    thread.stop();
    EXPECT_EQ(entries.load(), 1);
    EXPECT_FALSE(reported);
}
