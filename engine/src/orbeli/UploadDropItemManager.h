#pragma once
// The upload of files and folders that the user dropped onto a folder of the
// online storage. One manager serves one drop and one run: uploadItems walks
// the dropped items in drop order, creates the folders, uploads each file
// through a fresh online file driver (made from the online factory at the
// run's start, so with a fresh folder tree), skips a file the storage holds
// with the same MD5, and reports:
//   "online_drop_begin", one "online_drop_item_event" per item step, then
//   "online_drop_end" with 0 (ran to its end) or 1 (stopped or failed).
//
// Items:
// - a dropped path that is itself a link is followed (the user chose it);
//   inside a dropped folder the local driver's listing holds folders,
//   regular files and links to regular files; any other link found there
//   (to a folder, a loop, a dangling one) is not descended into and is
//   reported "NOP" with a trace line, so a walk never loops;
// - a folder whose last name equals the destination's is merged into it;
// - a file's own failures are reported on it ("INTERRUPTED" for a stopped
//   transfer, "ERROR_DISK_FULL", "ERROR") and the walk goes on; failures of
//   listing a local folder, or of looking up or making an empty folder
//   other than the service's error answers, end the run (status 1).
//
// Stop: a manager starts out stopped (isStopped) until its run begins; the
// run clears that flag, but not a stop asked for before it: such a run ends
// at once, with "online_drop_begin" and "online_drop_end" 1, sending
// nothing. During the run, stop ends the transfer in progress (its file
// reports "INTERRUPTED") and the walk, which checks the flag before each
// item and each folder entry.
//
// A failed newFileDriver (no login, no backup resource) leaves uploadItems
// with its exception before any event (the worker reports it); the manager
// is finished when its action goes.
//
// Threads: uploadItems runs on the online queue's worker; stop, isStopped,
// finish and isFinished may come from any thread (the recursive mutex
// guards the flags and the online driver). pause and resume only keep
// their flag: nothing waits on it.

#include "engine/AbstractSyncItemEvent.h"

#include <boost/filesystem/path.hpp>

#include <condition_variable>
#include <list>
#include <memory>
#include <mutex>
#include <string>

namespace qx {
namespace diskfiledao {
class DiskFileDriver;
}
namespace events {
class EventQueue;
}
namespace online {
class IOnlineActionFactory;
}

namespace orbeli {

class BrivekFileDriver;

class UploadDropItemManager {
  public:
    typedef boost::filesystem::path path;

    // The driver is asked of the factory when the run starts. destination:
    // the online folder, a driver path ("/" between names).
    UploadDropItemManager(std::shared_ptr<online::IOnlineActionFactory> factory, const std::list<std::wstring>& items,
                          const std::wstring& destination, std::shared_ptr<events::EventQueue> eventQueue);
    // Uploads through the given driver.
    UploadDropItemManager(std::shared_ptr<BrivekFileDriver> driver, const std::list<std::wstring>& items,
                          const std::wstring& destination, std::shared_ptr<events::EventQueue> eventQueue);
    virtual ~UploadDropItemManager();
    UploadDropItemManager(const UploadDropItemManager&) = delete;
    UploadDropItemManager& operator=(const UploadDropItemManager&) = delete;

    // The whole run, on the calling thread (see above).
    void uploadItems();
    // One item and what it holds, from `source` on the computer to
    // `destination` on the storage; `top` for a dropped item itself.
    void recursiveUpload(const path& source, const path& destination, bool top);

    void stop();
    bool isStopped() const;
    void finish();
    bool isFinished() const;
    void pause();
    void resume();
    bool isResumeUpload() const;

  private:
    void report(const path& source, engine::AbstractSyncItemEvent::Status status) const;
    void uploadFolder(const path& source, path destination, bool top);
    void uploadFile(const path& source, path destination);
    std::shared_ptr<BrivekFileDriver> onlineDriver() const;

    const std::shared_ptr<online::IOnlineActionFactory> factory_;
    std::shared_ptr<BrivekFileDriver> onlineDriver_; // under mutex_
    const std::shared_ptr<diskfiledao::DiskFileDriver> localDriver_;
    const std::list<std::wstring> items_;
    const std::wstring destination_;
    const std::shared_ptr<events::EventQueue> eventQueue_;

    mutable std::recursive_mutex mutex_; // the flags below and onlineDriver_
    bool stopped_ = true;
    bool stopRequested_ = false; // a stop asked for, even before the run
    bool finished_ = false;

    mutable std::mutex resumeMutex_;
    std::condition_variable resumed_;
    bool resume_ = true;
};

} // namespace orbeli
} // namespace qx
