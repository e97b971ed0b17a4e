// unity-build: off
// ctest-label: integration
// The folder watcher on the real inotify backend, on temporary trees: the
// folder events of everyday changes, folders moved within, out of and into
// the watched trees, roots that go and come, lost events (the kernel's queue
// overflowing while the reader is held) and the user's watch limit reached
// (lowered in a child's own user namespace). Waits are bounded; nothing is
// timed.
#include "live/FolderDiskWatcher.h"
#include "live/LiveTestSupport.h"
#include "tools/BrandingSource.h"
#include "tools/TargetablePathManager.h"

#include "support/BoundedThread.h"
#include "support/Sandbox.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <mutex>
#include <sched.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

using namespace qx::live;
using qx::test::BoundedThread;
using qx::test::FolderLog;
namespace fs = boost::filesystem;

namespace {

void touch(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        throw std::runtime_error("cannot create " + path);
    ::close(fd);
}

std::set<std::string> distinct(const std::vector<std::string>& seen)
{
    return std::set<std::string>(seen.begin(), seen.end());
}

bool covers(const std::vector<std::string>& seen, const std::set<std::string>& wanted)
{
    const std::set<std::string> have = distinct(seen);
    return std::includes(have.begin(), have.end(), wanted.begin(), wanted.end());
}

// A count that the watcher's thread raises and the test awaits.
class Counter {
  public:
    void raise()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_count;
        m_changed.notify_all();
    }
    bool waitAbove(int count)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(30), [&] { return m_count > count; });
    }
    int get()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_count;
    }

  private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_count = 0;
};

// Holds the watcher's reader before its next read while closed.
class Gate {
  public:
    void close()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_closed = true;
        m_held = false;
    }
    void open()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_closed = false;
        m_changed.notify_all();
    }
    void pass()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!m_closed)
            return;
        m_held = true;
        m_changed.notify_all();
        m_changed.wait_for(lock, std::chrono::seconds(60), [&] { return !m_closed; });
    }
    bool waitHeld()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(30), [&] { return m_held; });
    }

  private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_closed = false;
    bool m_held = false;
};

class ProductLine {
  public:
    ProductLine()
    {
        qx::tools::BrandingSource::set([] { return std::wstring(L"MORVANE"); });
        qx::tools::TargetablePathManager::dispose();
    }
    ~ProductLine()
    {
        qx::tools::TargetablePathManager::dispose();
        qx::tools::BrandingSource::set(nullptr);
    }
};

// A watcher over roots below a temporary folder, with short latency and
// retry interval, started and awaited until its first walk is done.
class Watched {
  public:
    Watched() : root(dir / "root") { fs::create_directories(root); }

    void start(const std::vector<std::string>& roots)
    {
        FolderDiskWatcher::Tuning tuning;
        tuning.latency = std::chrono::milliseconds(50);
        tuning.retryInterval = std::chrono::milliseconds(200);
        auto walks = this->walks;
        auto gate = this->gate;
        tuning.watching = [walks] { walks->raise(); };
        tuning.beforeRead = [gate] { gate->pass(); };
        std::list<fs::path> paths(roots.begin(), roots.end());
        watcher.reset(new FolderDiskWatcher(paths, tuning));
        watcher->addObserver(log);
        watcher->run();
    }
    void startAndWait(const std::vector<std::string>& roots)
    {
        start(roots);
        ASSERT_TRUE(walks->waitAbove(0));
    }
    std::string at(const std::string& relative) const { return relative.empty() ? root : root + "/" + relative; }

    ~Watched()
    {
        gate->open();
        if (watcher) {
            BoundedThread stopper([this] { watcher->join(); });
            if (!stopper.join())
                std::abort(); // a watcher that does not stop would outlive the test
        }
    }

    ProductLine line;
    qxtest::TempDir dir;
    std::string root;
    std::shared_ptr<FolderLog> log = std::make_shared<FolderLog>();
    std::shared_ptr<Counter> walks = std::make_shared<Counter>();
    std::shared_ptr<Gate> gate = std::make_shared<Gate>();
    std::unique_ptr<FolderDiskWatcher> watcher;
};

} // namespace

TEST(InotifyWatcher, EverydayChangesReportTheirFolders)
{
    struct Row {
        const char* what;
        std::function<void(Watched&)> setUp, change;
        std::set<std::string> expected; // relative to the root
    };
    std::unique_ptr<std::ofstream> held;
    const std::vector<Row> rows = {
        {"a file created", [](Watched& w) { fs::create_directories(w.at("d")); },
         [](Watched& w) { qxtest::writeFile(w.at("d/f"), "x"); }, {"d"}},
        {"a file written and not closed",
         [](Watched& w) {
             fs::create_directories(w.at("d"));
             qxtest::writeFile(w.at("d/f"), "x");
         },
         [&](Watched& w) {
             held.reset(new std::ofstream(w.at("d/f"), std::ios::app));
             *held << "more" << std::flush;
         },
         {"d"}},
        {"attributes changed",
         [](Watched& w) {
             fs::create_directories(w.at("d"));
             qxtest::writeFile(w.at("d/f"), "x");
         },
         [](Watched& w) { ::chmod(w.at("d/f").c_str(), 0600); }, {"d"}},
        {"a file renamed into another folder",
         [](Watched& w) {
             fs::create_directories(w.at("d"));
             fs::create_directories(w.at("e"));
             qxtest::writeFile(w.at("d/f"), "x");
         },
         [](Watched& w) { fs::rename(w.at("d/f"), w.at("e/g")); }, {"d", "e"}},
        {"a folder removed",
         [](Watched& w) { fs::create_directories(w.at("d/sub")); },
         [](Watched& w) { fs::remove(w.at("d/sub")); }, {"d"}},
        {"mkdir -p a/b/c && touch a/b/c/f", [](Watched&) {},
         [](Watched& w) {
             fs::create_directories(w.at("a/b/c"));
             touch(w.at("a/b/c/f"));
         },
         {"", "a", "a/b", "a/b/c"}},
        {"accented names",
         [](Watched&) {},
         [](Watched& w) {
             fs::create_directories(w.at("caf\xC3\xA9"));
             qxtest::writeFile(w.at("caf\xC3\xA9/na\xC3\xAFve.txt"), "x");
         },
         {"", "caf\xC3\xA9"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Watched w;
        row.setUp(w);
        w.startAndWait({w.root});
        row.change(w);
        std::set<std::string> expected;
        for (const std::string& e : row.expected)
            expected.insert(w.at(e));
        EXPECT_TRUE(w.log->waitFor([&](const std::vector<std::string>& s) { return covers(s, expected); }));
        EXPECT_EQ(distinct(w.log->seen()), expected);
        held.reset();
    }
}

TEST(InotifyWatcher, FoldersMovedWithinOutAndIn)
{
    Watched w;
    const std::string second = w.dir / "second";
    const std::string outside = w.dir / "outside";
    fs::create_directories(w.at("src/x/y"));
    fs::create_directories(w.at("dst"));
    fs::create_directories(second);
    fs::create_directories(outside);
    w.startAndWait({w.root, second});

    // Within: its watches follow it to the new path. The reader is held
    // while the folder moves, so that it reads the move's two halves
    // together: the kernel queues them one after the other, and a reader
    // woken between them takes them as a move out and a move in (the same
    // watches, but the folder reported recursive; InotifyStream.h).
    w.gate->close();
    fs::rename(w.at("src/x"), w.at("dst/x"));
    ASSERT_TRUE(w.gate->waitHeld());
    w.gate->open();
    ASSERT_TRUE(w.log->waitFor([&](const std::vector<std::string>& s) { return covers(s, {w.at("src"), w.at("dst")}); }));
    touch(w.at("dst/x/y/f"));
    ASSERT_TRUE(w.log->waitForEntry(w.at("dst/x/y")));
    EXPECT_EQ(distinct(w.log->seen()), (std::set<std::string>{w.at("src"), w.at("dst"), w.at("dst/x/y")}));

    // Out: it is no longer watched; a change in the root afterwards is
    // reported and nothing from the folder that left before it.
    w.log->clear();
    fs::rename(w.at("dst/x"), outside + "/x");
    ASSERT_TRUE(w.log->waitForEntry(w.at("dst")));
    touch(outside + "/x/y/g");
    touch(w.at("marker"));
    ASSERT_TRUE(w.log->waitForEntry(w.root));
    EXPECT_EQ(distinct(w.log->seen()), (std::set<std::string>{w.at("dst"), w.root}));

    // In (to the other root): reported recursive, and watched with its subtree.
    w.log->clear();
    fs::rename(outside + "/x", second + "/x");
    ASSERT_TRUE(w.log->waitFor(
        [&](const std::vector<std::string>& s) { return covers(s, {second, second + "/x (recursive)"}); }));
    touch(second + "/x/y/h");
    ASSERT_TRUE(w.log->waitForEntry(second + "/x/y"));
}

TEST(InotifyWatcher, FoldersThatAreNotTargetableOrLinksAreNotWatched)
{
    Watched w;
    const std::string outside = w.dir / "outside";
    fs::create_directories(w.at(".Trashes/sub"));
    fs::create_directories(outside);
    fs::create_symlink(outside, w.at("link"));
    w.startAndWait({w.root});
    touch(w.at(".Trashes/sub/f"));
    touch(outside + "/f");
    touch(w.at("marker"));
    ASSERT_TRUE(w.log->waitForEntry(w.root));
    EXPECT_EQ(distinct(w.log->seen()), std::set<std::string>{w.root});
}

TEST(InotifyWatcher, RootsThatGoAndComeAreReportedRecursiveUntilWatched)
{
    Watched w;
    const std::string later = w.dir / "later";
    w.startAndWait({w.root, later});
    // Not there yet: reported recursive at each retry.
    ASSERT_TRUE(w.log->waitForEntry(later + " (recursive)"));
    fs::create_directories(later);
    // Once watched, a change there is an ordinary report.
    bool watched = false;
    for (int attempt = 0; attempt < 100 && !watched; ++attempt) {
        touch(later + "/f" + std::to_string(attempt));
        watched = w.log->waitForEntry(later, std::chrono::seconds(1));
    }
    EXPECT_TRUE(watched);

    // Removed: reported recursive.
    w.log->clear();
    fs::remove_all(w.root);
    ASSERT_TRUE(w.log->waitForEntry(w.root + " (recursive)"));
}

TEST(InotifyWatcher, LostEventsGiveEveryRootRecursiveAndWatchesAgain)
{
    long queued = 0;
    std::ifstream("/proc/sys/fs/inotify/max_queued_events") >> queued;
    if (queued <= 0 || queued > 200000)
        GTEST_SKIP() << "max_queued_events is " << queued;

    Watched w;
    const std::string second = w.dir / "second";
    fs::create_directories(w.at("busy"));
    fs::create_directories(second);
    w.startAndWait({w.root, second});

    w.gate->close();
    touch(w.at("trigger"));
    ASSERT_TRUE(w.gate->waitHeld());
    // Each file makes two events (created, closed after writing).
    for (long i = 0; i < queued / 2 + 100; ++i)
        touch(w.at("busy/f" + std::to_string(i)));
    fs::create_directories(w.at("made/meanwhile"));
    w.gate->open();

    ASSERT_TRUE(w.walks->waitAbove(1)); // the watches were made again
    ASSERT_TRUE(w.log->waitFor([&](const std::vector<std::string>& s) {
        return covers(s, {w.root + " (recursive)", second + " (recursive)"});
    }));
    touch(w.at("made/meanwhile/f"));
    ASSERT_TRUE(w.log->waitForEntry(w.at("made/meanwhile")));
}

TEST(InotifyWatcher, WatchLimitReachedThenRaised)
{
    Watched w;
    for (const char* name : {"a", "b", "c", "d", "e"})
        fs::create_directories(w.at(name));

    QX_RUN_IN_CHILD(result, 0, [&]() -> std::string {
        // A user namespace of our own has its own watch limit, which we may set.
        const std::string uid = std::to_string(::geteuid());
        const std::string gid = std::to_string(::getegid());
        if (::unshare(CLONE_NEWUSER) != 0)
            return std::string("SKIP no user namespace: ") + std::strerror(errno);
        std::ofstream("/proc/self/setgroups") << "deny";
        std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1";
        std::ofstream("/proc/self/gid_map") << "0 " << gid << " 1";
        const auto limit = [](int n) {
            std::ofstream out("/proc/sys/user/max_inotify_watches");
            out << n;
            out.close();
            return static_cast<bool>(out);
        };
        if (!limit(3))
            return "SKIP the namespace's watch limit cannot be set";

        w.startAndWait({w.root});
        std::string out;
        const bool recursive = w.log->waitFor([&](const std::vector<std::string>& s) {
            int n = 0;
            for (const char* name : {"a", "b", "c", "d", "e"})
                n += std::count(s.begin(), s.end(), w.at(name) + " (recursive)") ? 1 : 0;
            return n == 3; // the root and two folders got the three watches
        });
        out += recursive ? "recursive events for 3 folders" : "no recursive events";

        limit(100);
        int watched = 0;
        for (const char* name : {"a", "b", "c", "d", "e"}) {
            bool ok = false;
            for (int attempt = 0; attempt < 100 && !ok; ++attempt) {
                touch(w.at(name) + "/f" + std::to_string(attempt));
                ok = w.log->waitForEntry(w.at(name), std::chrono::seconds(1));
            }
            watched += ok ? 1 : 0;
        }
        out += "|watched " + std::to_string(watched);
        return out;
    });
    if (result.text.compare(0, 5, "SKIP ") == 0)
        GTEST_SKIP() << result.text.substr(5);
    EXPECT_EQ(result.text, "recursive events for 3 folders|watched 5");
}

TEST(InotifyWatcher, StopAtAnyMomentEndsTheThread)
{
    Watched w;
    for (int i = 0; i < 300; ++i)
        fs::create_directories(w.at("t/" + std::to_string(i % 10) + "/" + std::to_string(i)));
    for (int round = 0; round < 30; ++round) {
        FolderDiskWatcher watcher({w.root});
        watcher.run();
        if (round % 3 == 1)
            boost::this_thread::yield();
        BoundedThread stopper([&] {
            watcher.stop();
            watcher.join();
        });
        ASSERT_TRUE(stopper.join()) << "round " << round;
    }
}
