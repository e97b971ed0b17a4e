// The installer of the companion application: its two events, the bundle
// installed under the other name and registered as a login item, and an
// installed copy that stays until the new one is whole.

#include "tools/ApplicationInstallerAction.h"

#include "actions/ActionQueue.h"
#include "actions/ActionThread.h"
#include "events/EventQueue.h"
#include "support/ScratchFolder.h"

#include <boost/filesystem/directory.hpp>
#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <fstream>
#include <sstream>

namespace fs = boost::filesystem;
using qx::events::EventQueue;
using qx::test::readFile;
using qx::test::ScopedEnv;
using qx::test::ScratchFolder;
using qx::test::writeFile;
using qx::tools::ApplicationInstallerAction;

namespace {

// An event as "type" followed by its attributes " name=value".
std::string text(const qx::events::IEvent& event)
{
    // The event writes itself into an XML element and the attributes are read back in their order
    // there. "type" is left out because getType() already leads the text, as in
    // "application_installer_end status=FAILURE".
    TiXmlElement element("event");
    event.save(element);
    std::string out = event.getType();
    for (const TiXmlAttribute* a = element.FirstAttribute(); a; a = a->Next())
        if (std::string(a->Name()) != "type")
            out += std::string(" ") + a->Name() + "=" + a->Value();
    return out;
}

// Joins the events with " | ", so one string comparison checks their number, order and attributes.
// The queue is empty afterwards, and a test can drain once per installation.
std::string drain(EventQueue& queue)
{
    std::string out;
    while (auto e = queue.pop())
        out += (out.empty() ? "" : " | ") + text(*e);
    return out;
}

// The version file is a marker: the tests read it to tell which copy is installed. A second call
// on the same bundle overwrites the files in place.
void makeBundle(const fs::path& bundle, const std::string& executable, const std::string& version)
{
    fs::create_directories(bundle / "Contents/MacOS");
    fs::create_directories(bundle / "Contents/Resources");
    writeFile(bundle / "Contents/MacOS" / executable, "#!/bin/sh\n");
    // The engine beside the program, as in the shipped bundle.
    writeFile(bundle / "Contents/MacOS/libqxBackup.so", "\x7f" "ELF");
    writeFile(bundle / "Contents/Resources/version", version);
}

// The order of the fields matters. `config` and `installed` are built from `scratch`, so it must
// come first, and the environment variable is restored before the folder is removed.
class Installer : public ::testing::Test {
  protected:
    // Splits the source into folder and name, as the installer takes them separately. The target
    // name differs from the source name, so each installation also renames the bundle.
    std::shared_ptr<ApplicationInstallerAction> action(const fs::path& source)
    {
        return std::make_shared<ApplicationInstallerAction>(queue, L"Morvane_Backup_Manager.app",
                                                            (scratch / "Applications").wstring(),
                                                            source.filename().wstring(),
                                                            source.parent_path().wstring(), L"2.5", L"MANAGER");
    }

    ScratchFolder scratch;
    // Login items go below this folder, so the tests don't touch the autostart entries of the user
    // who runs them.
    ScopedEnv config{"XDG_CONFIG_HOME", (scratch / "config").c_str()};
    std::shared_ptr<EventQueue> queue = std::make_shared<EventQueue>();
    fs::path installed = scratch / "Applications/Morvane_Backup_Manager.app";
};

TEST_F(Installer, InstallsRegistersAndReports)
{
    makeBundle(scratch / "run/MorvaneBackup.app", "MorvaneBackup", "2");
    action(scratch / "run/MorvaneBackup.app")->execute();
    EXPECT_EQ(drain(*queue), "application_installer_begin | application_installer_end status=SUCCESS path=" +
                                 installed.string());
    EXPECT_EQ(readFile(installed / "Contents/Resources/version"), "2");
    EXPECT_TRUE(fs::exists(scratch / "run/MorvaneBackup.app")) << "the running bundle stays";
    EXPECT_FALSE(fs::exists(scratch / "Applications/MorvaneBackup.app"));

    // One autostart entry: it holds the bundle and starts the program the
    // copy holds, under its own name, with no argument.
    std::vector<fs::path> entries;
    for (fs::directory_iterator it(scratch / "config/autostart"), end; it != end; ++it)
        entries.push_back(it->path());
    ASSERT_EQ(entries.size(), 1u);
    const std::string entry = readFile(entries[0]);
    // The line breaks on both sides pin the whole line: an argument after the quoted program would
    // make the search fail.
    EXPECT_NE(entry.find("\nExec=\"" + (installed / "Contents/MacOS/MorvaneBackup").string() + "\"\n"),
              std::string::npos)
        << entry;
    EXPECT_NE(entry.find("\nX-qxBackup-Path=" + installed.string() + "\n"), std::string::npos) << entry;

    // Installing again replaces the copy and keeps one entry.
    makeBundle(scratch / "run/MorvaneBackup.app", "MorvaneBackup", "3");
    action(scratch / "run/MorvaneBackup.app")->execute();
    EXPECT_EQ(drain(*queue), "application_installer_begin | application_installer_end status=SUCCESS path=" +
                                 installed.string());
    EXPECT_EQ(readFile(installed / "Contents/Resources/version"), "3");
    std::vector<std::string> names;
    for (fs::directory_iterator it(scratch / "Applications"), end; it != end; ++it)
        names.push_back(it->path().filename().string());
    // The exact list also shows that no temporary or replaced copy is left beside the new one.
    EXPECT_EQ(names, std::vector<std::string>{"Morvane_Backup_Manager.app"});
    EXPECT_EQ(std::distance(fs::directory_iterator(scratch / "config/autostart"), fs::directory_iterator()), 1);
}

TEST_F(Installer, FailureEndsWithoutPathThenTheException)
{
    auto actions = std::make_shared<qx::actions::ActionQueue>();
    {
        qx::actions::ActionThread worker(queue, actions);
        worker.run();
        // This bundle was never made, so the action fails on the worker thread and the exception
        // reaches the test as an event.
        actions->push(action(scratch / "run/Missing.app"));
        worker.finish();
        // The queue is drained only after the join, when the worker can't push any more.
        worker.join();
    }
    const std::string events = drain(*queue);
    // The exception's own attributes are left out of the comparison. If there were no exception
    // event, substr() would return the whole text, so its presence needs the separate check below.
    EXPECT_EQ(events.substr(0, events.find(" | exception")),
              "application_installer_begin | application_installer_end status=FAILURE");
    EXPECT_NE(events.find(" | exception"), std::string::npos) << events;
    EXPECT_FALSE(fs::exists(scratch / "config/autostart")) << "nothing registered";
}

TEST_F(Installer, AnInstalledCopyStaysUntilTheNewOneIsWhole)
{
    makeBundle(installed, "MorvaneBackup", "1");
    makeBundle(scratch / "run/MorvaneBackup.app", "MorvaneBackup", "2");
    // The source keeps its library and its version file and lacks just the program, so the folders
    // look complete and the missing program has to be noticed.
    fs::remove(scratch / "run/MorvaneBackup.app/Contents/MacOS/MorvaneBackup");
    // Called directly, execute() throws to its caller. That is why the events below end with the
    // failure and hold no exception event, unlike the run through the worker.
    EXPECT_ANY_THROW(action(scratch / "run/MorvaneBackup.app")->execute());
    EXPECT_EQ(drain(*queue), "application_installer_begin | application_installer_end status=FAILURE");
    // Still version 1: the old copy wasn't replaced by the incomplete one.
    EXPECT_EQ(readFile(installed / "Contents/Resources/version"), "1");
    std::vector<std::string> names;
    for (fs::directory_iterator it(scratch / "Applications"), end; it != end; ++it)
        names.push_back(it->path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"Morvane_Backup_Manager.app"});
}

} // namespace
