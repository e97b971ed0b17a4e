/*
 * Looks for profile folders below the given paths, hands them to the store and reports the outcome
 * as events. execute collects the folders of all paths into one list through foldersIn, passes
 * that list to refreshDb in a single call, turns name refusals into events, and ends with a
 * snapshot of the store from profilesOf. The order matters: the snapshot is read after the
 * refresh, so it shows what the refresh changed. The action keeps no results of its own; the list
 * lives only within execute.
 */
#include "app/actions/ScanDriveAction.h"

#include "app/event/ImportNameExistEvent.h"
#include "app/event/ImportPathIncorrectEvent.h"
#include "app/event/ScanDriveEvent.h"
#include "coreres/CoreRes.h"
#include "dbg/Log.h"
#include "desktop/profile/DesktopProfileProxyDao.h"
#include "events/EventQueue.h"
#include "tools/Strings.h"
#include "tools/TiXmlTools.h"

#include <boost/filesystem.hpp>
#include <tinyxml.h>

#include <stdexcept>

namespace qx {
namespace app {
namespace actions {

namespace fs = boost::filesystem;
using desktop::profile::DesktopProfileProxyDao;

namespace {

// The folders directly in the folder, in the file system's order; none when
// it is not a folder or cannot be listed.
void foldersIn(const fs::path& folder, std::list<std::wstring>& found)
{
    boost::system::error_code ec;
    if (!fs::is_directory(folder, ec))
        return;
    // Gathered apart, so a listing that breaks off halfway adds none of its folders to the
    // caller's list.
    std::list<std::wstring> here;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        // A separate code: an entry whose status cannot be read is passed over and does not end
        // the loop through ec.
        boost::system::error_code statusError;
        if (fs::is_directory(it->path(), statusError))
            here.push_back(tools::widenPath(it->path().string()));
    }
    if (ec) {
        dbg::Log log("foldersIn");
        log << "cannot list: " << ec.message();
        return;
    }
    found.splice(found.end(), here);
}

std::wstring fileNameOf(const std::wstring& folder)
{
    std::wstring path = folder;
    // "/a/b//" becomes "/a/b" and yields "b"; a lone "/" is kept by the size test and yields an
    // empty name.
    while (path.size() > 1 && path.back() == L'/')
        path.pop_back();
    const std::wstring::size_type slash = path.find_last_of(L'/');
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

} // namespace

ScanDriveAction::ScanDriveAction(const std::list<std::wstring>& paths,
                                 std::shared_ptr<DesktopProfileProxyDao> store,
                                 std::shared_ptr<events::EventQueue> eventQueue, bool import)
    : paths_(paths), store_(std::move(store)), eventQueue_(std::move(eventQueue)), import_(import)
{
}

ScanDriveAction::~ScanDriveAction() = default;

TiXmlElement ScanDriveAction::profilesOf(const DesktopProfileProxyDao& store)
{
    TiXmlElement profiles("profiles");
    const std::vector<std::wstring> names = store.list();
    if (names.empty())
        return profiles;
    std::wstring defaultName;
    bool hasDefault = true;
    // Only a std::logic_error is read as "no default"; other exceptions leave the function.
    try {
        defaultName = store.getDefaultProfile();
    } catch (const std::logic_error&) {
        hasDefault = false; // no entry is the default
    }
    for (const std::wstring& name : names) {
        TiXmlElement entry("name");
        tools::TiXmlTools::SetElementSimpleValue(&entry, name);
        tools::TiXmlTools::SetElementAttribute(&entry, "available", store.isAvailable(name));
        tools::TiXmlTools::SetElementAttribute(&entry, "destination", store.getProfileDestination(name));
        // The flag keeps an empty name from matching the empty defaultName when there is no
        // default.
        tools::TiXmlTools::SetElementAttribute(&entry, "isDefault", hasDefault && name == defaultName);
        profiles.InsertEndChild(entry);
    }
    return profiles;
}

void ScanDriveAction::execute()
{
    QX_LOG_FUNCTION(log);
    if (!store_)
        return;
    const fs::path installation = coreres::CoreRes::getLocalizedPath(L"APP_DATA_PATH");
    std::list<std::wstring> found;
    for (const std::wstring& path : paths_) {
        // A relative path would be read against the worker's current folder.
        if (path.empty() || path[0] != L'/')
            continue;
        foldersIn(fs::path(tools::narrowPath(path)) / installation, found);
    }
    log << "found " << found.size();
    if (import_ && found.empty())
        eventQueue_->push(std::make_shared<event::ImportPathIncorrectEvent>());
    try {
        // Called with an empty list too. Refusals come back together as one thrown map keyed by
        // folder, after which the action carries on.
        store_->refreshDb(found);
    } catch (const DesktopProfileProxyDao::ErrorMap& errors) {
        for (const auto& error : errors) {
            log << tools::narrow(error.first) << ": " << error.second.what();
            if (std::string(error.second.what()) == "sql_constraint_error")
                eventQueue_->push(std::make_shared<event::ImportNameExistEvent>(fileNameOf(error.first)));
        }
    }
    eventQueue_->push(std::make_shared<event::ScanDriveEvent>(profilesOf(*store_)));
}

} // namespace actions
} // namespace app
} // namespace qx
