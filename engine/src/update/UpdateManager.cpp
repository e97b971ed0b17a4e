/*
 * Runs the update feature from the check to the start of the download. checkForUpdate stores mode,
 * folder and check, then queues an UpdateAction whose events come back over a private queue to
 * checkUpdateEvent, which translates them for the GUI according to the mode. downloadUpdate takes
 * the address from that check's response, prepares the download folder and queues a
 * DownloadAction, so a check must have run first. The mutex guards the members only and is
 * released before queues, files or downloads are touched.
 */
#include "update/UpdateManager.h"

#include "actions/ActionIs.h"
#include "dbg/Log.h"
#include "events/BasicEvent.h"
#include "platform/Env.h"
#include "platform/UserInfo.h"
#include "tools/FileSystemTools.h"
#include "tools/Strings.h"
#include "update/CheckEvent.h"
#include "update/DownloadAction.h"
#include "update/DownloadEvents.h"
#include "update/UpdateAction.h"
#include "update/UpdateService.h"

#include <boost/algorithm/string/predicate.hpp>
#include <boost/filesystem/operations.hpp>

#include <stdexcept>

namespace fs = boost::filesystem;

namespace qx {
namespace update {

// The downloads go into a subfolder of this name and not into the given folder itself, so that
// emptying it leaves the files beside it alone.
const wchar_t* const UpdateManager::kDownloadFolderName = L"update";
// A file of this name marks a folder as made or taken over for downloads; a folder that has
// content but no marker is not emptied.
const wchar_t* const UpdateManager::kMarkerName = L".qxBackup-download";

namespace {

const wchar_t* const kCantDownload = L"Can't download file from update server";

// Copies the texts, so the caller's array need not outlive the call. A null array gives an empty
// list, and a null entry an empty string, which keeps the later arguments at their index.
std::vector<std::string> copyArguments(int argc, const char* const* argv)
{
    std::vector<std::string> out;
    for (int i = 0; argv && i < argc; ++i)
        out.push_back(argv[i] ? argv[i] : "");
    return out;
}

// Completes a relative path from the current folder and resolves "." and ".." in the text alone:
// "/a/b/../c" becomes "/a/c". Links are not followed.
std::wstring absoluteNormal(const std::wstring& path)
{
    return fs::absolute(fs::path(path)).lexically_normal().wstring();
}

// Looks at the path itself, not at what a link points to. A path that is missing or cannot be read
// counts as no link.
bool isLink(const fs::path& path)
{
    boost::system::error_code ec;
    return fs::is_symlink(fs::symlink_status(path, ec));
}

} // namespace

const char* UpdateManager::stateWord(State state)
{
    switch (state) {
    case FIRSTINSTALL:
        return "FIRSTINSTALL";
    case NEXTLAUNCH:
        return "NEXTLAUNCH";
    case MANUALUPDATE:
        return "MANUALUPDATE";
    case FORCEUPDATE:
        return "FORCEUPDATE";
    case MANAGER:
        return "MANAGER";
    }
    // Reached only by a value outside the enumeration.
    return "FIRSTINSTALL";
}

// Until checkForUpdate names another folder, the data folder is also the base for downloads. A
// missing queue throws before the observer is registered.
UpdateManager::UpdateManager(std::shared_ptr<qx::actions::ActionQueue> actionQueue,
                             std::shared_ptr<qx::events::EventQueue> eventQueue, const std::wstring& path,
                             const std::wstring& applicationName, int argc, const char* const* argv)
    : actionQueue_(std::move(actionQueue)), eventQueue_(std::move(eventQueue)),
      checkQueue_(std::make_shared<qx::events::EventQueue>()), applicationName_(applicationName),
      dataFolder_(path), arguments_(copyArguments(argc, argv)), updateFolder_(path)
{
    if (!actionQueue_ || !eventQueue_)
        throw std::invalid_argument("UpdateManager needs its queues");
    // The observer holds the manager only weakly in spirit: it lives in the
    // check queue, which the manager owns and which dies with it.
    checkObserver_ = std::make_shared<NetEventsObserver>(
        [this](std::shared_ptr<qx::events::EventQueueMsg> message) { checkUpdateEvent(message); });
    checkQueue_->addObserver(checkObserver_);
}

UpdateManager::~UpdateManager()
{
    // An exception must not leave a destructor. The download is told to stop, but its end is not
    // awaited.
    try {
        stopDownloadUpdate();
    } catch (...) {
    }
    // A check action holds its own pointer to the check queue, so the queue can outlive the
    // manager. Removing the observer keeps later events from calling into the destroyed manager.
    checkQueue_->removeObserver(checkObserver_);
}

void UpdateManager::push(const std::string& type)
{
    eventQueue_->push(std::make_shared<qx::events::BasicEvent>(type), false);
}

UpdateManager::State UpdateManager::getMode() const
{
    boost::mutex::scoped_lock lock(mutex_);
    return mode_;
}

std::wstring UpdateManager::getUpdateFolder() const
{
    boost::mutex::scoped_lock lock(mutex_);
    return updateFolder_;
}

void UpdateManager::setTiming(const Timing& timing)
{
    boost::mutex::scoped_lock lock(mutex_);
    timing_ = timing;
}

void UpdateManager::checkForUpdate(const std::string& product, const std::string& version,
                                   const std::string& vendorId, const std::string& productId,
                                   const std::string& serial, const std::string& language,
                                   const std::wstring& updateFolder, State mode, bool launcher)
{
    dbg::Log log("checkForUpdate");
    log << "product " << product << " version " << version << " vid " << vendorId << " pid " << productId
        << " language " << language << " folder " << updateFolder << " mode " << stateWord(mode)
        << " launcher " << launcher;
    // Comes before the test of the serial, so a call that throws for an empty serial has already
    // stopped the running download.
    stopDownloadUpdate();
    if (serial.empty())
        throw std::invalid_argument("empty serial");
    const std::string request =
        UpdateService::checkRequest(product, version, serial, vendorId, productId, language, launcher);
    // Made before any member changes: if the request or the client cannot be built, the former
    // mode, folder and check stay in place.
    auto check = std::make_shared<UpdateAction>(checkQueue_, UpdateService::getHost(), request);
    {
        boost::mutex::scoped_lock lock(mutex_);
        // An empty folder keeps the one set before.
        if (!updateFolder.empty())
            updateFolder_ = updateFolder;
        mode_ = mode;
        currentCheck_ = check;
    }
    // Queued only after the members are set, because the check's first event is judged by mode_
    // and a forced download reads currentCheck_.
    actionQueue_->push(check);
}

void UpdateManager::checkUpdateEvent(std::shared_ptr<qx::events::EventQueueMsg> message)
{
    dbg::Log log("checkUpdateEvent");
    // Nobody else reads the check queue: what was just pushed is dropped so
    // that it stays empty.
    checkQueue_->pop();
    if (!message || !message->getEvent())
        return;
    const std::shared_ptr<qx::events::IEvent> event = message->getEvent();

    // A campaign is passed on as it is, in every mode, and alone: it says
    // nothing about the check's outcome.
    if (std::dynamic_pointer_cast<MarketingCampaignCheckEvent>(event)) {
        eventQueue_->push(event, false);
        return;
    }
    State mode;
    std::wstring folder;
    {
        // Copied under the lock, which must be free again before the switch: downloadUpdate takes
        // the same non-recursive mutex and would otherwise block forever.
        boost::mutex::scoped_lock lock(mutex_);
        mode = mode_;
        folder = updateFolder_;
    }
    if (mode == MANAGER)
        return;
    log << "checkUpdateEvent " << stateWord(mode);

    const auto check = std::dynamic_pointer_cast<CheckUpdateEvent>(event);
    const bool isError = !check && std::dynamic_pointer_cast<CheckUpdateErrorEvent>(event);
    const bool newVersion = check && check->isNewVersion();

    switch (mode) {
    case FIRSTINSTALL: {
        // The provider event is sent whatever the outcome. A failed check sends "2" and no error;
        // a successful one sends the check's provider, after the proposal if there is a new
        // version.
        std::wstring provider = L"2";
        if (check) {
            if (newVersion)
                push("update_proposedownload");
            provider = check->getOnlineProvider();
        }
        eventQueue_->push(std::make_shared<UpdateOnlineProviderEvent>(provider), false);
        break;
    }
    case NEXTLAUNCH:
    case MANUALUPDATE:
    case FORCEUPDATE:
        if (check) {
            // With no new version, NEXTLAUNCH stays silent, while the two other modes tell the
            // user.
            if (!newVersion) {
                if (mode == MANUALUPDATE)
                    push("update_noupdate");
                else if (mode == FORCEUPDATE)
                    push("update_contactsupport");
            } else if (mode == FORCEUPDATE) {
                // downloadUpdate reports most failures as events itself; what it throws, such as a
                // missing response, is only logged here.
                try {
                    downloadUpdate(folder);
                } catch (const std::exception& e) {
                    log << "download not started: " << e.what();
                }
            } else {
                push("update_proposedownload");
            }
        } else if (isError) {
            eventQueue_->push(event, false);
        } else {
            push("update_connectionerror");
        }
        break;
    case MANAGER:
        break;
    }
}

// Lists the places that a removal of the download folder must not take along.
// isDisposableDownloadFolder tests the folder against each of them.
std::vector<std::wstring> UpdateManager::protectedPaths() const
{
    std::vector<std::wstring> paths{L"/", dataFolder_};
    const std::wstring bundle = tools::FileSystemTools::getApplicationBinaryPath();
    if (!bundle.empty())
        paths.push_back(bundle);
    try {
        const std::string home = platform::Env::userInfo()->homeFolder();
        if (!home.empty())
            paths.push_back(tools::widenPath(home));
    } catch (...) {
    }
    return paths;
}

// Says whether the folder may be deleted with its contents: it must be a real folder, hold the
// marker as a regular file, and neither be nor contain a protected place.
bool UpdateManager::isDisposableDownloadFolder(const std::wstring& path) const
{
    if (path.empty())
        return false;
    const fs::path folder(absoluteNormal(path));
    boost::system::error_code ec;
    // The link test is needed beside is_directory, which follows links and would accept a link to
    // a folder.
    if (isLink(folder) || !fs::is_directory(folder, ec))
        return false;
    const fs::path marker = folder / kMarkerName;
    if (isLink(marker) || !fs::is_regular_file(marker, ec))
        return false;
    for (const std::wstring& p : protectedPaths()) {
        if (p.empty())
            continue;
        // The place itself, or a folder that holds it.
        if (tools::FileSystemTools::isBeneath(folder.wstring(), absoluteNormal(p)))
            return false;
    }
    return true;
}

// Returns the path of a folder that is ready for a download. A missing folder is created, a marked
// one is removed and made anew, an empty one without a marker is taken over, and anything else
// throws.
std::wstring UpdateManager::prepareDownloadFolder(const std::wstring& base)
{
    if (base.empty())
        throw std::runtime_error("no download folder");
    const fs::path folder = fs::path(absoluteNormal(base)) / kDownloadFolderName;
    boost::system::error_code ec;
    if (isLink(folder))
        throw std::runtime_error("the download folder is a link");
    if (fs::exists(folder, ec)) {
        if (isDisposableDownloadFolder(folder.wstring())) {
            try {
                tools::FileSystemTools::remove(folder.wstring());
            } catch (const std::exception& e) {
                // A failed removal is not fatal: the folder is used with whatever is left in it.
                dbg::Log log("prepareDownloadFolder");
                log << "failed to remove the download folder " << e.what();
            }
        } else if (!fs::is_directory(folder, ec) || !fs::is_empty(folder, ec) || ec) {
            // Not ours: what is in it is somebody's, and is never removed.
            throw std::runtime_error("the download folder holds other files");
        }
    }
    tools::FileSystemTools::create_directories(folder.wstring());
    const fs::path marker = folder / kMarkerName;
    // Written before any download starts. Without the marker, the next call would find the
    // downloaded files and refuse the folder as somebody else's.
    if (!fs::exists(marker, ec))
        tools::FileSystemTools::setFileContent(std::string("qxBackup update download folder\n"),
                                               marker.wstring());
    return folder.wstring();
}

// Throws only when no check has run; a bad address, an unfinished earlier download or an unusable
// folder is reported as a DownloadErrorEvent. The steps are ordered so that nothing is deleted
// before the address is accepted and the previous download has ended.
void UpdateManager::downloadUpdate(const std::wstring& folder)
{
    dbg::Log log("downloadUpdate");
    std::shared_ptr<UpdateAction> check;
    std::wstring base = folder;
    {
        boost::mutex::scoped_lock lock(mutex_);
        check = currentCheck_;
        // An empty argument means the folder of the last check. If that is empty too,
        // prepareDownloadFolder throws and the error event is sent.
        if (base.empty())
            base = updateFolder_;
    }
    if (!check || !check->getResponse())
        throw std::logic_error("Call checkForUpdate first.");
    const std::wstring url = check->getResponse()->getUrlUpdate();

    std::shared_ptr<DownloadAction> download;
    try {
        // The address is checked first: a bad one removes nothing.
        // Only a verified HTTPS address is ever fetched (DownloadAction
        // refuses the others too, but only once the folder is emptied).
        const std::string text = tools::narrow(url);
        if (text.size() < 8 || !boost::algorithm::iequals(text.substr(0, 8), "https://"))
            throw std::invalid_argument("Malformed URL: " + text);
        // Must name the same folder that prepareDownloadFolder builds from base, since the
        // download is created before that folder is prepared.
        const std::wstring target = absoluteNormal(base) + L"/" + kDownloadFolderName;
        download = std::make_shared<DownloadAction>(eventQueue_, target, tools::narrow(url));
    } catch (const std::exception& e) {
        log << e.what();
        eventQueue_->push(std::make_shared<DownloadErrorEvent>(L"1", kCantDownload), false);
        return;
    }
    // A download still running into the folder ends before it is emptied.
    std::shared_ptr<DownloadAction> previous;
    std::chrono::milliseconds endWait;
    {
        boost::mutex::scoped_lock lock(mutex_);
        // Taken out under the lock but stopped and awaited outside it, so getMode and the other
        // locking methods do not block for the length of the wait.
        previous.swap(currentDownload_);
        endWait = timing_.downloadEndWait;
    }
    if (previous) {
        actionQueue_->remove_if(qx::actions::ActionIs<DownloadAction>());
        previous->stop();
        if (!previous->waitUntilEnded(endWait)) {
            log << "the previous download did not end";
            eventQueue_->push(std::make_shared<DownloadErrorEvent>(L"1", kCantDownload), false);
            return;
        }
    }
    try {
        const std::wstring target = prepareDownloadFolder(base);
        log << "Download in :" << target;
    } catch (const std::exception& e) {
        log << e.what();
        eventQueue_->push(std::make_shared<DownloadErrorEvent>(L"1", kCantDownload), false);
        return;
    }
    {
        // Stored before it is queued, so that stopDownloadUpdate can find the download as soon as
        // it may be running.
        boost::mutex::scoped_lock lock(mutex_);
        currentDownload_ = download;
    }
    actionQueue_->push(download);
}

// Asks the current download to stop and returns without waiting for its end; with no current
// download it does nothing. The swap hands the download to one caller only, so two threads calling
// at once do not both stop it.
void UpdateManager::stopDownloadUpdate()
{
    std::shared_ptr<DownloadAction> download;
    {
        boost::mutex::scoped_lock lock(mutex_);
        download.swap(currentDownload_);
    }
    if (!download)
        return;
    actionQueue_->remove_if(qx::actions::ActionIs<DownloadAction>());
    download->stop();
}

} // namespace update
} // namespace qx
