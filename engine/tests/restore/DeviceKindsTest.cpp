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
    const char* first;    // status of the first run
    const char* second;   // status of the run after the edits
    const char* mirror;   // mode in the mirror after the second run (ext4)
    const char* restored; // mode after the restore, from an ext4 mirror
    const char* restoredFromVfat;
    const char* content;  // after the restore
};

const Row kRows[] = {
    {"key", "BACKEDUP", "NOP", "0600", "0600", "0600", "secret"},
    {"run.sh", "BACKEDUP", "NOP", "0755", "0755", "0600", "#!/bin/sh\n"},
    {"edited.txt", "BACKEDUP", "UPDATED", "0644", "0644", "0600", "a longer text"},
    // A folder replaced by a file, a file by a folder.
    {"dir", "BACKEDUP", "BACKEDUP", "0644", "0644", "0600", "now a file"},
    {"was-a-file/inner.txt", "none", "BACKEDUP", "0644", "0644", "0600", "below the new folder"},
};

// Names of the folder that hold the mark of an item kept aside.
int keptAside(const std::string& folder)
{
    int count = 0;
    std::string names = listing(folder) + ",";
    for (std::string::size_type at = 0; (at = names.find(".~qxReplaced-", at)) != std::string::npos; ++at)
        ++count;
    return count;
}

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
        f.source("dir/inner.txt", "in the old folder", kT0);
        f.source("was-a-file", "the old file", kT0);
        for (const char* name : {"edited.txt", "dir/inner.txt", "was-a-file"})
            ::chmod((f.home + "/" + name).c_str(), 0644);
        f.build();
        RestoreRunner runner(f.t.path());
        if (!runner.run(f.daos()))
            return "the first run did not end";
        const Texts first = runner.recorder->texts();
        // Within one second of the old time, with a new size.
        f.source("edited.txt", "a longer text", kT0 + 1);
        boost::filesystem::remove_all(f.home + "/dir");
        f.source("dir", "now a file", kT0 + 5);
        boost::filesystem::remove(f.home + "/was-a-file");
        f.source("was-a-file/inner.txt", "below the new folder", kT0 + 5);
        for (const char* name : {"dir", "was-a-file/inner.txt"})
            ::chmod((f.home + "/" + name).c_str(), 0644);
        f.build();
        if (!runner.run(f.daos()))
            return "the second run did not end";
        const Texts second = runner.recorder->texts();
        out += "kept aside " + std::to_string(keptAside(f.files + f.home)) + ";";
        // Nothing changed since: nothing is copied.
        f.build();
        if (!runner.run(f.daos()))
            return "the third run did not end";
        int changes = 0;
        for (const std::string& t : runner.recorder->texts())
            if (t.compare(0, 3, "NOP") != 0 && t.compare(0, 4, "sync") != 0 && t.compare(0, 7, "presync") != 0)
                ++changes;
        out += "third run " + std::to_string(changes) + ";";
        f.build();
        if (!runner.runToEnd(runner.restoreEngine(f.itemOf(""), f.t / "r", f.snapshot)))
            return "the restore did not end";
        for (const Row& row : kRows) {
            const std::string uri = "/home/" + std::string(row.name);
            out += std::string(row.name) + ":" + statusOf(first, uri) + "," + statusOf(second, uri) + "," +
                   (type == "ext4" ? modeOf(f.files + f.home + "/" + row.name) : std::string("-")) + "," +
                   modeOf(f.t / ("r/home/" + std::string(row.name))) + "," +
                   readFile(f.t / ("r/home/" + std::string(row.name))) + ";";
        }
        out += "restored aside " + std::to_string(keptAside(f.t / "r/home")) + ";";
    }
    unmountImage(f.p);
    return out;
}

std::string expected(const std::string& type)
{
    std::string out = "kept aside 2;third run 0;";
    for (const Row& row : kRows)
        out += std::string(row.name) + ":" + row.first + "," + row.second + "," +
               (type == "ext4" ? row.mirror : "-") + "," + (type == "ext4" ? row.restored : row.restoredFromVfat) +
               "," + row.content + ";";
    return out + "restored aside 2;";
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
