/*
 * Polls a path from a thread of its own and reports its loss through an event and a callback. The
 * constructor takes the reference identity, run starts the loop of operator(), and isPresent
 * compares the path's present state with that reference on each turn. interrupt only asks the loop
 * to end; join waits for that and makes another run possible.
 */
#include "app/UnplugThread.h"

#include "app/UnplugDeviceEvent.h"
#include "dbg/Log.h"
#include "events/EventQueue.h"
#include "platform/Env.h"
#include "tools/FileSystemTools.h"
#include "tools/Strings.h"

#include <sys/stat.h>

namespace qx {
namespace app {

UnplugThread::UnplugThread(std::wstring path, std::shared_ptr<events::EventQueue> eventQueue,
                           std::function<void()> onGone)
    : path_(std::move(path)), eventQueue_(std::move(eventQueue)), onGone_(std::move(onGone))
{
    const std::shared_ptr<platform::FileSystem> fileSystem = platform::Env::fileSystem();
    platform::VolumeIdentity system;
    try {
        identified_ = fileSystem->volumeOf(tools::narrowPath(path_), volume_) == 0 &&
                      (fileSystem->volumeOf("/", system) != 0 || system != volume_);
    } catch (const std::exception&) {
        identified_ = false; // a path that is not text: watched by its existence
    }
}

UnplugThread::~UnplugThread()
{
    // Without the interruption first, join would wait until the path went away.
    interrupt();
    join();
}

void UnplugThread::run()
{
    // A watch that ended by itself still holds thread_, so run does nothing until join resets it.
    if (!thread_)
        thread_ = std::make_shared<boost::thread>([this] { (*this)(); });
}

void UnplugThread::interrupt()
{
    if (thread_)
        thread_->interrupt();
}

void UnplugThread::join()
{
    if (thread_) {
        thread_->join();
        thread_.reset();
    }
}

bool UnplugThread::isPresent() const
{
    const std::string path = tools::narrowPath(path_);
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return false;
    platform::VolumeIdentity now;
    // A failed lookup is not taken as a change of volume.
    if (identified_ && platform::Env::fileSystem()->volumeOf(path, now) == 0 && now != volume_)
        return false;
    return tools::FileSystemTools::isOnMountedVolume(path_);
}

void UnplugThread::operator()()
{
    try {
        // The sleep is an interruption point, so interrupt need not wait out the second.
        while (isPresent())
            boost::this_thread::sleep_for(boost::chrono::milliseconds(1000));
        eventQueue_->push(std::make_shared<UnplugDeviceEvent>(), true);
        if (onGone_)
            onGone_();
    } catch (const boost::thread_interrupted&) {
        // Stopped by the owner: no event.
    } catch (const std::exception& e) {
        QX_LOG_FUNCTION(log);
        log << "the unplug watch ends: " << e.what();
    }
}

} // namespace app
} // namespace qx
