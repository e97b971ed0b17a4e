/*
 * Carries out path operations on an online resource by looking paths up in a cached folder tree
 * and sending storage requests by id. An operation usually takes the driver's lock, loads the tree
 * if needed, resolves its paths, sends the request under the client's lock and only then edits the
 * tree. Uploads release the driver's lock while the body is sent, so they look at the tree again
 * before recording the result. Uploading from a stream needs preCopyAttributes first, which
 * supplies the size and digest to declare. The client's lock is not recursive and comes second:
 * code holding it must not call load() or take the driver's lock.
 */
#include "orbeli/BrivekFileDriver.h"

#include "dao/ConveyorCheckException.h"
#include "dbg/Log.h"
#include "drivers/DriverCapabilities.h"
#include "orbeli/BrivekRawDriver.h"
#include "orbeli/RemoteRepository.h"
#include "platform/ErrorCodes.h"
#include "tools/FileException.h"
#include "tools/LogicalDrive.h"
#include "tools/Strings.h"
#include "tools/TimeTools.h"

#include <stdexcept>

namespace qx {
namespace orbeli {

using platform::ErrorCodes;
using tools::FileException;

namespace {

typedef boost::filesystem::path path;

// One form for every path: a leading "/", none at the end; "" is "/".
path canonicalPath(const path& p)
{
    // Works on the text alone: "a/b/" becomes "/a/b" and "//" becomes "/". Dots and doubled
    // slashes inside the path stay as they are.
    std::string text = p.string();
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    if (text.empty() || text[0] != '/')
        text.insert(0, 1, '/');
    return path(text);
}

std::wstring shown(const path& p)
{
    return tools::widen(p.string());
}

// Raises the name clash error and never returns, so callers need no branch after it.
[[noreturn]] void taken(const char* message, const path& p)
{
    throw FileException(message, shown(p), std::wstring(), ErrorCodes::kExists);
}

} // namespace

// Where an entry lies: its folder and its name.
struct BrivekFileDriver::Place {
    // "/photos/a.txt" gives the parent "/photos" and the name "a.txt"; "/a.txt" gives the parent
    // "/" and sets top. The resource itself has no name to send, so it is refused.
    explicit Place(const path& p) : full(canonicalPath(p))
    {
        if (full.string() == "/")
            throw std::invalid_argument("BrivekFileDriver: the path names no entry: " + p.string());
        parent = full.parent_path();
        nameBytes = full.filename().string();
        // Nothing here resolves dots, so such a last name would otherwise be sent to the service
        // as a literal entry name.
        if (nameBytes == "." || nameBytes == "..")
            throw std::invalid_argument("BrivekFileDriver: the path names no entry: " + p.string());
        name = tools::widenPath(nameBytes);
        top = parent.string() == "/";
    }
    path full;
    path parent;
    // The bytes serve to compare names and build tree paths, the wide form below goes into
    // requests.
    std::string nameBytes;
    std::wstring name;
    bool top; // directly in the resource: the requests take the top form
};

BrivekFileDriver::BrivekFileDriver(const std::string& storageId, const std::string& partnerKey,
                                   const std::string& serviceUrl, const std::string& soapEndpoint,
                                   const std::string& resourceName, const std::string& userAgent)
    : client_(std::make_shared<BrivekRawDriver>(storageId, partnerKey, serviceUrl, soapEndpoint, userAgent)),
      resourceName_(resourceName)
{
    // Kept for the driver's life: loading the tree, emptying the resource and every request in the
    // top form use this id.
    resourceId_ = client_->getResourceIdByName(resourceName_);
}

BrivekFileDriver::~BrivekFileDriver() = default;

// Takes the client's lock itself, so a caller that already holds that lock would deadlock here.
void BrivekFileDriver::load() const
{
    if (loaded_)
        return;
    RequestLock request(requestMutex_);
    tree_ = client_->getResource(resourceId_);
    loaded_ = true;
}

// For callers to whom a missing entry is a normal case: only the tree's std::invalid_argument
// becomes an empty pointer, other exceptions pass through.
FileInfoPtr BrivekFileDriver::entryAt(const path& p) const
{
    try {
        return tree_->getFileOrFolder(p);
    } catch (const std::invalid_argument&) {
        return FileInfoPtr();
    }
}

std::shared_ptr<drivers::DriverCapabilities> BrivekFileDriver::getCapabilities() const
{
    return std::make_shared<drivers::DriverCapabilities>(true, false, true, false);
}

void BrivekFileDriver::addUploaded(const path& file, const Place& place, const FileInfoPtr& parent,
                                   const FileInfoPtr& record)
{
    Lock lock(mutex_);
    // The folder is compared by id as well as by path. If /a had id 5 when the upload began and
    // was since removed and made again with id 9, the file went to 5 and must not show up under
    // the new /a. A top-level file needs no such check.
    const FileInfoPtr folderNow = place.top ? FileInfoPtr() : entryAt(place.parent);
    if (place.top || (folderNow && folderNow->isFolder && folderNow->id == parent->id)) {
        tree_->addFile(record, canonicalPath(file));
        return;
    }
    dbg::Log log("addUploaded");
    log << "the folder of " << file.string() << " went while the file was sent";
}

void BrivekFileDriver::forgetReplaced(const Place& place)
{
    // The service took the upload in place of the file of that name, then
    // the client deleted what it stored with the wrong digest: the old
    // record names nothing any more.
    Lock lock(mutex_);
    const FileInfoPtr there = entryAt(place.full);
    // A folder that took the name during the transfer is not what the upload replaced, so it
    // stays.
    if (there && !there->isFolder)
        tree_->removeFile(place.full);
}

void BrivekFileDriver::directCopy(const path& source, const path& destination)
{
    QX_LOG_FUNCTION(log);
    const Place place(destination);
    FileInfoPtr parent;
    {
        Lock lock(mutex_);
        load();
        // Refuses a folder before any byte is sent. An existing file is let through, because the
        // upload replaces it.
        if (const FileInfoPtr there = entryAt(place.full))
            if (there->isFolder)
                taken("Failed to copy file: a folder has that name", destination);
        if (!place.top) {
            if (!tree_->folderExists(place.parent))
                createFolderLocked(place.parent);
            parent = tree_->getFolder(place.parent);
        }
    }
    // For a top-level destination the parent stays empty, which selects the resource's id and the
    // top form in the call below.
    FileInfoPtr record;
    try {
        // The body goes without the driver's lock: the tree stays readable.
        RequestLock request(requestMutex_);
        record = client_->putFile(tools::widenPath(source.string()), place.name,
                                  parent ? parent->id : resourceId_, !parent);
    } catch (const dao::ConveyorCheckException&) {
        // The request lock ended with the try block, so taking the driver's lock here keeps the
        // lock order. Other failures skip this step and leave the old record in the tree.
        forgetReplaced(place);
        throw;
    }
    addUploaded(destination, place, parent, record);
}

void BrivekFileDriver::readFromInputStream(const path& file, std::shared_ptr<dao::IInputStream> stream)
{
    QX_LOG_FUNCTION(log);
    const Place place(file);
    FileInfoPtr parent;
    drivers::FileAttributes attributes;
    {
        Lock lock(mutex_);
        load();
        if (const FileInfoPtr there = entryAt(place.full))
            if (there->isFolder)
                taken("Failed to copy file: a folder has that name", file);
        if (!place.top)
            parent = tree_->getFolder(place.parent);
        // Copied under the lock, so a later preCopyAttributes cannot change the size or digest of
        // an upload already under way.
        attributes = pending_;
    }
    FileInfoPtr record;
    try {
        RequestLock request(requestMutex_);
        record = client_->putFile(std::move(stream), place.name, attributes.size, attributes.md5,
                                  parent ? parent->id : resourceId_, !parent);
    } catch (const dao::ConveyorCheckException&) {
        forgetReplaced(place);
        throw;
    }
    addUploaded(file, place, parent, record);
}

void BrivekFileDriver::writeToOutputStream(const path& file, std::shared_ptr<dao::IOutputStream> stream)
{
    // The lock is held only for the lookup; the download then needs just the id and the expected
    // digest from this record.
    FileInfoPtr record;
    {
        Lock lock(mutex_);
        load();
        try {
            record = tree_->getFile(file);
        } catch (const std::invalid_argument&) {
            throw std::runtime_error("unknow file " + file.string());
        }
    }
    RequestLock request(requestMutex_);
    client_->getFile(record->id, std::move(stream), record->md5);
}

bool BrivekFileDriver::find(const path& file) const
{
    dbg::Log log("find");
    Lock lock(mutex_);
    // Stands outside the try block: a failed load raises and is not reported as a missing entry.
    load();
    try {
        if (tree_->getFileOrFolder(file))
            return true;
        // An empty record is turned into an exception so that both ways of not finding an entry
        // are traced and answered in one place.
        throw std::invalid_argument("Can't find folder PATH:" + file.string());
    } catch (const std::exception& e) {
        log << "e.what()" << " = " << e.what();
        return false;
    }
}

// An upload or download holds the client's lock until it ends, so waiting for that lock here would
// mean waiting for the very transfer to be stopped.
void BrivekFileDriver::stop()
{
    client_->stop();
}

bool BrivekFileDriver::isStopped() const
{
    return client_->isStopped();
}

drivers::FileAttributes BrivekFileDriver::getFileAttributes(const path& file) const
{
    Lock lock(mutex_);
    load();
    const FileInfoPtr record = tree_->getFileOrFolder(file);
    if (!record)
        throw std::invalid_argument("Can't find folder PATH:" + file.string());
    drivers::FileAttributes attributes;
    // A special date, such as not-a-date-time, has no calendar value to convert, so lastWriteTime
    // then keeps its default.
    if (!record->date.is_special())
        attributes.lastWriteTime = static_cast<long>(tools::to_time_t(record->date));
    attributes.size = record->size;
    attributes.name = tools::widen(record->name);
    attributes.md5 = record->md5;
    return attributes;
}

// Sends nothing and leaves the tree unchanged; the result is a default object, not the entry's
// attributes.
drivers::FileAttributes BrivekFileDriver::setFileAttributes(const path&, const drivers::FileAttributes&)
{
    return drivers::FileAttributes();
}

// Answers from the tree's record, so no file body is downloaded to compute a digest.
std::string BrivekFileDriver::getFileMD5(const path& file) const
{
    Lock lock(mutex_);
    load();
    const FileInfoPtr record = tree_->getFileOrFolder(file);
    if (!record)
        throw std::invalid_argument("Can't find folder PATH:" + file.string());
    return record->md5;
}

std::list<tools::FileSystemTools::LogicalDrive> BrivekFileDriver::getLogicalDrives() const
{
    return {tools::LogicalDrive(tools::widen(resourceName_), L"BRIVEK", std::wstring(), std::wstring(),
                                std::wstring(), tools::Drive::REMOTE, L"orbeli remote driver", std::wstring(),
                                false)};
}

bool BrivekFileDriver::isDirectory(const path& file) const
{
    Lock lock(mutex_);
    load();
    return tree_->folderExists(file);
}

std::list<BrivekFileDriver::path> BrivekFileDriver::listDirectory(const path& folder) const
{
    Lock lock(mutex_);
    load();
    const std::vector<path> children = tree_->getChildrenPath(folder);
    return std::list<path>(children.begin(), children.end());
}

bool BrivekFileDriver::isEmpty(const path& file) const
{
    Lock lock(mutex_);
    load();
    return tree_->getChildren(file).empty();
}

bool BrivekFileDriver::isPathEquivalent(const path& first, const path& second) const
{
    return first.string() == second.string();
}

bool BrivekFileDriver::isPathTargetable(const path& file) const
{
    return find(file);
}

// There is one slot per driver: each call overwrites the last, and readFromInputStream uses
// whatever it holds when it starts.
void BrivekFileDriver::preCopyAttributes(const drivers::FileAttributes& attributes, const path&, const path&)
{
    Lock lock(mutex_);
    pending_ = attributes;
}

void BrivekFileDriver::postCopyAttributes(const drivers::FileAttributes&, const path&, const path&)
{
}

bool BrivekFileDriver::removeFile(const path& file)
{
    dbg::Log log("removeFile");
    Lock lock(mutex_);
    load();
    try {
        // An unknown path raises inside the try block and so ends as false, without a request.
        const FileInfoPtr record = tree_->getFile(file);
        {
            RequestLock request(requestMutex_);
            client_->deleteFile(record->id);
        }
        // Reached only when the service accepted the deletion; after a failed request the tree
        // still shows the file.
        tree_->removeFile(canonicalPath(file));
        return true;
    } catch (const std::exception& e) {
        log << "e.what()" << " = " << e.what();
        return false;
    }
}

bool BrivekFileDriver::removeFolder(const path& folder)
{
    dbg::Log log("removeFolder");
    Lock lock(mutex_);
    load();
    try {
        const path full = canonicalPath(folder);
        // Raised inside the try block, so the caller sees false and the reason goes to the trace.
        if (full.string() == "/")
            throw std::invalid_argument("BrivekFileDriver: the resource itself is not removed");
        const FileInfoPtr record = tree_->getFolder(full);
        {
            RequestLock request(requestMutex_);
            client_->deleteFolder(record->id);
        }
        tree_->removeFolder(full);
        return true;
    } catch (const std::exception& e) {
        log << "e.what()" << " = " << e.what();
        return false;
    }
}

// Sends nothing and adds nothing to the tree, so find still answers false for a new path
// afterwards.
void BrivekFileDriver::createEmptyFile(const path&)
{
}

void BrivekFileDriver::createFolder(const path& folder)
{
    Lock lock(mutex_);
    load();
    createFolderLocked(folder);
}

// The caller holds the driver's lock and has loaded the tree. With only /a present, a call for
// /a/b/c first calls itself for /a/b, which is made under the id of /a, and then makes c under the
// new id. Each folder enters the tree at once, so those already made stay known if a deeper one
// fails.
void BrivekFileDriver::createFolderLocked(const path& folder)
{
    // An existing folder counts as success, so repeated calls send no request.
    if (tree_->folderExists(folder))
        return;
    const Place place(folder);
    if (tree_->fileExists(place.full))
        taken("Failed to create folder: a file has that name", folder);
    FileInfoPtr record;
    if (place.top) {
        RequestLock request(requestMutex_);
        record = client_->createTopFolder(place.name, resourceId_);
    } else {
        // From the top down: each folder is made once its parent has an id.
        if (!tree_->folderExists(place.parent))
            createFolderLocked(place.parent);
        const FileInfoPtr parent = tree_->getFolder(place.parent);
        // Taken only after the recursive call has returned, since that call takes the same
        // non-recursive lock for its own request.
        RequestLock request(requestMutex_);
        record = client_->createFolder(place.name, parent->id);
    }
    tree_->addFolder(record, place.full);
}

bool BrivekFileDriver::moveFile(const path& from, const path& to)
{
    return move(from, to, false);
}

bool BrivekFileDriver::moveFolder(const path& from, const path& to)
{
    return move(from, to, true);
}

bool BrivekFileDriver::move(const path& from, const path& to, bool folder)
{
    dbg::Log log(folder ? "moveFolder" : "moveFile");
    Lock lock(mutex_);
    load();
    const Place target(to);
    // An empty parent stands for the resource's top and makes moveRequest choose the top form.
    const FileInfoPtr parent = target.top ? FileInfoPtr() : tree_->getFolder(target.parent);
    const FileInfoPtr entry = folder ? tree_->getFolder(from) : tree_->getFile(from);
    try {
        const Place source(from);
        // Moving an entry onto itself succeeds without a request.
        if (source.full == target.full)
            return true;
        // The added "/" limits the match to real descendants: moving /a to /a/b is refused, moving
        // /a to /ab is not.
        if (folder && (target.full.string().compare(0, source.full.string().size() + 1,
                                                    source.full.string() + "/") == 0))
            throw std::invalid_argument("BrivekFileDriver: a folder cannot move into itself: " + to.string());
        const FileInfoPtr replaced = entryAt(target.full);
        // Only a file moved onto a file may replace what is there; this is settled before any
        // request is sent.
        if (replaced && (folder || replaced->isFolder))
            taken("Failed to move: the destination exists", to);
        const bool renamed = source.nameBytes != target.nameBytes;
        // The entry under its old name in the new folder, and under its new
        // name in the old one: the two places it passes through.
        const path moved = canonicalPath(target.parent / source.nameBytes);
        const path renamedFirst = canonicalPath(source.parent / target.nameBytes);
        // For /x/a.txt to /y/b.txt, moved is /y/a.txt and renamedFirst is /x/b.txt. The rename
        // goes first only if /y/a.txt is taken. When the folder stays the same, moved is the
        // source itself and blocks nothing.
        const bool renameFirst = renamed && moved != source.full && entryAt(moved);
        // With both intermediate places occupied neither order works, so the move is refused while
        // nothing has changed yet.
        if (renameFirst && renamedFirst != target.full && entryAt(renamedFirst))
            taken("Failed to move: an entry of the same name is in the way", to);

        auto moveRequest = [&] {
            RequestLock request(requestMutex_);
            if (folder) {
                if (parent)
                    client_->moveFolder(entry->id, parent->id);
                else
                    client_->moveTopFolder(entry->id, resourceId_);
            } else {
                if (parent)
                    client_->moveFile(entry->id, parent->id);
                else
                    client_->moveTopFile(entry->id, resourceId_);
            }
        };
        auto renameRequest = [&] {
            RequestLock request(requestMutex_);
            if (folder)
                client_->renameFolder(entry->id, target.name);
            else
                client_->renameFile(entry->id, target.name);
        };
        // The tree follows each request as soon as it succeeded.
        auto follow = [&](const path& a, const path& b) {
            // In a plain rename the move request names the folder the entry is already in, so the
            // tree has nothing to follow until the rename.
            if (a == b)
                return;
            const FileInfoPtr record = tree_->getFileOrFolder(a);
            if (folder)
                tree_->moveFolder(a, b, record);
            else
                tree_->moveFile(a, b, record);
        };
        if (renameFirst) {
            renameRequest();
            follow(source.full, renamedFirst);
            moveRequest();
            follow(renamedFirst, target.full);
        } else {
            moveRequest();
            if (replaced && moved == target.full) {
                // Both lie under the name now; the moved one takes the place.
                tree_->removeFile(source.full);
                tree_->addFile(entry, target.full);
            } else {
                follow(source.full, moved);
            }
            if (renamed) {
                renameRequest();
                follow(moved, target.full);
            }
        }
        // The old file is deleted last and by its id, so it cannot be confused with the new holder
        // of the name. A failure is only traced, because the move itself is complete.
        if (replaced) {
            RequestLock request(requestMutex_);
            try {
                client_->deleteFile(replaced->id);
            } catch (const std::exception& e) {
                log << "the replaced file " << replaced->id << " stays on the service: " << e.what();
            }
        }
        return true;
    } catch (const std::exception& e) {
        // False does not mean that nothing changed. If the move to /y succeeded and the rename
        // failed, the entry lies at /y/a.txt both on the service and in the tree.
        log << "e.what()" << " = " << e.what();
        return false;
    }
}

std::shared_ptr<drivers::ITransaction> BrivekFileDriver::makeTransaction() const
{
    throw std::logic_error("Transaction not supported, bad driver");
}

std::wstring BrivekFileDriver::toString(const path& p)
{
    Lock lock(mutex_);
    load();
    std::wstring out;
    walk(p, 0, out);
    return out;
}

// Needs the driver's lock and a loaded tree, both provided by toString. An entry at depth 2 is
// prefixed with "| | ".
void BrivekFileDriver::walk(const path& p, int depth, std::wstring& out) const
{
    std::wstring indent;
    for (int i = 0; i < depth; ++i)
        indent += L"| ";
    FileInfoPtr record;
    try {
        record = tree_->getFileOrFolder(p);
    } catch (const std::invalid_argument&) {
        // A failed lookup costs one line; the caller's loop goes on with the next sibling.
        out += indent + L"Error at " + shown(p) + L"\n";
        return;
    }
    if (!record)
        return;
    if (!record->isFolder) {
        out += indent + tools::widen(record->id) + L"  " + tools::widen(record->name) + L"  \n";
        return;
    }
    out += indent + L"+ " + tools::widen(record->id) + L"  " + tools::widen(record->name) + L"\n";
    for (const path& child : tree_->getChildrenPath(p))
        walk(child, depth + 1, out);
}

void BrivekFileDriver::emptyResource()
{
    Lock lock(mutex_);
    load();
    // One lock covers both requests, so no other request comes between emptying and reading back.
    // The tree is fetched directly because load() would return at once when already loaded.
    RequestLock request(requestMutex_);
    client_->emptyResource(resourceId_);
    tree_ = client_->getResource(resourceId_);
}

} // namespace orbeli
} // namespace qx
