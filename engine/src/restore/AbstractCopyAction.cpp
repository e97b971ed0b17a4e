/*
 * Holds what copy actions share: working out where an item goes, which mode its copy gets, and
 * reporting through the event queue. targetOf and destinationRoot work on wide text and turn text
 * that cannot be converted into TargetRefused, so callers meet it as a refused target. Modes come
 * from the stored file where its file system keeps them, else from the process's creation mask.
 * The only state changed here is a per-thread memory of the last device asked about modes.
 */
#include "restore/AbstractCopyAction.h"

#include "coreres/CoreRes.h"
#include "events/basicfs/FsEvent.h"
#include "platform/Env.h"
#include "platform/FileSystem.h"
#include "restore/RestoreTarget.h"
#include "tools/Strings.h"

#include <sys/stat.h>

namespace qx {
namespace restore {

using qx::events::basicfs::FsEvent;

AbstractCopyAction::AbstractCopyAction(std::shared_ptr<qx::events::EventQueue> events,
                                       std::shared_ptr<qx::dao::IBusinessObject> bo, std::shared_ptr<qx::dao::IDao> store,
                                       const std::string& to, const path& root)
    : eventQueue(std::move(events)), item(std::move(bo)), destination(std::make_shared<const std::string>(to)),
      dao(std::move(store)), sourceRoot(root)
{
}

AbstractCopyAction::~AbstractCopyAction() = default;

AbstractCopyAction::path AbstractCopyAction::targetOf(const std::string& id, const std::wstring& rootPath,
                                                      const std::string& uri, const std::wstring& name,
                                                      bool folder) const
{
    try {
        std::wstring wideUri, wideSourceRoot;
        // The inner try turns a failed conversion into TargetRefused, so that the outer handler
        // reports it just like a refusal by compute.
        try {
            wideUri = qx::tools::widenPath(uri);
            wideSourceRoot = qx::tools::widenPath(sourceRoot.string());
        } catch (const std::exception&) {
            throw RestoreTarget::TargetRefused("the item's path is not valid text");
        }
        return RestoreTarget::compute(*destination, rootPath, wideUri, name, wideSourceRoot,
                                      qx::coreres::CoreRes::getBranding() == L"CUBEFORGE", folder);
    } catch (const RestoreTarget::TargetRefused&) {
        // The event is pushed before the exception goes on, with an empty uri because no target
        // was settled.
        pushEvent(id, FsEvent::NOT_COPIED, std::string());
        throw;
    }
}

AbstractCopyAction::path AbstractCopyAction::destinationRoot() const
{
    std::wstring wide;
    try {
        wide = qx::tools::widenPath(*destination);
    } catch (const std::exception&) {
        throw RestoreTarget::TargetRefused("the destination is not valid text");
    }
    // Only an absolute destination starts with "/"; a relative one stays relative while parts
    // remain.
    std::wstring root = !wide.empty() && wide[0] == L'/' ? L"/" : L"";
    for (const std::wstring& part : RestoreTarget::components(wide)) {
        if (part == L".")
            continue;
        // A slash goes between parts but not after the leading one: the parts "a", "." and "b" of
        // an absolute destination give "/a/b", not "//a/b".
        if (!root.empty() && root.back() != L'/')
            root += L'/';
        root += part;
    }
    // A destination that leaves no part at all becomes "/".
    return path(qx::tools::narrowPath(root.empty() ? std::wstring(L"/") : root));
}

// With a mask of 022 a folder gets 0755 and a file 0644.
unsigned int AbstractCopyAction::fallbackMode(bool folder)
{
    // As mkdir and cp without -p make them: the umask the process has now
    // (read each time: a host may change it between restores).
    return (folder ? 0777u : 0666u) & ~qx::platform::Env::fileSystem()->creationMask();
}

unsigned int AbstractCopyAction::restoredMode(const path& stored, bool folder)
{
    if (stored.empty())
        return fallbackMode(folder);
    struct stat st;
    // stat follows links, so the mode is that of the file a link leads to. A path that cannot be
    // examined gets the fallback mode instead of failing the restore.
    if (::stat(stored.c_str(), &st) != 0 || !qx::platform::Env::fileSystem()->keepsModes(stored.string()))
        return fallbackMode(folder);
    // The mask drops the file type, then set-user-ID and set-group-ID are cleared while the sticky
    // bit stays: 04755 becomes 0755, and 01777 is unchanged.
    return static_cast<unsigned int>(st.st_mode) & 07777 & ~static_cast<unsigned int>(S_ISUID | S_ISGID);
}

// For callers that already hold the file's status, which saves a second stat.
unsigned int AbstractCopyAction::restoredMode(const path& stored, const struct stat& status, bool folder)
{
    // The copies of one restore lie on one device: its file system is asked
    // once (per file system of the process's, which tests replace).
    static thread_local const qx::platform::FileSystem* askedOf = nullptr;
    // One set per thread, so no lock is needed. askedOf starts as null, which makes the first call
    // on a thread ask.
    static thread_local dev_t askedDevice = 0;
    static thread_local bool keeps = true;
    const std::shared_ptr<qx::platform::FileSystem> fileSystem = qx::platform::Env::fileSystem();
    if (askedOf != fileSystem.get() || askedDevice != status.st_dev) {
        // The answer is stored before its two keys: if keepsModes throws, the old answer stays
        // paired with the old file system and device.
        keeps = fileSystem->keepsModes(stored.string());
        askedOf = fileSystem.get();
        askedDevice = status.st_dev;
    }
    if (!keeps)
        return fallbackMode(folder);
    return static_cast<unsigned int>(status.st_mode) & 07777 & ~static_cast<unsigned int>(S_ISUID | S_ISGID);
}

void AbstractCopyAction::pushEvent(const std::string& id, int status, const std::string& uri) const
{
    eventQueue->push(std::make_shared<FsEvent>(id, status, uri), false);
}

void AbstractCopyAction::pushEvent(const std::string& id, int status, const std::string& uri, std::uint64_t size) const
{
    eventQueue->push(std::make_shared<FsEvent>(id, status, uri, size), false);
}

} // namespace restore
} // namespace qx
