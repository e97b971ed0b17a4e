// The roads of the vault edition and of enciphered profiles against the
// tools a user would otherwise pick, each engine side a process of its own
// driven through the exported functions as a host drives them (the events
// drained 250 a call, at once while calls come back full), peers run as
// their own processes; engine and peers interleaved, medians of
// QX_BENCH_VAULT_ROUNDS (3, at least 3), the load printed beside each
// ratio, every repository and copy on the same file system
// (QX_BENCH_VAULT_DIR, /tmp), clean-up and every set-up outside the timed
// part. A peer that is not installed is said missing, its ratio not given.
//
// - add: a fresh vault made (not timed), then a whole process that opens it
//   (its key derived from the password, as the product does) and adds a
//   tree into its folder (qxBackup_SecureDroppedItems), against restic's
//   first backup of the same tree into a fresh repository (its defaults)
//   and borg's (`repokey`, default compression), each a whole process
//   (its own key derivation included); two trees of random bytes (nothing
//   to deduplicate or compress): QX_BENCH_VAULT_FILES files (20000) of 1
//   to QX_BENCH_VAULT_MAX_KIB KiB (64), and QX_BENCH_VAULT_SMALL_FILES
//   (100000) of 1 to QX_BENCH_VAULT_SMALL_MAX_KIB KiB (4); 1000 to a folder;
// - restore: the vault's folder (the first tree) restored by a whole
//   process against `restic restore` of the same tree (and `borg extract`
//   beside it, no goal), the pages dropped before each side; and the
//   restore of the same tree from an enciphered backup profile against
//   that from a plain one (timed in process, from the request to
//   "copy_end");
// - nochange: a no-change run of an enciphered backup profile over
//   QX_BENCH_VAULT_NOCHANGE_FILES files (100000, 1 to 4 KiB, 100 to a
//   folder), timed in process from "sync" to "sync_end", against
//   `rsync -a` with nothing to do;
// - large: the verified first backup of one file of random bytes
//   (QX_BENCH_VAULT_LARGE_MIB, 2048) into a fresh plain profile, timed in
//   process, against the device's floor measured in the same run: `dd` of
//   the file onto the same file system with oflag=direct, then `dd` of the
//   copy back with iflag=direct.
// QX_BENCH_VAULT_ONLY: one of "add", "restore", "nochange", "large" (a
// comma-separated list) runs only those parts.
//
// Before each side of the add and of the restore, pages are dropped by
// `sync` then writing 1 to /proc/sys/vm/drop_caches where this process may
// (root); elsewhere every file of the side's repository and tree is dropped
// (posix_fadvise) instead, which the run says. Memory: each engine process's peak resident size above that of the
// same road over a tree of one file, per file, the restore's buffers
// included (goal: at most 300 bytes).
#include "BenchPeer.h"
#include "tools/Strings.h"

#include <qxBackup.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <ftw.h>
#include <random>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using qx::bench::env;
using qx::bench::eventsIn;
using qx::bench::loadAverage;
using qx::bench::makeTemp;
using qx::bench::quantile;
using qx::bench::seconds;

const char* const kPassword = "a vault password 42";

std::wstring W(const std::string& s)
{
    return qx::tools::widen(s);
}

std::string str(const wchar_t* text)
{
    return text ? qx::tools::narrow(text) : std::string("(null)");
}

// --- The engine's side, in a child process ------------------------------------

// Drains the events as a fast host does until one of the type; false when
// it does not come within an hour, or (for an end) does not say COMPLETE.
bool drainUntil(const std::string& type)
{
    const std::string pattern = "type=\"" + type + "\"";
    const auto until = std::chrono::steady_clock::now() + std::chrono::hours(1);
    while (std::chrono::steady_clock::now() < until) {
        const std::string answer = str(qxBackup_GetEvents(250));
        const std::string::size_type at = answer.find(pattern);
        if (at != std::string::npos) {
            if (type.find("_end") == std::string::npos)
                return true;
            const std::string::size_type status = answer.find("<status>", at);
            if (status != std::string::npos && answer.compare(status + 8, 8, "COMPLETE") == 0)
                return true;
            std::fprintf(stderr, "%s: %s\n", type.c_str(), answer.substr(at, 200).c_str());
            return false;
        }
        if (eventsIn(answer) < 250)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::fprintf(stderr, "no %s\n", type.c_str());
    return false;
}

// The vault's own folder: the one top item of its backup.
std::string vaultFolder()
{
    const std::string children = str(qxBackup_GetChildren(L"SPFS", 0));
    const std::string::size_type at = children.find("<id>");
    return at == std::string::npos ? std::string()
                                   : children.substr(at + 4, children.find("</id>", at) - at - 4);
}

// What a child does: argv = --child <what> <data> <branding> <profile>
// <password> <path>. Prints the seconds of its timed part; exits 0 when
// everything it asked for ended well.
//   create: the profile made and opened; with a path, its rule's one target
//           set to it and its first backup run (timed); create-verified:
//           the same with the copies verified (read back and digested);
//   add:    the tree at <path> added into the vault's folder;
//   restore-vault, restore-profile: the vault's folder, or the profile's
//           folder <path> of the computer, restored into <path>.out;
//   sync:   one backup run.
// The timed part of add is the whole process (its caller times it); the
// printed seconds of the others run from the request to its end.
int childMain(int argc, char** argv)
{
    if (argc < 8)
        return 2;
    const std::string what = argv[2], data = argv[3], branding = argv[4], profile = argv[5], password = argv[6],
                      path = argv[7];
    qxBackup_Setup(L"1");
    qxBackup_Start(W(data).c_str(), W(branding).c_str(), L"PID", L"1.0");
    bool ok = drainUntil("engine_started");
    const bool create = what == "create" || what == "create-verified";
    if (ok && create)
        ok = str(qxBackup_CreateProfile(W(profile).c_str(), W(password).c_str(), nullptr)) == "SUCCESS";
    if (ok) {
        ok = str(qxBackup_SetCurrentProfile(W(profile).c_str(), W(password).c_str())) == "" &&
             drainUntil("profile_loaded");
        if (!ok)
            std::fprintf(stderr, "profile %s not open: %s\n", profile.c_str(),
                         str(qxBackup_GetLastError(nullptr)).c_str());
    }
    double timed = 0;
    if (ok && create && path != "-") {
        qxBackup_OptionsClearTargets(L"FILE", L"LOCAL");
        qxBackup_OptionsAddTarget(L"FILE", L"LOCAL", W(path).c_str(), true);
        std::wstring document = qxBackup_ReadProfile(nullptr);
        const std::wstring off = L"<fileverification enabled=\"false\"";
        const std::wstring::size_type at = document.find(off);
        if (what == "create-verified") {
            ok = at != std::wstring::npos;
            if (ok)
                document.replace(at, off.size(), L"<fileverification enabled=\"true\"");
            else
                std::fprintf(stderr, "no file verification to turn on in the profile\n");
        }
        ok = ok && str(qxBackup_UpdateCurrentProfile(document.c_str())) == "";
        timed = seconds([&] { ok = ok && str(qxBackup_StartSync(L"sync")) == "" && drainUntil("sync_end"); });
    } else if (ok && what == "add") {
        const std::wstring request = W("<dropped_uris><uri>" + path + "</uri></dropped_uris>");
        const std::string folder = vaultFolder();
        timed = seconds([&] {
            ok = !folder.empty() && str(qxBackup_SecureDroppedItems(W(folder).c_str(), request.c_str())) == "" &&
                 drainUntil("sync_end");
        });
    } else if (ok && (what == "restore-vault" || what == "restore-profile")) {
        const std::string folder = what == "restore-vault" ? vaultFolder() : "SPFS:" + path + "/";
        const std::wstring request = W("<targets><target>" + folder + "</target></targets>");
        timed = seconds([&] {
            ok = str(qxBackup_StartRestoreFromIdList(request.c_str(), L"SPFS", W(path + ".out").c_str(), false)) ==
                     "" &&
                 drainUntil("copy_end");
        });
    } else if (ok && what == "sync") {
        timed = seconds([&] { ok = str(qxBackup_StartSync(L"sync")) == "" && drainUntil("sync_end"); });
    }
    if (!ok)
        std::fprintf(stderr, "%s failed: %s\n", what.c_str(), str(qxBackup_GetLastError(nullptr)).c_str());
    std::printf("%.6f\n", timed);
    std::fflush(stdout);
    qxBackup_TearDown();
    return ok ? 0 : 1;
}

// --- Processes, measured ------------------------------------------------------

struct Outcome {
    double wall = 0;  // the whole process
    double timed = 0; // what an engine child printed
    double cpu = 0;
    long peakKiB = 0;
    bool ok = false;
};

std::string g_self;

// Runs argv (searched on PATH) in `cwd` and waits for it: its wall time,
// CPU and peak resident size; an engine child's printed seconds. A peer's
// output is thrown away; a failure is said.
Outcome spawn(const std::vector<std::string>& argv, const std::string& cwd = std::string())
{
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    int out[2];
    Outcome o;
    if (::pipe(out) != 0)
        return o;
    const bool engine = argv[0] == g_self;
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(out[0]);
        ::dup2(out[1], 1);
        if (!engine) {
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 2);
        }
        if (!cwd.empty() && ::chdir(cwd.c_str()) != 0)
            ::_exit(126);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    ::close(out[1]);
    std::string printed;
    char buffer[4096];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
        printed.append(buffer, static_cast<std::size_t>(n));
    ::close(out[0]);
    int status = 0;
    struct rusage usage {};
    ::wait4(pid, &status, 0, &usage);
    o.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    o.cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
            static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    o.peakKiB = usage.ru_maxrss;
    o.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (engine)
        o.timed = std::atof(printed.c_str());
    if (!o.ok)
        std::fprintf(stderr, "%s %s failed\n", argv[0].c_str(), argv.size() > 2 ? argv[2].c_str() : "");
    return o;
}

void removeAll(const std::string& path)
{
    spawn({"rm", "-rf", path});
}

bool onPath(const std::string& program)
{
    const std::string path = env("PATH", "/usr/bin:/bin");
    for (std::string::size_type from = 0; from <= path.size();) {
        const std::string::size_type to = std::min(path.find(':', from), path.size());
        if (::access((path.substr(from, to - from) + "/" + program).c_str(), X_OK) == 0)
            return true;
        from = to + 1;
    }
    return false;
}

// An engine child (see childMain).
Outcome engine(const std::string& what, const std::string& data, const std::string& branding,
               const std::string& profile, const std::string& path)
{
    return spawn({g_self, "--child", what, data, branding, profile, profile == "plain" ? "" : kPassword, path});
}

const char* const kVault = "LOCKVANEMORVANE";
const char* const kBackup = "";

// --- Pages, trees, figures ----------------------------------------------------

bool g_dropAll = false;

void dropPages(const std::vector<std::string>& trees)
{
    ::sync();
    if (g_dropAll) {
        const int fd = ::open("/proc/sys/vm/drop_caches", O_WRONLY | O_CLOEXEC);
        if (fd >= 0 && ::write(fd, "1", 1) == 1) {
            ::close(fd);
            return;
        }
        if (fd >= 0)
            ::close(fd);
    }
    for (const std::string& tree : trees)
        qx::bench::dropPagesBelow(tree);
}

// `count` files of random bytes, 1 KiB to maxKiB KiB, 1000 to a folder (100
// with `perFolder`), named "f<i>.txt" (a profile's rule takes them).
void randomFiles(const std::string& tree, long count, std::size_t maxKiB, long perFolder)
{
    std::mt19937_64 random(count * 31 + static_cast<long>(maxKiB));
    std::vector<std::uint64_t> words(maxKiB << 7);
    ::mkdir(tree.c_str(), 0755);
    for (long i = 0; i < count; ++i) {
        const std::string folder = tree + "/d" + std::to_string(i / perFolder);
        if (i % perFolder == 0)
            ::mkdir(folder.c_str(), 0755);
        const std::size_t size = 1024 + random() % ((maxKiB - 1) * 1024 + 1);
        for (std::size_t w = 0; w < (size + 7) / 8; ++w)
            words[w] = random();
        const int fd = ::open((folder + "/f" + std::to_string(i) + ".txt").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd < 0 || ::write(fd, words.data(), size) != static_cast<ssize_t>(size))
            std::fprintf(stderr, "cannot write into %s\n", folder.c_str());
        if (fd >= 0)
            ::close(fd);
    }
}

// Files and bytes below the folder: a side that did less than the whole
// tree is said.
std::string contentOf(const std::string& folder)
{
    static unsigned long long files, bytes;
    files = bytes = 0;
    ::nftw(
        folder.c_str(),
        [](const char*, const struct stat* st, int type, struct FTW*) {
            if (type == FTW_F) {
                ++files;
                bytes += static_cast<unsigned long long>(st->st_size);
            }
            return 0;
        },
        64, FTW_PHYS);
    return std::to_string(files) + " files, " + std::to_string(bytes) + " bytes";
}

void sameContent(const char* what, const std::string& folder, const std::string& expected)
{
    const std::string found = contentOf(folder);
    if (found != expected)
        std::fprintf(stderr, "%s holds %s, the tree %s\n", what, found.c_str(), expected.c_str());
}

double median(const std::vector<double>& v)
{
    return v.empty() ? 0 : quantile(v, 0.5);
}

struct Side {
    explicit Side(std::string name) : name(std::move(name)) {}
    std::string name;
    std::vector<double> wall, timed, cpu;
    std::vector<long> peak;
    bool missing = false;
    void add(const Outcome& o)
    {
        wall.push_back(o.wall);
        timed.push_back(o.timed);
        cpu.push_back(o.cpu);
        peak.push_back(o.peakKiB);
    }
};

// "engine / peer = r median" with the spread of both and the load.
void printRatio(const std::string& what, const Side& e, const std::vector<double>& ev, const Side& p,
                const std::vector<double>& pv, const char* goal)
{
    if (p.missing) {
        std::printf("ratio %s: engine / %s: %s missing (not installed), no figure\n", what.c_str(), p.name.c_str(),
                    p.name.c_str());
        return;
    }
    std::printf("ratio %s: engine / %s = %.2f median   (engine %.3f s, %s %.3f s median, %.3f-%.3f s; CPU of the "
                "whole processes %.2f s / %.2f s median; goal %s; load %s)\n",
                what.c_str(), p.name.c_str(), median(ev) / median(pv), median(ev), p.name.c_str(), median(pv),
                *std::min_element(pv.begin(), pv.end()), *std::max_element(pv.begin(), pv.end()), median(e.cpu),
                median(p.cpu), goal, loadAverage().c_str());
    std::fflush(stdout);
}

// Peak resident size above the one-file road's, per file.
void printMemory(const std::string& what, const Side& e, long baseKiB, long files)
{
    std::vector<double> peaks(e.peak.begin(), e.peak.end());
    const double peak = median(peaks);
    std::printf("memory of %s: %.0f bytes per file (peak %.0f KiB, %ld KiB over one file; %ld files; goal at most "
                "300)\n",
                what.c_str(), (peak - static_cast<double>(baseKiB)) * 1024.0 / static_cast<double>(files), peak,
                baseKiB, files);
    std::fflush(stdout);
}

// --- The parts ----------------------------------------------------------------

std::string g_base, g_one;
int g_rounds = 3;

// A fresh vault with nothing in it, in a data folder of its own.
std::string freshVault()
{
    const std::string data = makeTemp(g_base, "vault");
    if (!engine("create", data, kVault, "vault", "-").ok)
        std::fprintf(stderr, "no vault made\n");
    return data;
}

// Adds of `tree` into fresh vaults against restic's and borg's first
// backups; answers the data folder of the last vault, kept for the restore.
std::string addPart(const std::string& tree, long files, bool keep)
{
    const std::string expected = contentOf(tree);
    Side vault("vault"), restic("restic"), borg("borg");
    restic.missing = !onPath("restic");
    borg.missing = !onPath("borg");
    long baseKiB = 0;
    {
        const std::string data = freshVault();
        baseKiB = engine("add", data, kVault, "vault", g_one).peakKiB;
        removeAll(data);
    }
    std::string kept;
    for (int i = 0; i < g_rounds; ++i) {
        const std::string data = freshVault();
        dropPages({data, tree});
        vault.add(engine("add", data, kVault, "vault", tree));
        if (keep && i + 1 == g_rounds)
            kept = data;
        else
            removeAll(data);
        if (!restic.missing) {
            const std::string repo = makeTemp(g_base, "restic");
            spawn({"restic", "init", "--repo", repo});
            dropPages({repo, tree});
            restic.add(spawn({"restic", "backup", "--repo", repo, tree}));
            removeAll(repo);
        }
        if (!borg.missing) {
            const std::string repo = makeTemp(g_base, "borg") + "/repo";
            spawn({"borg", "init", "--encryption=repokey", repo});
            dropPages({repo, tree});
            borg.add(spawn({"borg", "create", repo + "::first", tree}));
            removeAll(repo.substr(0, repo.size() - 5));
        }
        std::printf("  round %d: vault %.3f s, restic %.3f s, borg %.3f s; load %s\n", i + 1, vault.wall.back(),
                    restic.wall.empty() ? 0 : restic.wall.back(), borg.wall.empty() ? 0 : borg.wall.back(),
                    loadAverage().c_str());
    }
    const std::string what = "add into a vault of " + std::to_string(files) + " files (" + expected + ")";
    printRatio(what + ", whole processes", vault, vault.wall, restic, restic.wall, "0.8");
    printRatio(what + ", whole processes", vault, vault.wall, borg, borg.wall, "1.0");
    std::printf("  the add itself, in its process: %.3f s median\n", median(vault.timed));
    printMemory("the add", vault, baseKiB, files);
    return kept;
}

void restorePart(const std::string& tree, long files, const std::string& vaultData)
{
    const std::string expected = contentOf(tree);
    Side vault("vault"), restic("restic"), borg("borg"), safe("enciphered"), plain("plain");
    restic.missing = !onPath("restic");
    borg.missing = !onPath("borg");
    // Every store made once, not timed.
    const std::string resticRepo = makeTemp(g_base, "restic"), borgBase = makeTemp(g_base, "borg");
    const std::string borgRepo = borgBase + "/repo";
    if (!restic.missing) {
        spawn({"restic", "init", "--repo", resticRepo});
        spawn({"restic", "backup", "--repo", resticRepo, tree});
    }
    if (!borg.missing) {
        spawn({"borg", "init", "--encryption=repokey", borgRepo});
        spawn({"borg", "create", borgRepo + "::first", tree});
    }
    const std::string safeData = makeTemp(g_base, "safe"), plainData = makeTemp(g_base, "plain");
    engine("create", safeData, kBackup, "safe", tree);
    engine("create", plainData, kBackup, "plain", tree);
    // The one-file road: a vault of one file restored.
    long baseKiB = 0;
    {
        const std::string data = freshVault();
        const std::string one = makeTemp(g_base, "one");
        spawn({"cp", "-a", g_one, one + "/"});
        engine("add", data, kVault, "vault", one + "/f0.txt");
        baseKiB = engine("restore-vault", data, kVault, "vault", one + "/restored").peakKiB;
        removeAll(data);
        removeAll(one);
    }

    const std::string out = makeTemp(g_base, "out");
    for (int i = 0; i < g_rounds; ++i) {
        const std::string into = out + "/r" + std::to_string(i);
        dropPages({vaultData});
        vault.add(engine("restore-vault", vaultData, kVault, "vault", into + "-vault"));
        sameContent("the vault's restore", into + "-vault.out", expected);
        if (!restic.missing) {
            dropPages({resticRepo});
            restic.add(spawn({"restic", "restore", "latest", "--repo", resticRepo, "--target", into + "-restic"}));
            sameContent("restic's restore", into + "-restic", expected);
        }
        if (!borg.missing) {
            ::mkdir((into + "-borg").c_str(), 0755);
            dropPages({borgRepo});
            borg.add(spawn({"borg", "extract", borgRepo + "::first"}, into + "-borg"));
            sameContent("borg's restore", into + "-borg", expected);
        }
        dropPages({safeData});
        safe.add(engine("restore-profile", safeData, kBackup, "safe", tree));
        sameContent("the enciphered restore", tree + ".out", expected);
        removeAll(tree + ".out");
        dropPages({plainData});
        plain.add(engine("restore-profile", plainData, kBackup, "plain", tree));
        sameContent("the plain restore", tree + ".out", expected);
        removeAll(tree + ".out");
        std::printf("  round %d: vault %.3f s, restic %.3f s, borg %.3f s; enciphered %.3f s, plain %.3f s; load %s\n",
                    i + 1, vault.wall.back(), restic.wall.empty() ? 0 : restic.wall.back(),
                    borg.wall.empty() ? 0 : borg.wall.back(), safe.timed.back(), plain.timed.back(),
                    loadAverage().c_str());
        removeAll(out);
        ::mkdir(out.c_str(), 0700);
    }
    const std::string what = "restore of a vault's folder of " + std::to_string(files) + " files";
    printRatio(what + ", whole processes, pages dropped", vault, vault.wall, restic, restic.wall, "1.0");
    printRatio(what + ", whole processes, pages dropped", vault, vault.wall, borg, borg.wall, "none");
    printRatio("restore of " + std::to_string(files) + " files from an enciphered profile, in process, pages dropped",
               safe, safe.timed, plain, plain.timed, "1.25");
    printMemory("the vault's restore", vault, baseKiB, files);
    printMemory("the enciphered profile's restore", safe, baseKiB, files);
    removeAll(out);
    removeAll(resticRepo);
    removeAll(borgBase);
    removeAll(safeData);
    removeAll(plainData);
}

void noChangePart(long files)
{
    const std::string root = makeTemp(g_base, "nochange");
    const std::string tree = root + "/tree", copy = root + "/rsync", data = root + "/data";
    ::mkdir(tree.c_str(), 0755);
    ::mkdir(data.c_str(), 0755);
    qx::bench::writeSmallFiles(tree, files, 4, 100, ".txt");
    engine("create", data, kBackup, "safe", tree);
    spawn({"rsync", "-a", tree + "/", copy + "/"});
    long baseKiB = 0;
    {
        const std::string oneData = makeTemp(g_base, "onedata");
        engine("create", oneData, kBackup, "safe", g_base + "/one");
        baseKiB = engine("sync", oneData, kBackup, "safe", "-").peakKiB;
        removeAll(oneData);
    }
    Side safe("enciphered"), rsync("rsync -a");
    rsync.missing = !onPath("rsync");
    for (int i = 0; i < g_rounds; ++i) {
        safe.add(engine("sync", data, kBackup, "safe", "-"));
        if (!rsync.missing)
            rsync.add(spawn({"rsync", "-a", tree + "/", copy + "/"}));
        std::printf("  round %d: enciphered no-change run %.3f s (its process %.3f s), rsync -a %.3f s; load %s\n",
                    i + 1, safe.timed.back(), safe.wall.back(), rsync.wall.empty() ? 0 : rsync.wall.back(),
                    loadAverage().c_str());
    }
    printRatio("no-change run of an enciphered backup profile, " + std::to_string(files) +
                   " files, in process from sync to sync_end",
               safe, safe.timed, rsync, rsync.wall, "1.5");
    printMemory("the enciphered no-change run", safe, baseKiB, files);
    removeAll(root);
}

void largePart(long mib)
{
    const std::string root = makeTemp(g_base, "large");
    const std::string source = root + "/source", file = source + "/big.txt";
    ::mkdir(source.c_str(), 0755);
    {
        std::mt19937_64 random(2);
        std::vector<std::uint64_t> block(1 << 17);
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        for (long i = 0; fd >= 0 && i < mib; ++i) {
            for (std::uint64_t& w : block)
                w = random();
            if (::write(fd, block.data(), 1 << 20) != 1 << 20)
                std::fprintf(stderr, "cannot write %s\n", file.c_str());
        }
        if (fd >= 0)
            ::close(fd);
    }
    Side engineSide("engine"), floor("dd floor");
    floor.missing = !onPath("dd");
    for (int i = 0; i < g_rounds; ++i) {
        // Both sides read the source from the cache: the floor is the device's
        // write and read of the copy.
        qx::bench::runPeer({"cat", file}, true);
        const std::string data = makeTemp(root, "data");
        // A fresh profile whose rule takes the folder; its first backup timed.
        engineSide.add(engine("create-verified", data, kBackup, "plain", source));
        removeAll(data);
        if (!floor.missing) {
            qx::bench::runPeer({"cat", file}, true);
            const std::string copy = root + "/dd.txt";
            const Outcome write = spawn({"dd", "if=" + file, "of=" + copy, "bs=4M", "oflag=direct"});
            const Outcome read = spawn({"dd", "if=" + copy, "of=/dev/null", "bs=4M", "iflag=direct"});
            Outcome both = write;
            both.wall += read.wall;
            both.cpu += read.cpu;
            floor.add(both);
            removeAll(copy);
        }
        std::printf("  round %d: verified first backup %.3f s (process %.3f s), dd write + read %.3f s; load %s\n",
                    i + 1, engineSide.timed.back(), engineSide.wall.back(),
                    floor.wall.empty() ? 0 : floor.wall.back(), loadAverage().c_str());
    }
    printRatio("verified first backup of one " + std::to_string(mib) + " MiB file, in process from sync to sync_end",
               engineSide, engineSide.timed, floor, floor.wall, "1.3");
    std::vector<double> peaks(engineSide.peak.begin(), engineSide.peak.end());
    std::printf("memory of the verified first backup of one file: peak %.0f KiB median\n", median(peaks));
    removeAll(root);
}

void BM_Nothing(benchmark::State& s)
{
    for (auto _ : s)
        benchmark::DoNotOptimize(g_rounds);
}
BENCHMARK(BM_Nothing)->Iterations(1);

bool wanted(const std::string& only, const char* part)
{
    if (only.empty())
        return true;
    return ("," + only + ",").find(std::string(",") + part + ",") != std::string::npos;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--child") == 0)
        return childMain(argc, argv);
    char self[4096];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return 1;
    g_self.assign(self, static_cast<std::size_t>(n));

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();

    g_rounds = std::max(3, std::atoi(env("QX_BENCH_VAULT_ROUNDS", "3").c_str()));
    const std::string only = env("QX_BENCH_VAULT_ONLY", "");
    g_base = makeTemp(env("QX_BENCH_VAULT_DIR", "/tmp"), "vault-roads");
    // Every program's home, caches and temporary files inside the run's folder.
    for (const char* folder : {"home", "tmp"})
        ::mkdir((g_base + "/" + folder).c_str(), 0700);
    ::setenv("HOME", (g_base + "/home").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (g_base + "/home/.cache").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (g_base + "/home/.config").c_str(), 1);
    ::setenv("TMPDIR", (g_base + "/tmp").c_str(), 1);
    ::setenv("RESTIC_PASSWORD", kPassword, 1);
    ::setenv("BORG_PASSPHRASE", kPassword, 1);
    ::setenv("BORG_BASE_DIR", (g_base + "/home").c_str(), 1);
    ::setenv("BORG_RELOCATED_REPO_ACCESS_IS_OK", "yes", 1);

    {
        const int fd = ::open("/proc/sys/vm/drop_caches", O_WRONLY | O_CLOEXEC);
        g_dropAll = fd >= 0;
        if (fd >= 0)
            ::close(fd);
    }
    std::printf("%s; files in %s\n",
                g_dropAll ? "pages dropped with sync; echo 1 > /proc/sys/vm/drop_caches"
                          : "drop_caches not allowed here: the pages of each side's files dropped (posix_fadvise)",
                g_base.c_str());
    g_one = g_base + "/one/f0.txt";
    randomFiles(g_base + "/one", 1, 4, 1000);
    ::rename((g_base + "/one/d0/f0.txt").c_str(), g_one.c_str());
    ::rmdir((g_base + "/one/d0").c_str());

    const long files = std::atol(env("QX_BENCH_VAULT_FILES", "20000").c_str());
    const long smallFiles = std::atol(env("QX_BENCH_VAULT_SMALL_FILES", "100000").c_str());
    if (wanted(only, "add") || wanted(only, "restore")) {
        const std::string tree = g_base + "/tree";
        randomFiles(tree, files, std::max(2L, std::atol(env("QX_BENCH_VAULT_MAX_KIB", "64").c_str())), 1000);
        std::string vaultData;
        if (wanted(only, "add"))
            vaultData = addPart(tree, files, wanted(only, "restore"));
        if (wanted(only, "restore")) {
            if (vaultData.empty()) {
                vaultData = freshVault();
                engine("add", vaultData, kVault, "vault", tree);
            }
            restorePart(tree, files, vaultData);
            removeAll(vaultData);
        }
        removeAll(tree);
        if (wanted(only, "add") && smallFiles > 0) {
            const std::string small = g_base + "/small";
            randomFiles(small, smallFiles, std::max(2L, std::atol(env("QX_BENCH_VAULT_SMALL_MAX_KIB", "4").c_str())),
                        1000);
            addPart(small, smallFiles, false);
            removeAll(small);
        }
    }
    if (wanted(only, "nochange"))
        noChangePart(std::atol(env("QX_BENCH_VAULT_NOCHANGE_FILES", "100000").c_str()));
    if (wanted(only, "large"))
        largePart(std::atol(env("QX_BENCH_VAULT_LARGE_MIB", "2048").c_str()));
    removeAll(g_base);
    return 0;
}
