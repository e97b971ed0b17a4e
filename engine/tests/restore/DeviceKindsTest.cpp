// ctest-label: integration
// A backup onto an ext4 and onto a vfat volume (images mounted in a private
// mount namespace of a forked child), run again after edits, then restored
// onto the computer: the statuses of each run, the modes in the mirror and
// after the restore, and the contents.

#include "restore/RestoreSupport.h"
#include "support/ScopedMetaTag.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using namespace qxtest;
typedef std::vector<std::string> Texts;

const std::time_t kT0 = 1262304000; // 2010-01-01T00:00:00Z

std::string modeOf(const std::string& file)
{
    struct stat st;
    if (::stat(file.c_str(), &st) != 0)
        return "none";
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    return text;
}

// The last status the run gave the file <home>/<name>.
std::string statusOf(const Texts& texts, const std::string& uri)
{
    std::string found = "none";
    for (const std::string& t : texts) {
        const std::string::size_type space = t.find(' ');
        if (space != std::string::npos && t.substr(space + 1) == uri)
            found = t.substr(0, space);
    }
    return found;
}

struct Row {
    const char* name;
    const char* first;   // status of the first run
    const char* second;  // status of the run after the edits
    const char* mirror;  // mode in the mirror after the second run (ext4)
    const char* restored; // mode after the restore, from an ext4 mirror
    const char* restoredFromVfat;
    const char* content; // after the restore
};

const Row kRows[] = {
    {"key", "BACKEDUP", "NOP", "0600", "0600", "0600", "secret"},
    {"run.sh", "BACKEDUP", "NOP", "0755", "0755", "0600", "#!/bin/sh\n"},
    {"edited.txt", "BACKEDUP", "UPDATED", "0644", "0644", "0600", "a longer text"},
};

std::string runOn(const std::string& type)
{
    qx::test::ScopedMetaTag line(L"BRANDING", L"MORVANE");
    BackedUpProfile f;
    const std::string why = mountImage(f.p, type, 32);
    if (!why.empty())
        return "SKIP " + why;
    std::string out;
    {
        f.source("key", "secret", kT0);
        ::chmod((f.home + "/key").c_str(), 0600);
        f.source("run.sh", "#!/bin/sh\n", kT0);
        ::chmod((f.home + "/run.sh").c_str(), 0755);
        f.source("edited.txt", "short", kT0);
        ::chmod((f.home + "/edited.txt").c_str(), 0644);
        f.build();
        RestoreRunner runner(f.t.path());
        if (!runner.run(f.daos()))
            return "the first run did not end";
        const Texts first = runner.recorder->texts();
        // Within one second of the old time, with a new size.
        f.source("edited.txt", "a longer text", kT0 + 1);
        f.build();
        if (!runner.run(f.daos()))
            return "the second run did not end";
        const Texts second = runner.recorder->texts();
        f.build();
        if (!runner.runToEnd(runner.restoreEngine(f.itemOf(""), f.t / "r", f.snapshot)))
            return "the restore did not end";
        for (const Row& row : kRows) {
            const std::string uri = "/home/" + std::string(row.name);
            out += std::string(row.name) + ":" + statusOf(first, uri) + "," + statusOf(second, uri) + "," +
                   (type == "ext4" ? modeOf(f.files + f.home + "/" + row.name) : std::string("-")) + "," +
                   modeOf(f.t / ("r/home/" + std::string(row.name))) + "," + readFile(f.t / ("r/home/" + std::string(row.name))) +
                   ";";
        }
    }
    unmountImage(f.p);
    return out;
}

std::string expected(const std::string& type)
{
    std::string out;
    for (const Row& row : kRows)
        out += std::string(row.name) + ":" + row.first + "," + row.second + "," +
               (type == "ext4" ? row.mirror : "-") + "," + (type == "ext4" ? row.restored : row.restoredFromVfat) +
               "," + row.content + ";";
    return out;
}

TEST(DeviceKinds, BackedUpOntoExt4AndVfatRunAgainAndRestored)
{
    for (const std::string type : {"ext4", "vfat"}) {
        SCOPED_TRACE(type);
        QX_RUN_IN_CHILD(result, kPrivateMounts, [&] { return runOn(type); });
        if (result.text.compare(0, 5, "SKIP ") == 0)
            GTEST_SKIP() << result.text;
        EXPECT_EQ(result.text, expected(type));
    }
}

} // namespace
