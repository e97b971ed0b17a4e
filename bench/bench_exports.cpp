// A backup and a restore driven through the exported functions, as the
// program drives them (the profile's targets set, "sync" started, events
// polled until "sync_end"; the restore of the backed-up tree with wait),
// each against a peer doing the same work on the same tree, in the same
// run, interleaved, best of three, clean-up outside the timed part:
// - the first backup of the tree into a new profile against `rsync -a` of
//   the tree into a new folder (a new profile of this edition does not
//   verify its copies, as rsync does not);
// - the restore of the whole backed-up tree into a new folder against
//   `cp -a` of the backup's mirror of the tree.
//
// The tree (".txt" files, which a new profile's rule takes): QX_BENCH_
// EXPORTS_SMALL small files (5000, 1 to 16 KiB, 50 per folder) and
// QX_BENCH_EXPORTS_LARGE large ones (4) of QX_BENCH_EXPORTS_LARGE_MIB MiB
// (32), in QX_BENCH_EXPORTS_DIR (/tmp: a backup never takes what lies below
// /dev, so not /dev/shm); everything made there is removed at the end.
#include "BenchPeer.h"
#include "app/Application.h"
#include "tools/Strings.h"

#include <qxBackup.h>

#include <benchmark/benchmark.h>
#include <boost/filesystem.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>

namespace {

using qx::bench::env;
using qx::bench::eventsIn;
using qx::bench::seconds;

std::wstring W(const std::string& s)
{
    return qx::tools::widen(s);
}

std::string str(const wchar_t* text)
{
    return text ? qx::tools::narrow(text) : std::string("(null)");
}

void run(const std::vector<std::string>& argv)
{
    qx::bench::runPeer(argv, true);
}

void writeFile(const std::string& path, std::size_t size, std::mt19937& random)
{
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random());
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size())
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
    if (file != nullptr)
        std::fclose(file);
}

void makeTree(const std::string& root, int small, int large, int largeMib)
{
    std::mt19937 random(7);
    ::mkdir(root.c_str(), 0755);
    for (int i = 0; i < small; ++i) {
        const std::string folder = root + "/d" + std::to_string(i / 50);
        if (i % 50 == 0)
            ::mkdir(folder.c_str(), 0755);
        writeFile(folder + "/f" + std::to_string(i) + ".txt", 1024 + random() % (15 * 1024), random);
    }
    ::mkdir((root + "/large").c_str(), 0755);
    for (int i = 0; i < large; ++i)
        writeFile(root + "/large/l" + std::to_string(i) + ".txt", static_cast<std::size_t>(largeMib) << 20, random);
}

// The answer of the last poll of waitFor: the events that came with the one
// waited for (a run's summary may come in the same answer as its end).
std::string g_lastAnswer;

// Polls the events (as the program does, every millisecond here) until one
// of the type; false when it does not come within ten minutes.
bool waitFor(const std::string& type)
{
    const std::string pattern = "type=\"" + type + "\"";
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(10);
    while (std::chrono::steady_clock::now() < until) {
        g_lastAnswer = str(qxBackup_GetEvents(1000));
        if (g_lastAnswer.find(pattern) != std::string::npos)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::fprintf(stderr, "no %s\n", type.c_str());
    return false;
}

// Waits for the summary that follows a backup's end, unless it came with it.
void waitForSummary()
{
    const std::string pattern = "type=\"profile_last_backup_summary\"";
    const std::string::size_type end = g_lastAnswer.find("type=\"sync_end\"");
    if (end == std::string::npos || g_lastAnswer.find(pattern, end) == std::string::npos)
        waitFor("profile_last_backup_summary");
}

// The backup's id of a folder: its path, with "/".
std::string folderId(const std::string& path)
{
    return path + "/";
}

// A new profile open with the tree as its one target (not timed).
void openProfile(const std::string& name, const std::string& tree)
{
    if (str(qxBackup_CreateProfile(W(name).c_str(), L"", nullptr)) != "SUCCESS" ||
        str(qxBackup_SetCurrentProfile(W(name).c_str(), L"")) != "" || !waitFor("profile_loaded"))
        std::fprintf(stderr, "profile %s not open: %s\n", name.c_str(), str(qxBackup_GetLastError(nullptr)).c_str());
    qxBackup_OptionsClearTargets(L"FILE", L"LOCAL");
    qxBackup_OptionsAddTarget(L"FILE", L"LOCAL", W(tree).c_str(), true);
    const std::wstring profile = qxBackup_ReadProfile(nullptr);
    qxBackup_UpdateCurrentProfile(profile.c_str());
}

double backupSeconds()
{
    return seconds([] {
        if (str(qxBackup_StartSync(L"sync")) != "")
            std::fprintf(stderr, "StartSync: %s\n", str(qxBackup_GetLastError(nullptr)).c_str());
        waitFor("sync_end");
    });
}

double restoreSeconds(const std::string& tree, const std::string& into)
{
    const std::wstring request = W("<targets><target>SPFS:" + folderId(tree) + "</target></targets>");
    return seconds([&] {
        const std::string answer = str(qxBackup_StartRestoreFromIdList(request.c_str(), L"SPFS", W(into).c_str(), true));
        if (!answer.empty())
            std::fprintf(stderr, "restore: %s\n", answer.c_str());
    });
}

// Files and bytes below the folder (outside the timed part): a side that did
// less than the whole tree is said on the error output.
std::string contentOf(const std::string& folder)
{
    std::uintmax_t files = 0, bytes = 0;
    boost::system::error_code error;
    for (boost::filesystem::recursive_directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error))
        if (boost::filesystem::is_regular_file(it->path())) {
            ++files;
            bytes += boost::filesystem::file_size(it->path());
        }
    return std::to_string(files) + " files, " + std::to_string(bytes) + " bytes";
}

void sameContent(const char* what, const std::string& folder, const std::string& expected)
{
    const std::string found = contentOf(folder);
    if (found != expected)
        std::fprintf(stderr, "%s holds %s, the tree %s\n", what, found.c_str(), expected.c_str());
}

// --- The no-change run through the exports ---------------------------------

// CPU seconds of this process alone (every thread: the engine's and the
// host's polling) and of its waited-for children alone.
double cpuOf(int who)
{
    struct rusage usage {};
    ::getrusage(who, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct NoChangeRound {
    double wall = 0, cpu = 0;
    long calls = 0;
};

// One "sync" from its start request until the host reads "sync_end", the
// events taken 250 a call. The host that drains (fast): the next call at
// once while calls come back full, a pause of 20 ms when one comes back
// short; the program's poller (not fast): 20 ms after every call.
NoChangeRound noChangeRun(bool fast)
{
    NoChangeRound round;
    bool summed = false; // the run's size count, which follows its end
    const double cpu = cpuOf(RUSAGE_SELF);
    round.wall = seconds([&] {
        if (str(qxBackup_StartSync(L"sync")) != "")
            std::fprintf(stderr, "StartSync: %s\n", str(qxBackup_GetLastError(nullptr)).c_str());
        const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(10);
        while (std::chrono::steady_clock::now() < until) {
            const std::string answer = str(qxBackup_GetEvents(250));
            ++round.calls;
            summed = answer.find("type=\"profile_last_backup_summary\"") != std::string::npos;
            if (answer.find("type=\"sync_end\"") != std::string::npos)
                return;
            if (fast && eventsIn(answer) >= 250)
                continue;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        std::fprintf(stderr, "no sync_end\n");
    });
    round.cpu = cpuOf(RUSAGE_SELF) - cpu;
    if (!summed)
        waitFor("profile_last_backup_summary");
    return round;
}

double medianOf(const std::vector<NoChangeRound>& rounds, double NoChangeRound::*field)
{
    std::vector<double> v;
    for (const NoChangeRound& r : rounds)
        v.push_back(r.*field);
    return qx::bench::quantile(v, 0.5);
}

// QX_BENCH_EXPORTS_NOCHANGE_FILES small files (20000, 1 to 4 KiB, 100 to a
// folder) backed up once (not timed), then three interleaved rounds of: a
// no-change run with the draining host, `rsync -a` with nothing to do (its
// copy made once before), a no-change run with the program's poller.
void noChangeRuns(const std::string& root)
{
    const long files = std::atol(env("QX_BENCH_EXPORTS_NOCHANGE_FILES", "20000").c_str());
    if (files <= 0)
        return;
    const std::string tree = root + "/nochange";
    const std::string copy = root + "/nochange-rsync";
    ::mkdir(tree.c_str(), 0755);
    qx::bench::writeSmallFiles(tree, files, 4, 100, ".txt");
    openProfile("nochange", tree);
    noChangeRun(true); // the first backup, not timed
    run({"rsync", "-a", tree + "/", copy + "/"});

    std::vector<NoChangeRound> fast, program, rsync;
    for (int i = 0; i < 3; ++i) {
        fast.push_back(noChangeRun(true));
        NoChangeRound peer;
        const double cpu = cpuOf(RUSAGE_CHILDREN);
        peer.wall = seconds([&] { run({"rsync", "-a", tree + "/", copy + "/"}); });
        peer.cpu = cpuOf(RUSAGE_CHILDREN) - cpu;
        rsync.push_back(peer);
        program.push_back(noChangeRun(false));
        std::printf("round %d: draining host %.3f s (%ld calls), rsync -a %.3f s, program's poller %.3f s (%ld calls); "
                    "load %s\n",
                    i + 1, fast.back().wall, fast.back().calls, peer.wall, program.back().wall,
                    program.back().calls, qx::bench::loadAverage().c_str());
    }
    const double e = medianOf(fast, &NoChangeRound::wall), r = medianOf(rsync, &NoChangeRound::wall);
    const double ec = medianOf(fast, &NoChangeRound::cpu), rc = medianOf(rsync, &NoChangeRound::cpu);
    const double p = medianOf(program, &NoChangeRound::wall);
    std::printf("ratio no-change run of %ld files through the exports, draining host (250 a call, at once while "
                "full, 20 ms when short), start to sync_end: engine / rsync -a = %.2f median   (%.3f s / %.3f s; "
                "CPU of the engine's process %.3f s / rsync %.3f s, ratio %.2f; load %s)\n",
                files, e / r, e, r, ec, rc, ec / rc, qx::bench::loadAverage().c_str());
    std::vector<double> calls;
    for (const NoChangeRound& round : program)
        calls.push_back(static_cast<double>(round.calls));
    std::printf("  beside it, with a poller like the program's (20 ms, 250 a call): engine / rsync -a = %.2f median   "
                "(%.3f s, %.0f calls; no goal)\n",
                p / r, p, qx::bench::quantile(calls, 0.5));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();

    const std::string root = qx::bench::makeTemp(env("QX_BENCH_EXPORTS_DIR", "/tmp"), "exports");
    for (const char* folder : {"home", "tmp", "data"})
        ::mkdir((root + "/" + folder).c_str(), 0700);
    ::setenv("HOME", (root + "/home").c_str(), 1);
    ::setenv("TMPDIR", (root + "/tmp").c_str(), 1);
    const std::string tree = root + "/tree";
    const bool onlyNoChange = env("QX_BENCH_EXPORTS_ONLY", "") == "nochange";
    if (!onlyNoChange)
        makeTree(tree, std::atoi(env("QX_BENCH_EXPORTS_SMALL", "5000").c_str()),
             std::atoi(env("QX_BENCH_EXPORTS_LARGE", "4").c_str()),
             std::atoi(env("QX_BENCH_EXPORTS_LARGE_MIB", "32").c_str()));

    qxBackup_Setup(L"1");
    qxBackup_Start(W(root + "/data").c_str(), L"MORVANEONLINE", L"PID", L"1.0");
    if (!waitFor("engine_started")) {
        qxBackup_TearDown();
        run({"rm", "-rf", root});
        return 1;
    }
    if (onlyNoChange) {
        noChangeRuns(root);
        qxBackup_Stop();
        qxBackup_TearDown();
        run({"rm", "-rf", root});
        return 0;
    }
    run({"rsync", "-a", tree + "/", root + "/warm/"}); // warms the system's caches
    const std::string expected = contentOf(tree);
    run({"rm", "-rf", root + "/warm"});

    double backup = 1e9, rsync = 1e9, restore = 1e9, cp = 1e9;
    for (int i = 0; i < 3; ++i) {
        const std::string name = "round" + std::to_string(i);
        openProfile(name, tree);
        backup = std::min(backup, backupSeconds());
        waitForSummary();

        const std::string copy = root + "/rsync-" + name;
        rsync = std::min(rsync, seconds([&] { run({"rsync", "-a", tree + "/", copy + "/"}); }));
        sameContent("the rsync copy", copy, expected);
        run({"rm", "-rf", copy});

        const std::string restored = root + "/restored-" + name;
        restore = std::min(restore, restoreSeconds(tree, restored));
        sameContent("the restored tree", restored, expected);
        run({"rm", "-rf", restored});

        const std::string mirror = qx::tools::narrow(qx::app::Application::getInstance().getApplicationPath()) +
                                   "/" + name + "/FILES" + tree;
        const std::string copied = root + "/cp-" + name;
        sameContent("the backup's mirror", mirror, expected);
        cp = std::min(cp, seconds([&] { run({"cp", "-a", mirror, copied}); }));
        sameContent("the cp copy", copied, expected);
        run({"rm", "-rf", copied});
    }
    noChangeRuns(root);
    qxBackup_Stop();
    qxBackup_TearDown();
    run({"rm", "-rf", root});

    std::printf("best of three, seconds: backup %.3f, rsync -a %.3f, restore %.3f, cp -a %.3f\n", backup, rsync,
                restore, cp);
    std::printf("ratio backup through the exports: engine / rsync -a = %.2f   (below 1: the engine is faster)\n",
                backup / rsync);
    std::printf("ratio restore through the exports: engine / cp -a of the mirror = %.2f   (below 1: the engine is "
                "faster)\n",
                restore / cp);
    return 0;
}
