#include "app/UnplugThread.h"

#include "app/UnplugDeviceEvent.h"
#include "dbg/Log.h"
#include "events/EventQueue.h"
#include "tools/FileSystemTools.h"
#include "tools/Strings.h"

#include <sys/stat.h>

namespace qx {
namespace app {

UnplugThread::UnplugThread(std::wstring path, std::shared_ptr<events::EventQueue> eventQueue)
    : path_(std::move(path)), eventQueue_(std::move(eventQueue))
{
}

UnplugThread::~UnplugThread()
{
    interrupt();
    join();
}

void UnplugThread::run()
{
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

bool UnplugThread::isPresent(const std::wstring& path)
{
    struct stat st;
    if (::stat(tools::narrowPath(path).c_str(), &st) != 0)
        return false;
    return tools::FileSystemTools::isOnMountedVolume(path);
}

void UnplugThread::operator()()
{
    try {
        while (isPresent(path_))
            boost::this_thread::sleep_for(boost::chrono::milliseconds(1000));
        eventQueue_->push(std::make_shared<UnplugDeviceEvent>(), true);
    } catch (const boost::thread_interrupted&) {
        // Stopped by the owner: no event.
    } catch (const std::exception& e) {
        QX_LOG_FUNCTION(log);
        log << "the unplug watch ends: " << e.what();
    }
}

} // namespace app
} // namespace qx
