/*
 * Walks the dropped items depth first and turns each into transfers and events. uploadItems gets
 * the driver, then passes each item to recursiveUpload, which sends folders to uploadFolder and
 * files to uploadFile; uploadFolder calls recursiveUpload again for each listed entry. Outcomes
 * leave as events on the queue, not as return values. createFolder is called here only for empty
 * folders; otherwise the walk just hands longer destination paths down to the files. A stop works
 * in two ways: flags polled between entries, and a direct call to the driver for the transfer in
 * progress.
 */
#include "orbeli/UploadDropItemManager.h"

#include "dbg/Log.h"
#include "diskfiledao/DiskFileDriver.h"
#include "events/EventQueue.h"
#include "online/IOnlineActionFactory.h"
#include "online/OnlineDropBeginEvent.h"
#include "online/OnlineDropEndEvent.h"
#include "online/OnlineDropItemEvent.h"
#include "orbeli/BrivekFileDriver.h"
#include "tools/Md5.h"
#include "tools/SerializableException.h"
#include "tools/Strings.h"

#include <boost/filesystem/operations.hpp>

#include <set>
#include <stdexcept>

namespace qx {
namespace orbeli {

namespace fs = boost::filesystem;
typedef engine::AbstractSyncItemEvent Item;

UploadDropItemManager::UploadDropItemManager(std::shared_ptr<online::IOnlineActionFactory> factory,
                                             const std::list<std::wstring>& items, const std::wstring& destination,
                                             std::shared_ptr<events::EventQueue> eventQueue)
    : factory_(std::move(factory)), localDriver_(std::make_shared<diskfiledao::DiskFileDriver>()), items_(items),
      destination_(destination), eventQueue_(std::move(eventQueue))
{
    // The members are tested, not the parameters, which have been moved from by now.
    if (!factory_ || !eventQueue_)
        throw std::invalid_argument("UploadDropItemManager needs an online factory and an event queue");
}

UploadDropItemManager::UploadDropItemManager(std::shared_ptr<BrivekFileDriver> driver,
                                             const std::list<std::wstring>& items, const std::wstring& destination,
                                             std::shared_ptr<events::EventQueue> eventQueue)
    : onlineDriver_(std::move(driver)), localDriver_(std::make_shared<diskfiledao::DiskFileDriver>()), items_(items),
      destination_(destination), eventQueue_(std::move(eventQueue))
{
    if (!onlineDriver_ || !eventQueue_)
        throw std::invalid_argument("UploadDropItemManager needs an online driver and an event queue");
}

UploadDropItemManager::~UploadDropItemManager() = default;

std::shared_ptr<BrivekFileDriver> UploadDropItemManager::onlineDriver() const
{
    // The caller gets its own shared pointer, so it can use the driver for a long transfer without
    // holding the mutex that stop needs.
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return onlineDriver_;
}

void UploadDropItemManager::uploadItems()
{
    QX_LOG_FUNCTION(log);
    bool stoppedBefore;
    {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        stoppedBefore = stopRequested_;
    }
    // A stop asked for earlier saves the login. Without a factory, the driver given at
    // construction is used as it is. The mutex is not held while the factory works, so stop does
    // not have to wait for the login.
    if (!stoppedBefore && factory_) {
        // A fresh driver, with a fresh tree, for each upload. The login it
        // needs runs here, on the worker.
        auto driver = std::dynamic_pointer_cast<BrivekFileDriver>(factory_->newFileDriver());
        if (!driver)
            throw std::logic_error("The online factory made no storage driver");
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        onlineDriver_ = driver;
        // A stop that came during the login reaches the new driver too.
        if (stopRequested_)
            onlineDriver_->stop();
    }
    {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        // Copying stopRequested_ instead of writing false keeps a stop that arrived before or
        // during the login. Nothing clears stopRequested_, so after one stop a later run of this
        // manager ends at once too.
        stopped_ = stopRequested_;
        finished_ = false;
    }
    eventQueue_->push(std::make_shared<online::OnlineDropBeginEvent>());
    bool failed = false;
    // Exceptions are caught here so that the end event below still follows the begin event.
    try {
        for (const std::wstring& item : items_) {
            // This check also guards the case where the login was skipped and there is no driver:
            // the loop ends before one is used.
            if (isStopped())
                break;
            // A last name of "." would otherwise become part of the online path. A bare "." has no
            // parent and is left as it is, which also ends the loop.
            path dropped = tools::narrowPath(item);
            // "/a/b/" names the folder b, as "/a/b" does.
            while (dropped.filename() == "." && dropped.has_parent_path() && dropped != dropped.root_path())
                dropped = dropped.parent_path();
            recursiveUpload(dropped, tools::narrowPath(destination_), true);
        }
    } catch (const std::exception& e) {
        log << "the upload ends: " << e.what();
        failed = true;
    } catch (...) {
        log << "the upload ends on an unknown exception";
        failed = true;
    }
    // A stop that arrives after the last item still makes the run count as interrupted.
    const bool interrupted = failed || isStopped();
    eventQueue_->push(std::make_shared<online::OnlineDropEndEvent>(interrupted ? online::OnlineDropEndEvent::INTERRUPTED
                                                                               : online::OnlineDropEndEvent::COMPLETE));
    finish();
}

void UploadDropItemManager::recursiveUpload(const path& source, const path& destination, bool top)
{
    dbg::Log log("recursiveUpload");
    // With an error code, a path that is missing or cannot be read does not throw; it ends in the
    // last branch and is reported NOP.
    boost::system::error_code ec;
    // Followed: a dropped link is what the user chose; inside a folder only
    // the listing's entries come here (no link to a folder among them).
    const fs::file_status status = fs::status(source, ec);
    if (!ec && fs::is_directory(status)) {
        uploadFolder(source, destination, top);
    } else if (!ec && fs::is_regular_file(status)) {
        uploadFile(source, destination);
    } else {
        log << "Item is not a file or folder";
        report(source, Item::NOP);
    }
}

// A nested folder arrives with its own name already at the end of destination, so the name test
// below adds nothing. For a dropped one, "/home/docs" onto "/backup" gives "/backup/docs", and its
// entry a.txt goes to "/backup/docs/a.txt".
void UploadDropItemManager::uploadFolder(const path& source, path destination, bool top)
{
    const std::shared_ptr<BrivekFileDriver> driver = onlineDriver();
    if (localDriver_->isEmpty(source)) {
        const path folder = top ? destination / source.filename() : destination;
        try {
            if (driver->find(folder)) {
                report(source, Item::NOP);
            } else {
                driver->createFolder(folder);
                report(source, Item::BACKEDUP);
            }
        } catch (const std::logic_error& e) {
            // std::invalid_argument is a std::logic_error and lands here too. Other kinds of
            // exception pass up to uploadItems and end the run.
            dbg::Log log("recursiveUpload");
            log << "createFolder FAILED: " << e.what();
            report(source, Item::ERROR);
        }
        return;
    }
    // An item dropped onto a folder of its own name goes into that folder.
    if (source.filename() != destination.filename())
        destination /= source.filename();
    const std::list<path> entries = localDriver_->listDirectory(source);
    // Remembers what the first pass handled, so that the second pass does not report a link to a
    // regular file that was already dealt with.
    std::set<path> listed;
    // stopped_ starts out true and uploadItems clears it, so a direct call of recursiveUpload
    // before a run returns here without handling the entries of a folder.
    for (const path& entry : entries) {
        if (isStopped())
            return;
        listed.insert(entry);
        recursiveUpload(entry, destination / entry.filename(), false);
    }
    // The links that the listing leaves out (to a folder, a loop, nothing)
    // are not followed: said, so that the user sees why they are missing.
    boost::system::error_code ec;
    // Opening and advancing both use the error code, so a failure in this second pass just ends it
    // and leaves the finished uploads as they are.
    for (fs::directory_iterator it(source, ec), end; !ec && it != end; it.increment(ec)) {
        if (isStopped())
            return;
        boost::system::error_code statusError;
        // symlink_status looks at the link itself, where status would look at its target. Entries
        // that are not links are skipped, since the listing was responsible for them.
        if (!fs::is_symlink(it->symlink_status(statusError)) || listed.count(it->path()))
            continue;
        dbg::Log log("recursiveUpload");
        log << "a link inside a dropped folder is not followed";
        report(it->path(), Item::NOP);
    }
}

// The name is added only when it is missing: a.txt dropped onto "/backup" goes to "/backup/a.txt",
// while a file inside a dropped folder already has its full destination.
void UploadDropItemManager::uploadFile(const path& source, path destination)
{
    if (source.filename() != destination.filename())
        destination /= source.filename();
    const std::shared_ptr<BrivekFileDriver> driver = onlineDriver();
    try {
        // The local file is hashed only when the storage has an entry at that path. A new file
        // reports BACKINGUP and BACKEDUP; a changed one reports HASH_DIFFERS before these two.
        if (driver->find(destination)) {
            const std::string local = tools::Md5::compute(tools::widenPath(source.string()));
            if (local == driver->getFileMD5(destination)) {
                report(source, Item::NOP);
                return;
            }
            report(source, Item::HASH_DIFFERS);
        }
        report(source, Item::BACKINGUP);
        driver->directCopy(source, destination);
        report(source, Item::BACKEDUP);
    } catch (const tools::SerializableException& e) {
        dbg::Log log("recursiveUpload");
        log << "directCopy(" << source.string() << "," << destination.string() << ") FAILED" << e.what();
        // This handler comes first because only this exception type carries a code. Neither
        // handler throws again, so the walk goes on with the next entry; after a stop, the next
        // isStopped check ends it.
        const int code = e.getErrorCode();
        report(source, code == 4 ? Item::INTERRUPTED : code == 28 ? Item::ERROR_DISK_FULL : Item::ERROR);
    } catch (...) {
        dbg::Log log("recursiveUpload");
        log << "Unknown exception catched";
        report(source, Item::ERROR);
    }
}

void UploadDropItemManager::report(const path& source, engine::AbstractSyncItemEvent::Status status) const
{
    // The event carries the path on the computer, not the one on the storage.
    eventQueue_->push(std::make_shared<online::OnlineDropItemEvent>(source.string(), status));
}

void UploadDropItemManager::stop()
{
    // The worker does not hold this mutex during a transfer, so stop can get through to the driver
    // in the middle of one. stopped_ ends the current walk; stopRequested_ outlasts the reset at
    // the start of a run.
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    stopped_ = true;
    stopRequested_ = true;
    if (onlineDriver_)
        onlineDriver_->stop();
}

bool UploadDropItemManager::isStopped() const
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return stopped_;
}

void UploadDropItemManager::finish()
{
    // uploadItems calls this after pushing the end event, so whoever handles that event may still
    // see isFinished return false.
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    finished_ = true;
}

bool UploadDropItemManager::isFinished() const
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return finished_;
}

void UploadDropItemManager::pause()
{
    {
        // This flag has its own mutex and leaves stopped_ alone, so a running walk goes on after a
        // pause.
        std::lock_guard<std::mutex> lock(resumeMutex_);
        resume_ = false;
    }
    resumed_.notify_one();
}

void UploadDropItemManager::resume()
{
    {
        std::lock_guard<std::mutex> lock(resumeMutex_);
        resume_ = true;
    }
    resumed_.notify_one();
}

bool UploadDropItemManager::isResumeUpload() const
{
    std::lock_guard<std::mutex> lock(resumeMutex_);
    return resume_;
}

} // namespace orbeli
} // namespace qx
