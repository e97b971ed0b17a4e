// Plays the application in the update's end-to-end test: runs the updater
// command line as the application does at its start, with short pauses,
// then appends one line to the file named by QX_UPDATE_TEST_LOG: its own
// executable, ":", and the types of the events it pushed.

#include "actions/ActionQueue.h"
#include "events/EventQueue.h"
#include "update/UpdateManager.h"

#include <boost/filesystem/operations.hpp>

#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <string>
#include <unistd.h>

int main(int argc, char** argv)
{
    namespace fs = boost::filesystem;
    const fs::path exe = fs::read_symlink("/proc/self/exe");
    // <data>/App.app/Contents/MacOS/App
    const fs::path data = exe.parent_path().parent_path().parent_path().parent_path();
    auto actions = std::make_shared<qx::actions::ActionQueue>();
    auto events = std::make_shared<qx::events::EventQueue>();
    qx::update::UpdateManager manager(actions, events, data.wstring(), L"App", argc, argv);
    qx::update::UpdateManager::Timing timing;
    timing.launchPause = std::chrono::milliseconds(0);
    timing.relaunchPause = std::chrono::milliseconds(0);
    timing.poll = std::chrono::milliseconds(50);
    timing.instanceWait = std::chrono::milliseconds(30000);
    manager.setTiming(timing);
    manager.runCommand();

    std::string line = exe.string() + ":";
    while (auto event = events->pop())
        line += " " + event->getType();
    line += "\n";
    if (const char* log = std::getenv("QX_UPDATE_TEST_LOG")) {
        const int fd = ::open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        if (fd >= 0) {
            (void)!::write(fd, line.data(), line.size());
            ::close(fd);
        }
    }
    return 0;
}
