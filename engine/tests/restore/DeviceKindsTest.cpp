// unity-build: off
// ctest-label: integration
// A backup onto an ext4 and onto a vfat volume (images mounted in a private
// mount namespace of a forked child), run again after edits, then restored
// onto the computer: the statuses of each run, the modes in the mirror and
// after the restore, and the contents.

#include "restore/RestoreSupport.h"
#include "support/ScopedMetaTag.h"
#include "support/TraceCapture.h"

#include <gtest/gtest.h>

#include <cstdio>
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

// What one source item gives on each kind of device: the status of the
// first run and of the run after the edits, the mode of its copy in the
// mirror (ext4 only: FAT keeps none), its mode and content after the
// restore ("none" when it is not restored; "fallback" for a new file's mode
// under the process's umask, where the backup keeps none).
struct Outcome {
    const char* first;
    const char* second;
    const char* mirror;
    const char* restored;
    const char* content;
};

struct Row {
    const char* name; // below the source; the events show it escaped
    Outcome ext4;
    Outcome vfat;
};

const Row kRows[] = {
    {"key", {"BACKEDUP", "NOP", "0600", "0600", "secret"}, {"BACKEDUP", "NOP", "-", "fallback", "secret"}},
    {"run.sh",
     {"BACKEDUP", "NOP", "0755", "0755", "#!/bin/sh\n"},
     {"BACKEDUP", "NOP", "-", "fallback", "#!/bin/sh\n"}},
    // Edited within one second of the old time, with a new size.
    {"edited.txt",
     {"BACKEDUP", "UPDATED", "0644", "0644", "a longer text"},
     {"BACKEDUP", "UPDATED", "-", "fallback", "a longer text"}},
    // Two names that differ in case only: FAT holds one of them.
    {"Makefile", {"BACKEDUP", "NOP", "0644", "0644", "upper"}, {"BACKEDUP", "NOP", "-", "fallback", "upper"}},
    {"makefile", {"BACKEDUP", "NOP", "0644", "0644", "lower"}, {"ERROR", "ERROR", "-", "none", ""}},
    // A name that is not UTF-8: refused on every run, never restored.
    {"bad\\xFF.txt", {"ERROR", "ERROR", "none", "none", ""}, {"ERROR", "ERROR", "-", "none", ""}},
    // A folder replaced by a file, a file by a folder.
    {"dir",
     {"BACKEDUP", "BACKEDUP", "0644", "0644", "now a file"},
     {"BACKEDUP", "BACKEDUP", "-", "fallback", "now a file"}},
    {"was-a-file/inner.txt",
     {"none", "BACKEDUP", "0644", "0644", "below the new folder"},
     {"none", "BACKEDUP", "-", "fallback", "below the new folder"}},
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

// Whether some line of the trace holds the text.
bool traced(const qx::test::TraceCapture& trace, const std::string& text)
{
    for (std::size_t slot = 0; slot < 8; ++slot)
        for (const std::string& cell : trace.cells(slot))
            if (cell.find(text) != std::string::npos)
                return true;
    return false;
}

std::string runOn(const std::string& type)
{
    qx::test::ScopedMetaTag line(L"BRANDING", L"MORVANE");
    qx::test::TraceCapture trace;
    BackedUpProfile f;
    mountImage(f.p + ".img", f.p, type, 32);
    std::string out;
    {
        f.source("key", "secret", kT0);
        f.source("run.sh", "#!/bin/sh\n", kT0);
        f.source("edited.txt", "short", kT0);
        f.source("Makefile", "upper", kT0);
        f.source("makefile", "lower", kT0);
        f.source("bad\xff.txt", "bytes", kT0);
        f.source("dir/inner.txt", "in the old folder", kT0);
        f.source("was-a-file", "the old file", kT0);
        for (const char* name : {"edited.txt", "Makefile", "makefile", "dir/inner.txt", "was-a-file"})
            ::chmod((f.home + "/" + name).c_str(), 0644);
        ::chmod((f.home + "/key").c_str(), 0600);
        ::chmod((f.home + "/run.sh").c_str(), 0755);
        f.build();
        RestoreRunner runner(f.t.path());
        if (!runner.run(f.daos()))
            return "the first run did not end";
        const Texts first = runner.recorder->texts();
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
        // Nothing changed since: nothing is copied. (Checked on ext4: the FUSE
        // driver of the vfat image gives an updated copy the time of the
        // update, so the next run updates it again.)
        f.build();
        if (!runner.run(f.daos()))
            return "the third run did not end";
        int copies = 0;
        for (const std::string& t : runner.recorder->texts())
            if (t.compare(0, 8, "BACKEDUP") == 0 || t.compare(0, 7, "UPDATED") == 0)
                ++copies;
        if (type == "ext4")
            out += "third run copies " + std::to_string(copies) + ";";
        f.build();
        if (!runner.runToEnd(runner.restoreEngine(f.itemOf(""), f.t / "r", f.snapshot)))
            return "the restore did not end";
        for (const Row& row : kRows) {
            const std::string uri = f.home + "/" + std::string(row.name);
            const std::string restored = f.t / ("r/home/" + std::string(row.name));
            out += std::string(row.name) + ":" + statusOf(first, uri) + "," + statusOf(second, uri) + "," +
                   (type == "ext4" ? modeOf(f.files + f.home + "/" + row.name) : std::string("-")) + "," +
                   modeOf(restored) + "," + readFile(restored) + ";";
        }
        out += "restored aside " + std::to_string(keptAside(f.t / "r/home")) + ";";
        out += std::string("traced:") + (traced(trace, "The name is not valid UTF-8 text") ? " utf8" : "") +
               (traced(trace, "bad\\xFF.txt") ? " escaped" : "") +
               (traced(trace, "does not tell names apart by letter case") ? " case" : "") + ";";
    }
    unmountImage(f.p);
    return out;
}

// 0666 less the umask, as four octal digits.
std::string fallbackMode()
{
    const mode_t mask = ::umask(022);
    ::umask(mask);
    char text[8];
    std::snprintf(text, sizeof text, "%04o", 0666u & ~static_cast<unsigned int>(mask));
    return text;
}

std::string expected(const std::string& type)
{
    std::string out = type == "ext4" ? "kept aside 2;third run copies 0;" : "kept aside 2;";
    for (const Row& row : kRows) {
        const Outcome& o = type == "ext4" ? row.ext4 : row.vfat;
        out += std::string(row.name) + ":" + o.first + "," + o.second + "," + o.mirror + "," +
               (std::string(o.restored) == "fallback" ? fallbackMode() : std::string(o.restored)) + "," +
               o.content + ";";
    }
    return out + "restored aside 2;traced: utf8 escaped" + (type == "vfat" ? " case" : "") + ";";
}

TEST(DeviceKinds, BackedUpOntoExt4AndVfatRunAgainAndRestored)
{
    for (const std::string type : {"ext4", "vfat"}) {
        SCOPED_TRACE(type);
        QX_RUN_IN_CHILD(result, kPrivateMounts, [&] { return runOn(type); });
        EXPECT_EQ(result.text, expected(type));
    }
}

} // namespace
