// The updater command line: what a starting process of the application was
// asked to do for an update.

#include "update/UpdateManager.h"

#include "dbg/Log.h"
#include "events/BasicEvent.h"
#include "tools/FileException.h"
#include "tools/FileSystemTools.h"
#include "tools/Strings.h"

#include <boost/filesystem/operations.hpp>
#include <boost/program_options.hpp>

namespace fs = boost::filesystem;
namespace po = boost::program_options;

namespace qx {
namespace update {

namespace {

// launchApplication of older versions wrapped values in quotes.
std::string unquote(const std::string& value)
{
    // The size test keeps a lone quote character whole, since it is both front and back. One
    // matching pair is taken off, so "/Apps" in quotes gives /Apps; mismatched ends leave the
    // value as it is.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

// The option's name as the user wrote it, without any value: the GUI's own
// options reach this parser too, and their values (a password) must never
// reach an event.
std::string optionName(const po::error_with_option_name& e)
{
    // The reported name can still carry the text typed after an equals sign, so it is cut there:
    // --login=me becomes --login.
    std::string name = e.get_option_name();
    const std::size_t equals = name.find('=');
    if (equals != std::string::npos)
        name.erase(equals);
    return name;
}

} // namespace

// Parses first and acts after: a parse error ends the run with one event before any field or
// folder is touched. Then --moveto and --delete are handled in turn and independently, so a failed
// install does not keep a requested delete from running. The waits for other processes block the
// calling thread.
void UpdateManager::runCommand()
{
    dbg::Log log("runCommand");
    const int argc = static_cast<int>(arguments_.size());
    // Without even a program name, begin() + 1 below would run past the end. Such a run pushes no
    // event.
    if (argc == 0)
        return;

    po::options_description options("Allowed options");
    options.add_options()("moveto", po::value<std::string>(), "copy the downloaded version")(
        "delete", po::value<std::string>(), "delete the downloaded version")(
        "fromto", po::value<std::string>(), "the paf of the current executable")(
        "needdelete", "to delete the downloaded file after update process")(
        "no-autoscan", "allow the updated manager not to perform scan at startup")(
        "no-auto-update", "prevent the manager to try to update itself at startup");
    // Arguments that are not options are taken and ignored.
    po::options_description hidden;
    hidden.add_options()("qx-positional", po::value<std::vector<std::string>>());
    po::options_description all;
    all.add(options).add(hidden);
    po::positional_options_description positional;
    // The -1 lets this one option take any number of plain arguments; without it the parser would
    // throw on them and no update work would be done.
    positional.add("qx-positional", -1);

    po::variables_map vm;
    try {
        const std::vector<std::string> args(arguments_.begin() + 1, arguments_.end());
        // Guessing is off so that an abbreviation such as --del is reported as unknown instead of
        // being taken for --delete and starting a removal.
        po::store(po::command_line_parser(args)
                      .options(all)
                      .positional(positional)
                      .style(po::command_line_style::default_style & ~po::command_line_style::allow_guessing)
                      .run(),
                  vm);
        po::notify(vm);
    } catch (const po::unknown_option& e) {
        // unknown_option derives from std::exception, so its handler must stand first; it reports
        // the bare name in place of the library's message.
        push("update_parseerror unknown option " + optionName(e));
        return;
    } catch (const std::exception& e) {
        push(std::string("update_parseerror ") + e.what());
        return;
    }

    const bool deleteFlag = vm.count("needdelete") > 0;
    {
        // These fields must be set before copyAndExecute, which reads folderToDelete_ to build the
        // relaunch arguments. --fromto names the bundle, so /data/update/App.app leaves
        // /data/update to be deleted later. The lock ends here, before the long waits and the
        // pushes.
        boost::mutex::scoped_lock lock(mutex_);
        commandLine_ = true;
        deleteFlag_ = deleteFlag;
        if (vm.count("fromto"))
            folderToDelete_ =
                fs::path(tools::widenPath(unquote(vm["fromto"].as<std::string>()))).parent_path().wstring();
    }
    // App and App.app both give the bundle App.app and the inner path Contents/MacOS/App, which
    // serves the install and the delete below.
    const std::wstring bundle =
        applicationName_.size() >= 4 && applicationName_.compare(applicationName_.size() - 4, 4, L".app") == 0
            ? applicationName_
            : applicationName_ + L".app";
    const std::wstring executable = L"Contents/MacOS/" + bundle.substr(0, bundle.size() - 4);

    if (vm.count("moveto")) {
        const std::wstring destination = tools::widenPath(unquote(vm["moveto"].as<std::string>()));
        log << "moveto " << destination;
        // The installed version, which started this one, must have quit.
        const fs::path installed =
            deleteFlag ? fs::path(destination) / bundle / executable : fs::path(destination) / executable;
        try {
            // When the wait runs out nothing is copied, so a running version is not replaced. The
            // source is the bundle in the data folder; copyAndExecute adds .app to its name when
            // that is lacking.
            if (!waitForExit(installed.wstring()))
                push("update_error the installed version is still running");
            else
                copyAndExecute((fs::path(dataFolder_) / applicationName_).wstring(), destination, deleteFlag);
        } catch (const tools::FileException& e) {
            push("update_copyerror : " + std::string(e.SerializableException::what()) + " " +
                 tools::narrow(e.getPath1()) + " to " + tools::narrow(e.getPath2()));
        } catch (const std::exception& e) {
            push(std::string("update_error ") + e.what());
        }
    }

    if (vm.count("delete")) {
        const std::wstring path = tools::widenPath(unquote(vm["delete"].as<std::string>()));
        const std::string pathText = tools::narrow(path);
        try {
            // The version started from the download folder must have quit.
            boost::system::error_code ec;
            // The wait comes before the checks and the removal so that no program is still running
            // from the folder when it goes. A timeout leaves the folder in place.
            if (!waitForExit((fs::path(path) / bundle / executable).wstring())) {
                push("update_deleteerror the downloaded version is still running " + pathText);
            } else if (!fs::exists(fs::symlink_status(fs::path(path), ec))) {
                // symlink_status looks at the link itself, so a dangling link counts as present
                // and goes on to the folder check, which refuses links. Only a path with nothing
                // there ends here.
                push("update_deletefailed");
            } else if (!isDisposableDownloadFolder(path)) {
                // Only a download folder of ours is ever deleted.
                push("update_deleteerror not a download folder " + pathText);
            } else {
                const bool removed = tools::FileSystemTools::remove(path);
                log << "delete " << path;
                push(removed ? "update_enddelete" : "update_deletefailed");
            }
        } catch (const std::exception& e) {
            push("update_deleteerror " + std::string(e.what()) + " " + pathText);
        }
    }

    // Only a start with the program name alone reports this; even an ignored plain argument makes
    // argc 2 and suppresses it.
    if (argc == 1)
        push("update_done");
}

} // namespace update
} // namespace qx
