/*
 * Drives the trace log through files in a temporary folder, through a string stream, and with a
 * scripted clock where exact times matter. A Log object writes an opening line when constructed
 * and a closing line when destroyed, so the inner braces in the tests decide when lines appear.
 * The log's settings are static and shared by the tests, which is why the fixture resets them
 * around each one. Output starts when a section finds the log file or setOutput supplies a stream,
 * and the tests then read the text back.
 */
#include "dbg/Log.h"

#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/filesystem.hpp>
#include <boost/thread/thread.hpp>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <deque>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace fs = boost::filesystem;
namespace pt = boost::posix_time;
using qx::dbg::Log;

namespace {

// Exactly 30 characters long, so it fills a thread's column without padding.
const std::string BANNER = "\\________ THREAD EXIT _______/";

// Time for the trace, played from a script: each read takes the next scripted
// instant, and once the script is empty keeps returning the last one.
class ScriptedClock {
  public:
    static pt::ptime at(long long micros) { return base() + pt::microseconds(micros); }
    static pt::ptime base() { return pt::ptime(boost::gregorian::date(2020, 1, 1)); }

    void script(std::initializer_list<long long> micros)
    {
        // Sections on other threads read the clock as well, so the script and the last instant are
        // guarded together.
        std::lock_guard<std::mutex> lock(m_mutex);
        for (long long m : micros)
            m_script.push_back(at(m));
    }
    pt::ptime read()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_script.empty()) {
            m_last = m_script.front();
            m_script.pop_front();
        }
        return m_last;
    }

  private:
    std::mutex m_mutex;
    std::deque<pt::ptime> m_script;
    pt::ptime m_last = base();
};

std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The text of a thread's column, without the fill after it.
std::string cell(const std::string& line, std::size_t slot)
{
    // A line is a 15-character time and a bar, then 31 characters for each column: 30 of text and
    // its bar. Slot 1 therefore starts at 16 + 31 = 47.
    std::string text = line.substr(16 + 31 * slot, 30);
    // For a blank column find_last_not_of gives npos, and npos + 1 wraps to 0, so the result is
    // empty.
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

// Gives each test its own folder and a log that looks for its file there. No file is made by
// default, so the trace is off until a test calls createLogFile or setOutput.
class LogTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        m_dir = fs::temp_directory_path() / fs::unique_path("qx-log-%%%%-%%%%-%%%%");
        fs::create_directories(m_dir);
        Log::resetForTesting(m_dir);
    }
    void TearDown() override
    {
        // Turns the log away from the test's folder before that is removed; "gone" is never
        // created, so no file is found there.
        Log::resetForTesting(m_dir / "gone");
        fs::remove_all(m_dir);
    }
    fs::path logFile() const { return m_dir / "__LOG__" / "log_FS.txt"; }
    // Creates the file as a user would, and lets the next section look for
    // it at once (otherwise it looks at most once a second).
    void createLogFile(const std::string& content = "")
    {
        fs::create_directories(logFile().parent_path());
        // The temporary stream is destroyed at the end of this statement, so the content is
        // written out and the file closed before the log looks for it.
        std::ofstream(logFile().string()) << content;
        Log::lookForFileNow();
    }
    std::string readFile(const fs::path& path) const
    {
        std::ifstream in(path.string());
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }

    fs::path m_dir;
};

void loadCatalog()
{
    QX_LOG_FUNCTION(log);
    log << "entries"
        << " = " << 12;
    Log readEntry("readEntry");
}

TEST_F(LogTest, TwoThreadsGiveColumnsBannerAndTotals)
{
    ScriptedClock clock;
    Log::resetForTesting(m_dir, [&clock] { return clock.read(); });
    createLogFile("stale content of an earlier run\n");

    // The first instant becomes the origin of the printed times, the next two open and close the
    // section: 00:00:01, 00:00:01.500000 and a total of half a second.
    clock.script({0, 1000000, 1500000});
    {
        Log prepare("prepare");
    }

    // Five readings serve the two sections and the free line, the last two the blank line and the
    // banner at thread exit. The totals are differences of these: loadCatalog takes 2710051 -
    // 2503117 = 206934 microseconds, readEntry 2710034 - 2503162 = 206872.
    clock.script({2503117, 2503140, 2503162, 2710034, 2710051, 5000000, 5000020});
    // Joined at once, so the thread's exit lines have taken their instants before the next script
    // is added.
    boost::thread(&loadCatalog).join();

    clock.script({6120000, 6500000});
    {
        Log saveOptions("saveOptions");
    }

    clock.script({7000000, 7250000, 8000000, 8000001});
    // Takes over the second column, which the ended loadCatalog thread left free and which main's
    // lines meanwhile showed filled with slashes.
    boost::thread([] { Log third("third"); }).join();

    // Rows come out by falling total. The exit row covers two threads, 20 + 1 = 21 microseconds,
    // and its mean is cut down to 10.
    Log::dumpDurations();

    const std::string expected =
        "00:00:01       |prepare(){                    |\n"
        "00:00:01.500000|}                             |\n"
        "00:00:02.503117|                              |loadCatalog(){                |\n"
        "00:00:02.503140|                              |.entries = 12                 |\n"
        "00:00:02.503162|                              |.readEntry(){                 |\n"
        "00:00:02.710034|                              |.}                            |\n"
        "00:00:02.710051|                              |}                             |\n"
        "00:00:05       |                              |                              |\n"
        "00:00:05.000020|                              |\\________ THREAD EXIT _______/|\n"
        "00:00:06.120000|saveOptions(){                |//////////////////////////////|\n"
        "00:00:06.500000|}                             |//////////////////////////////|\n"
        "00:00:07       |                              |third(){                      |\n"
        "00:00:07.250000|                              |}                             |\n"
        "00:00:08       |                              |                              |\n"
        "00:00:08.000001|                              |\\________ THREAD EXIT _______/|\n"
        "prepare                                 : 1      * 00:00:00.500000 = 00:00:00.500000\n"
        "saveOptions                             : 1      * 00:00:00.380000 = 00:00:00.380000\n"
        "third                                   : 1      * 00:00:00.250000 = 00:00:00.250000\n"
        "loadCatalog                             : 1      * 00:00:00.206934 = 00:00:00.206934\n"
        "readEntry                               : 1      * 00:00:00.206872 = 00:00:00.206872\n"
        "\\________ THREAD EXIT _______/          : 2      * 00:00:00.000010 = 00:00:00.000021\n";
    // Comparing the whole file also proves that the stale line was removed when the trace opened
    // it.
    EXPECT_EQ(readFile(logFile()), expected);
}

// A thread not started through boost (a std::thread, as the engine's streams
// use) runs its exit hook from the C library's thread-specific clean-up: the
// banner is written once, and writing it arms no second hook (which wrote it
// again on every clean-up round, left the last round's state behind and, under
// the thread sanitizer, ran after the thread's end).
TEST_F(LogTest, AThreadOfTheCLibraryEndsWithOneBanner)
{
    createLogFile();
    std::thread([] { Log work("work"); }).join();
    std::thread([] { Log again("again"); }).join();
    const std::string text = readFile(logFile());
    std::size_t banners = 0;
    for (std::string::size_type at = 0; (at = text.find(BANNER, at)) != std::string::npos; at += BANNER.size())
        ++banners;
    EXPECT_EQ(2u, banners) << text;
}

TEST_F(LogTest, TotalsCellsOverflowIntoTheirSeparators)
{
    ScriptedClock clock;
    Log::resetForTesting(m_dir, [&clock] { return clock.read(); });
    std::ostringstream out;
    Log::setOutput(&out);
    const std::string forty(40, 'n');
    clock.script({0, 0, 2000000});
    {
        // 45 characters long: 40 fill the name cell, "AB" runs over the separator and "cut" is
        // lost under the count.
        Log section(forty + "AB" + "cut");
    }
    clock.script({3000000, 4000000});
    {
        Log counted("counted");
    }
    // Discards the sections' own lines, leaving just the totals to compare.
    out.str("");
    Log::dumpDurations();
    // The 41st and 42nd characters cover ": ", then the count cell covers the
    // rest of the name.
    const std::vector<std::string> rows = splitLines(out.str());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], forty + "AB" + "1      * 00:00:02        = 00:00:02");
    EXPECT_EQ(rows[1], "counted" + std::string(33, ' ') + ": 1      * 00:00:01        = 00:00:01");
}

TEST_F(LogTest, WithoutTheFileNothingIsCreated)
{
    {
        QX_LOG_FUNCTION(log);
        log << "value = " << 1;
        Log::dumpDurations();
    }
    boost::thread([] { Log inThread("inThread"); }).join();
    EXPECT_FALSE(fs::exists(m_dir / "__LOG__"));
    EXPECT_TRUE(fs::is_empty(m_dir));
}

// A traced function may read errno after its section opened or a line was
// written (a failed call before them, its translation after): the trace,
// which tests for and writes its file, must leave errno alone, on or off.
TEST_F(LogTest, TracingLeavesErrnoAlone)
{
    // Off has to come first: with the order swapped, the file would exist and the trace be on in
    // both rounds.
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on ? "trace on" : "trace off");
        if (on)
            createLogFile();
        // Set after createLogFile, whose file calls may change errno themselves.
        errno = EACCES;
        {
            Log section("removeTree");
            EXPECT_EQ(errno, EACCES) << "after the opening";
            section << "path = "
                    << "/a";
            EXPECT_EQ(errno, EACCES) << "after a line";
        }
        EXPECT_EQ(errno, EACCES) << "after the closing";
    }
    EXPECT_EQ(splitLines(readFile(logFile())).size(), 3u);
}

TEST_F(LogTest, FileCreatedMidRunStartsTheTraceAndIsEmptied)
{
    {
        Log before("before");
    }
    createLogFile("left from an earlier run\n");
    {
        Log after("after");
    }

    std::vector<std::string> lines = splitLines(readFile(logFile()));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(cell(lines[0], 0), "after(){");
    EXPECT_EQ(lines[0].substr(0, 9), "00:00:00.") << "first line a few microseconds in";
    EXPECT_EQ(cell(lines[1], 0), "}");

    // Dropping the output makes the next section look for the file again.
    Log::setOutput(nullptr);
    {
        Log again("again");
    }
    lines = splitLines(readFile(logFile()));
    // Two lines, not four: finding the file again empties it again.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(cell(lines[0], 0), "again(){");
}

// Kept off, the trace leaves another process's file as it is: not emptied
// before it was ever opened, closed untouched when it was already open.
TEST_F(LogTest, KeptOffItNeverTouchesTheFile)
{
    createLogFile("another process's first line\n");
    Log::keepOff();
    // Even an explicit request to look must not switch the trace back on.
    Log::lookForFileNow();
    {
        Log section("stopOnly");
        section << "value = " << 1;
    }
    EXPECT_FALSE(Log::enabled_.load());
    EXPECT_EQ(readFile(logFile()), "another process's first line\n");

    // The reset also lifts keepOff, as the section "before" has to be written below.
    Log::resetForTesting(m_dir);
    createLogFile();
    {
        Log before("before");
    }
    Log::keepOff();
    {
        Log after("after");
        after << "value = " << 2;
    }
    const std::vector<std::string> lines = splitLines(readFile(logFile()));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(cell(lines[0], 0), "before(){");
}

// With the trace off, sections do not look for the file each time; one
// created while the program runs is still found within about a second.
TEST_F(LogTest, FileCreatedWhileOffIsFoundWithinASecond)
{
    {
        Log before("before");
    }
    fs::create_directories(logFile().parent_path());
    // Written without lookForFileNow, unlike createLogFile, so the once-a-second limit stays in
    // force.
    std::ofstream(logFile().string()) << "left from an earlier run\n";
    const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!Log::enabled_ && std::chrono::steady_clock::now() < bound) {
        // An empty name still looks for the file but writes no lines, so the file later holds just
        // the two lines of "found".
        Log probe("");
        boost::this_thread::sleep_for(boost::chrono::milliseconds(20));
    }
    ASSERT_TRUE(Log::enabled_.load());
    {
        Log found("found");
    }
    const std::vector<std::string> lines = splitLines(readFile(logFile()));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(cell(lines[0], 0), "found(){");
}

TEST_F(LogTest, RefusesFilesItMustNotWrite)
{
    struct Case {
        const char* name;
        std::function<fs::path(const fs::path& dir)> plant; // returns the file that must stay intact
        bool needsRoot;
    };
    const Case cases[] = {
        {"file is a symbolic link",
         [](const fs::path& dir) {
             const fs::path target = dir / "victim.txt";
             std::ofstream(target.string()) << "keep";
             fs::create_directories(dir / "__LOG__");
             // Following the link would empty or overwrite victim.txt, which lies outside the log
             // folder.
             fs::create_symlink(target, dir / "__LOG__" / "log_FS.txt");
             return target;
         },
         false},
        {"folder is a symbolic link",
         [](const fs::path& dir) {
             fs::create_directories(dir / "elsewhere");
             const fs::path target = dir / "elsewhere" / "log_FS.txt";
             std::ofstream(target.string()) << "keep";
             fs::create_directory_symlink(dir / "elsewhere", dir / "__LOG__");
             return target;
         },
         false},
        {"file owned by another user",
         [](const fs::path& dir) {
             fs::create_directories(dir / "__LOG__");
             const fs::path target = dir / "__LOG__" / "log_FS.txt";
             std::ofstream(target.string()) << "keep";
             // Giving a file away takes root, and root could write it whatever its mode, so only a
             // check of the owner keeps it intact.
             if (::chown(target.c_str(), 65534, 65534) != 0)
                 throw std::runtime_error("chown failed");
             return target;
         },
         true},
        {"file is a pipe",
         [](const fs::path& dir) {
             fs::create_directories(dir / "__LOG__");
             // Opening a pipe for writing normally blocks until a reader comes, so a log that did
             // this plainly would hang the test. There is no content to compare, hence the empty
             // path.
             if (::mkfifo((dir / "__LOG__" / "log_FS.txt").c_str(), 0600) != 0)
                 throw std::runtime_error("mkfifo failed");
             return fs::path();
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && ::geteuid() != 0)
            continue;
        // The framework runs these once per test, so they are called by hand to give each row a
        // fresh folder and a reset log.
        TearDown();
        SetUp();
        const fs::path target = c.plant(m_dir);
        {
            Log section("section");
            section << "secret-free line";
        }
        if (!target.empty()) {
            EXPECT_EQ(readFile(target), "keep");
        }
    }
}

void nest(unsigned levels)
{
    // Outer sections stay open during the recursion, so nest(3) opens sections at depths 0, 1 and
    // 2 and writes the free line at depth 3.
    Log section("nest");
    if (levels > 1)
        nest(levels - 1);
    else
        section << "innermost";
}

TEST_F(LogTest, LinesDeeperThanTheMaximumAreDropped)
{
    struct Case {
        std::uint32_t maxDepth;
        unsigned sections;
        bool innermostWritten; // the free line sits at depth == sections
    };
    // The maximum itself is still written: with 3, a free line at depth 3 appears, while under
    // four sections it sits at depth 4 and is dropped.
    const Case cases[] = {{100, 100, true}, {100, 101, false}, {3, 3, true}, {3, 4, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "max " << c.maxDepth << ", sections " << c.sections);
        std::ostringstream out;
        Log::resetForTesting(m_dir);
        Log::setOutput(&out);
        Log::setMaxDeepness(c.maxDepth);
        EXPECT_EQ(Log::getMaxDeepness(), c.maxDepth);
        nest(c.sections);

        const std::vector<std::string> lines = splitLines(out.str());
        bool innermost = false;
        std::size_t deepest = 0;
        for (const std::string& line : lines) {
            // Depth shows as leading dots in the first column: three dots at 16 to 18 put the
            // first other character at 19, and 19 - 16 = 3.
            const std::size_t dots = line.find_first_not_of('.', 16) - 16;
            deepest = std::max(deepest, dots);
            innermost = innermost || line.find("innermost") != std::string::npos;
        }
        EXPECT_EQ(innermost, c.innermostWritten);
        EXPECT_EQ(deepest, std::min<std::size_t>(c.sections, c.maxDepth));
        // Opening and closing lines at depths 0 .. min(sections - 1, max).
        const unsigned written = std::min<unsigned>(c.sections, c.maxDepth + 1);
        // For maximum 3, three sections give 2 * 3 + 1 = 7 lines; four give 2 * 4 = 8, as the
        // fourth opens at depth 3 and only the free line is lost.
        EXPECT_EQ(lines.size(), 2 * written + (c.innermostWritten ? 1 : 0));

        // The depth went back to zero, dropped lines included.
        out.str("");
        {
            Log after("after");
        }
        ASSERT_FALSE(out.str().empty());
        EXPECT_EQ(cell(splitLines(out.str())[0], 0), "after(){");
    }
}

TEST_F(LogTest, DepthStaysRightAcrossSwitchingAndExceptions)
{
    std::ostringstream out;
    {
        Log openedWhileOff("openedWhileOff"); // no file: the trace is off
        Log::setOutput(&out);
        {
            Log inner("inner");
            inner << "x";
        }
        Log empty("");
        // Written without a dot: neither the section opened while off nor the unnamed one adds to
        // the depth.
        openedWhileOff << "y";
    }
    {
        Log openedWhileOn("openedWhileOn");
        // The closing line is lost, but the depth must still go down, or "throwing(){" would get a
        // dot.
        Log::setOutput(nullptr);
    } // closed while off
    Log::setOutput(&out);
    try {
        Log throwing("throwing");
        // Unwinding destroys the section, which writes its closing line and restores the depth.
        throw std::runtime_error("leave by exception");
    } catch (const std::runtime_error&) {
    }
    {
        Log last("last");
    }

    std::vector<std::string> cells;
    for (const std::string& line : splitLines(out.str()))
        cells.push_back(cell(line, 0));
    const std::vector<std::string> expected = {"inner(){",    ".x", "}",       "y", "openedWhileOn(){",
                                               "throwing(){", "}",  "last(){", "}"};
    EXPECT_EQ(cells, expected);
}

TEST_F(LogTest, ValuesAreWrittenAsText)
{
    struct Case {
        const char* name;
        std::function<void(const Log&)> write;
        const char* expected; // null: the line is dropped
    };
    const wchar_t invalid[] = {L'a', static_cast<wchar_t>(0xD800), 0};
    char modifiable[] = "mod";
    const char* nullText = nullptr;
    const wchar_t* nullWide = nullptr;
    const Case cases[] = {
        {"booleans", [](const Log& l) { l << true << false; }, "10"},
        {"signed", [](const Log& l) { l << -42 << " " << -7L; }, "-42 -7"},
        {"unsigned", [](const Log& l) { l << 4294967295u; }, "4294967295"},
        {"unsigned 64-bit", [](const Log& l) { l << 18446744073709551615ull; }, "18446744073709551615"},
        {"wide string", [](const Log& l) { l << std::wstring(L"\u00e9t\u00e9"); }, "\xc3\xa9t\xc3\xa9"},
        {"wide literal", [](const Log& l) { l << L"w=" << L"\u20ac"; }, "w=\xe2\x82\xac"},
        {"invalid wide text", [&](const Log& l) { l << invalid; }, "???"},
        {"byte array and string", [&](const Log& l) { l << modifiable << std::string("+s"); }, "mod+s"},
        {"null byte text", [&](const Log& l) { l << "before" << nullText; }, nullptr},
        {"null wide text", [&](const Log& l) { l << "before" << nullWide; }, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ostringstream out;
        Log::setOutput(&out);
        {
            Log section("section");
            // Drops the opening line, leaving the free line, if written, and the closing one.
            out.str("");
            c.write(section);
        }
        const std::vector<std::string> lines = splitLines(out.str());
        if (c.expected) {
            ASSERT_EQ(lines.size(), 2u);
            EXPECT_EQ(cell(lines[0], 0), std::string(".") + c.expected);
        } else {
            ASSERT_EQ(lines.size(), 1u) << "only the closing line";
            EXPECT_EQ(cell(lines[0], 0), "}");
        }
    }
}

TEST_F(LogTest, SecretsAreRedacted)
{
    std::ostringstream out;
    Log::setOutput(&out);
    {
        QX_LOG_FUNCTION(log);
        // One call each for byte string, wide string and literal; the replacement text is the same
        // whatever the value.
        log << "password = " << qx::dbg::redacted(std::string("hunter2"));
        log << "key = " << qx::dbg::redacted(std::wstring(L"k3y-material"));
        log << "token = " << qx::dbg::redacted("tok-123");
    }
    const std::string text = out.str();
    EXPECT_NE(text.find(".password = <redacted>"), std::string::npos);
    EXPECT_NE(text.find(".key = <redacted>"), std::string::npos);
    EXPECT_NE(text.find(".token = <redacted>"), std::string::npos);
    for (const char* secret : {"hunter2", "k3y-material", "tok-123"})
        EXPECT_EQ(text.find(secret), std::string::npos) << secret;
}

TEST_F(LogTest, ThreadsKeepTheirOwnColumnsAndDepths)
{
    createLogFile();
    const int threads = 8;
    const int rounds = 200;
    {
        // Claims the first column for the main thread before the workers start.
        Log mainSection("main");
    }
    std::vector<std::unique_ptr<boost::thread>> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back(new boost::thread([] {
            // rounds needs no capture because it is a const int initialised with a constant.
            for (int r = 0; r < rounds; ++r) {
                Log outer("outer");
                Log inner("inner");
                inner << "value = " << r;
            }
        }));
    for (auto& w : workers)
        w->join();

    int opened = 0, values = 0, banners = 0;
    for (const std::string& line : splitLines(readFile(logFile()))) {
        ASSERT_GE(line.size(), 47u);
        // Lines may widen as threads join, but by whole columns; text mixed from two threads would
        // break this.
        ASSERT_EQ((line.size() - 16) % 31, 0u) << line;
        const std::size_t columns = (line.size() - 16) / 31;
        ASSERT_LE(columns, static_cast<std::size_t>(threads + 1));
        for (std::size_t k = 0; k < columns; ++k) {
            const std::string text = cell(line, k);
            if (text.empty() || text == std::string(30, '/'))
                continue;
            // One dot inside outer and two for the value: a thread that used another's depth would
            // give a different count of dots.
            if (text == ".inner(){")
                ++opened;
            else if (text.compare(0, 10, "..value = ") == 0)
                ++values;
            else if (text == BANNER)
                ++banners;
            else
                ASSERT_TRUE(text == "outer(){" || text == "}" || text == ".}" || text == "main(){") << line;
        }
    }
    EXPECT_EQ(opened, threads * rounds);
    EXPECT_EQ(values, threads * rounds);
    // One for each worker; main has a column but has not ended.
    EXPECT_EQ(banners, threads);
}

} // namespace
