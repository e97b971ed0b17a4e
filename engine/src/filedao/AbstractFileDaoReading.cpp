/*
 * Reads the DAO's tree level by level and turns what storage lists into items. readChildren picks
 * a reader by the item's type; for a folder the listing goes through judgeEntries, which settles
 * ids, inclusion and name clashes, and then through makeListedChild, which makes the items.
 * listChildren runs the same judgement without making any. When readChildren is cut short, the
 * folder is noted as still unread, so a partial result does not pass for its whole content. begin
 * starts a walk at the targets, and retrieveItem follows another DAO's item down by its chain of
 * ids.
 */
#include "filedao/AbstractFileDao.h"

#include "dbg/Log.h"
#include "drivers/DamagedStoreException.h"
#include "filedao/BadFolder.h"
#include "filedao/File.h"
#include "filedao/FileDaoTools.h"
#include "filedao/Folder.h"
#include "filedao/IFileOperator.h"
#include "filedao/RefusedItem.h"
#include "options/SyncRule.h"
#include "options/TargetCollection.h"
#include "platform/ErrorCodes.h"
#include "tools/FileException.h"
#include "tools/FileName.h"
#include "tools/Strings.h"

#include <boost/filesystem/operations.hpp>
#include <boost/thread/exceptions.hpp>

#include <algorithm>
#include <deque>
#include <map>
#include <stdexcept>
#include <vector>

// The reading side of the file DAO base: the children of the root, of a
// folder and of a mount point, the start of a walk, and retrieval.

namespace qx {
namespace filedao {

namespace fs = boost::filesystem;
using namespace daotools;
using qx::platform::ErrorCodes;
using qx::tools::FileException;

namespace {

const char* const kClashReason = "Another entry of the folder has the same name but for letter case";
const char* const kNameReason = "The name is not valid UTF-8 text";

// Markers of refused ids: lower-case, so no valid id (upper-cased a-z) holds one.
const char* const kClashMarker = "~clash~";
const char* const kNameMarker = "~notutf8~";

// A name that no rule of ids rewrites: not "." nor "..", no "/".
bool isPlainName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// The last element of a listed path (the folder, "/", the name): what
// filename() gives, without building a path.
std::string entryName(const boost::filesystem::path& p)
{
    const std::string& text = p.native();
    const std::string::size_type slash = text.rfind('/');
    if (text.empty() || text.back() == '/' || slash == std::string::npos)
        return p.filename().string();
    return text.substr(slash + 1);
}

// Tells whether a name can reveal that ids fold letter case: an id made from "A1" looks the same
// with folding and without, one made from "a1" does not. Only ASCII letters count.
bool hasLetterAZ(const std::string& name)
{
    for (const char c : name)
        if (c >= 'a' && c <= 'z')
            return true;
    return false;
}

} // namespace

std::list<std::string> AbstractFileDao::readChildren(const std::string& id) const
{
    Lock lock(m_mutex);
    const lazy_item node = m_repository.getNode(id);
    if (!node)
        return std::list<std::string>();
    // Files first: a walk asks each of them (no file is any of the others).
    if (const auto file = std::dynamic_pointer_cast<File>(node))
        return readChildren(file);
    if (const auto root = std::dynamic_pointer_cast<RootItem>(node))
        return readChildren(root);
    if (const auto mountPoint = std::dynamic_pointer_cast<MountPointItem>(node))
        return readChildren(mountPoint);
    // Tested before Folder, so a refused item that is also a Folder is not listed from storage.
    if (std::dynamic_pointer_cast<RefusedItem>(node))
        return std::list<std::string>();
    if (const auto folder = std::dynamic_pointer_cast<Folder>(node))
        return readChildren(folder);
    return std::list<std::string>();
}

// Works in two passes over the included targets. The first makes a child of each outermost target
// that is a folder; the second makes the file targets and the folders needed to reach targets not
// held yet. Without a sync rule the root has no children.
std::list<std::string> AbstractFileDao::readChildren(std::shared_ptr<RootItem> root) const
{
    Lock lock(m_mutex);
    QX_LOG_FUNCTION(log);
    const std::list<qx::tools::LogicalDrive> drives = getFileOperator()->getLogicalDrives();
    const std::shared_ptr<const qx::options::SyncRule> rule = getSyncRule();
    if (!rule)
        return std::list<std::string>();
    const qx::options::TargetCollection::Targets targets = rule->getTargetCollection()->getIncludedTargets();

    // Targets that no other target contains, by id.
    std::vector<std::pair<std::string, std::wstring>> tops;
    for (const auto& target : targets) {
        // A target counts as outermost when no other one contains its URI: of "/a", "/a/b" and
        // "/c", the first and the last remain, and "/a/b" is reached through "/a".
        bool top = true;
        for (const auto& other : targets)
            if (other != target && other->contains(target->getUri())) {
                top = false;
                break;
            }
        if (top)
            tops.emplace_back(getIdFromUri(target->getUri()), target->getUri());
    }
    std::stable_sort(tops.begin(), tops.end(),
                     [](const std::pair<std::string, std::wstring>& a,
                        const std::pair<std::string, std::wstring>& b) { return a.first < b.first; });

    std::list<std::string> result;
    for (const auto& top : tops) {
        const path uriPath = pathOfUri(top.second);
        const path daoPath = makeDaoPath(uriPath);
        boost::system::error_code ec;
        // The user chose the target: a link to a folder is followed.
        if (!fs::is_directory(uriPath, ec))
            continue;
        std::wstring name;
        for (const qx::tools::LogicalDrive& drive : drives)
            if (drive.path == top.second) {
                name = drive.name;
                break;
            }
        if (name.empty())
            name = displayName(daoPath);
        result.push_back(makeBoFromFolder(daoPath, name, root)->getId());
    }

    std::list<std::string> made;
    for (const auto& target : targets) {
        const path p = pathOfUri(target->getUri());
        const std::string id = getIdFromFullPath(p);
        const path daoPath = makeDaoPath(p);
        boost::system::error_code ec;
        if (fs::is_regular_file(p, ec)) {
            const std::string parentId = getIdFromFullPath(p.parent_path());
            // The parent has to be in the repository before the file is made, since its node is
            // passed as the parent.
            if (!getItem(parentId))
                made.splice(made.end(), createFolderHierarchy(parentId, daoPath.parent_path()));
            result.push_back(makeBoFromFile(daoPath, id, m_repository.getNode(parentId))->getId());
        } else if (!getItem(id)) {
            // A target that does not exist on disk comes here too, as it is no regular file: it
            // still gets folder items down to its path.
            made.splice(made.end(), createFolderHierarchy(id, daoPath));
        }
    }
    // Of the folders just made, only those directly below the root are its children; deeper ones
    // are found through their parents. The search keeps an id already in the result from appearing
    // twice.
    for (const std::string& id : made)
        if (m_repository.getParentNodeId(id) == root->getId() &&
            std::find(result.begin(), result.end(), id) == result.end())
            result.push_back(id);
    return result;
}

// The ids returned are those of the target's children, not ids below the mount point. A target
// that is not held gives an empty list.
std::list<std::string> AbstractFileDao::readChildren(std::shared_ptr<MountPointItem> mountPoint) const
{
    return readChildren(mountPoint->getTargetId());
}

std::list<std::string> AbstractFileDao::readChildren(std::shared_ptr<File>) const
{
    return std::list<std::string>();
}

// Lists the folder, then makes its items. Failures end differently: a folder that is gone counts
// as empty, an unreadable one is replaced by a BadFolder item and stays unread, a partial result
// is returned but the folder stays unread too, and a damaged store ends the call with its
// exception.
std::list<std::string> AbstractFileDao::readChildren(std::shared_ptr<Folder> folder) const
{
    QX_LOG_FUNCTION(log);
    const path folderPath = folder->getFullPath();
    // An interruption left over from an earlier read would otherwise cut this one short.
    m_interrupted = false;
    std::list<qx::drivers::ListedEntry> entries;
    try {
        entries = getFileOperator()->listEntries(folderPath);
    } catch (const boost::thread_interrupted&) {
        // boost::thread_interrupted does not derive from std::exception, so the general handler
        // below would miss it.
        m_repository.keepChildrenUnread(folder->getId());
        return std::list<std::string>();
    } catch (const qx::drivers::DamagedStoreException&) {
        // Not a folder that cannot be read: nothing below it can be
        // trusted, and the walk that met it ends here.
        log << "listing failed: the store is damaged";
        m_repository.keepChildrenUnread(folder->getId());
        throw;
    } catch (const std::exception& e) {
        bool gone = false;
        try {
            // If this lookup fails as well, gone stays false: only a clear answer that nothing is
            // there makes the folder count as empty.
            gone = !getFileOperator()->find(folderPath);
        } catch (const std::exception&) {
        }
        // Codes only: names stay out of the trace (an enciphered profile's are secret).
        log << "listing failed: code " << codeOf(e) << (gone ? " (gone)" : "");
        if (gone)
            return std::list<std::string>(); // a folder that went away is empty
        markUnreadable(folder, codeOf(e));
        m_repository.keepChildrenUnread(folder->getId());
        return std::list<std::string>();
    }
    // A stopped driver answers what it had gathered: not the whole folder.
    bool complete = !m_stopped;
    markReadable(folder);

    std::list<std::string> result;
    try {
        result = readEntries(folder, std::move(entries), complete);
    } catch (const boost::thread_interrupted&) {
        complete = false;
    } catch (const std::exception& e) {
        log << "reading entries failed: code " << codeOf(e);
        complete = false;
    }
    if (!complete)
        m_repository.keepChildrenUnread(folder->getId());
    return result;
}

std::list<std::string> AbstractFileDao::readEntries(const std::shared_ptr<Folder>& folder,
                                                    std::list<qx::drivers::ListedEntry> listed,
                                                    bool& complete) const
{
    std::vector<Entry> entries;
    // False means that no entry is wanted; complete is left as it was, so an excluded folder is
    // not taken for a partly read one.
    if (!judgeEntries(folder, std::move(listed), entries))
        return std::list<std::string>();
    std::list<std::string> result;
    for (const Entry& e : entries) {
        if (isInterrupted()) {
            complete = false;
            break;
        }
        if (const lazy_item child = makeListedChild(folder, e))
            result.push_back(child->getId());
    }
    return result;
}

AbstractFileDao::lazy_item AbstractFileDao::makeListedChild(const std::shared_ptr<Folder>& folder,
                                                            const ListedChild& e) const
{
    Lock lock(m_mutex);
    if (e.kind == Entry::kBadName)
        return makeRefusedItem(e.shown, e.id, kNameReason, ErrorCodes::kIo, folder);
    if (e.kind == Entry::kClash)
        return makeRefusedItem(e.shown, e.id, kClashReason, ErrorCodes::kExists, folder);
    // An entry that cannot be read becomes a bad folder item, whatever its kind, and its siblings
    // are still read. boost::thread_interrupted is no std::exception and passes on to the caller.
    try {
        return readChild(folder, e.entry, e.id);
    } catch (const std::exception&) {
        return makeBoFromBadFolder(e.entry.path, folder);
    }
}

bool AbstractFileDao::isListedPlainFile(const ListedChild& child) const
{
    const qx::drivers::ListedEntry& listed = child.entry;
    if (child.kind != Entry::kPlain || listed.kind != qx::drivers::ListedEntry::kFile || !listed.hasAttributes ||
        !File::takesTimesAsNumbers(listed.attributes.lastWriteTime, listed.attributes.lastAccessTime,
                                   listed.attributes.creationTime))
        return false;
    Lock lock(m_mutex);
    // What readChild asks before it makes the file.
    const JudgedByListing judged(&listed.path);
    return isTargetableFile(listed.path);
}

// Judges a folder's entries without making items for them; idOrder receives the indexes of the
// plain ones in ascending id order. False means that no usable listing can be given: it does not
// tell the cause, and the folder is not marked unreadable.
bool AbstractFileDao::listChildren(const std::shared_ptr<Folder>& folder, std::vector<ListedChild>& children,
                                   std::vector<std::size_t>& idOrder) const
{
    Lock lock(m_mutex);
    children.clear();
    idOrder.clear();
    // The folder must be the very object the repository holds, not an outdated one with the same
    // id, and must have no cached children.
    if (!readsFoldersAsListed() || !folder || std::dynamic_pointer_cast<BadFolder>(folder) || std::dynamic_pointer_cast<RefusedItem>(folder) ||
        m_repository.getNode(folder->getId()) != folder || m_repository.childCount(folder->getId()) != 0)
        return false;
    m_interrupted = false;
    std::list<qx::drivers::ListedEntry> entries;
    try {
        entries = getFileOperator()->listEntries(folder->getFullPath());
    } catch (...) {
        return false;
    }
    if (m_stopped)
        return false;
    try {
        // The returned value is not passed on: when no entry is wanted both vectors stay empty,
        // and the call succeeds with an empty listing.
        judgeEntries(folder, std::move(entries), children, &idOrder);
    } catch (...) {
        children.clear();
        idOrder.clear();
        return false;
    }
    // All or nothing: unlike readEntries, an interruption here discards what was judged.
    if (isInterrupted()) {
        children.clear();
        idOrder.clear();
        return false;
    }
    return true;
}

// Turns a raw listing into entries with an id and a kind, in listing order. The loop drops
// excluded entries and assigns ids; then entries that share an id are sorted out. False means that
// no entry is wanted, for want of a sync rule or because the folder excludes them all; entries is
// then left untouched.
bool AbstractFileDao::judgeEntries(const std::shared_ptr<Folder>& folder, std::list<qx::drivers::ListedEntry> listed,
                                   std::vector<Entry>& entries, std::vector<std::size_t>* idOrder) const
{
    std::shared_ptr<const qx::options::TargetCollection> collection;
    if (useTarget()) {
        const std::shared_ptr<const qx::options::SyncRule> rule = getSyncRule();
        if (!rule)
            return false;
        collection = rule->getTargetCollection();
    }

    // The folder's entries are included alike when no target lies below
    // them: asked once for the folder, not once per entry.
    const std::string& folderText = folder->getFullPath().string();
    int folderIncluded = -1; // unknown: ask per entry
    if (collection && isUtf8(folderText)) {
        const std::wstring folderUri = qx::tools::widen(folderText);
        if (collection->decidesEntriesAsFolder(folderUri))
            folderIncluded = collection->isUriIncluded(folderUri) ? 1 : 0;
    }
    if (folderIncluded == 0)
        return false;
    // Ids joined from the folder's id and the name, once the DAO's own rule
    // gave one entry with a letter a-z that id (so it folds no name here).
    const std::string& folderId = folder->getId();
    const bool mayJoin = joinsIdsInFolders();
    bool joined = false;
    entries.reserve(listed.size());
    for (qx::drivers::ListedEntry& listedEntry : listed) {
        const path& p = listedEntry.path;
        Entry e;
        e.name = entryName(p);
        e.kind = Entry::kPlain;
        if (!isUtf8(e.name)) {
            e.kind = Entry::kBadName;
        } else if (joined && isPlainName(e.name)) {
            e.id.reserve(folderId.size() + e.name.size() + 1);
            e.id.append(folderId).append(e.name).push_back('/');
        } else {
            try {
                e.id = getIdFromFullPath(p);
                // One real id serves as the proof. With folder id "/home/", path "/home" and name
                // "a.txt", the id "/home/a.txt/" has 6 + 5 + 1 = 12 characters and matches part by
                // part, so later plain names are simply joined. Had the rule folded the case,
                // "A.TXT" would not match and the entries would keep going through the rule.
                // Directly below "/" the path lengths do not fit (1 + 1 + 5 against 6), so nothing
                // is joined there.
                if (mayJoin && !joined && isPlainName(e.name) && hasLetterAZ(e.name) &&
                    e.id.size() == folderId.size() + e.name.size() + 1 &&
                    e.id.compare(0, folderId.size(), folderId) == 0 &&
                    e.id.compare(folderId.size(), e.name.size(), e.name) == 0 && e.id.back() == '/' &&
                    p.string().size() == folderText.size() + 1 + e.name.size())
                    joined = true;
            } catch (const FileException&) {
                e.kind = Entry::kBadName;
            }
        }
        if (e.kind == Entry::kBadName) {
            // The escaped name stands twice in the id: folder id "/D/" and escaped name "ab" give
            // "/D/AB~notutf8~ab/". The second copy keeps its letter case, so "Ab" and "ab" get
            // different ids.
            const std::string shownName = escapeName(e.name);
            e.shown = folder->getFullPath() / shownName;
            e.id = folderId + upperAZ(shownName) + kNameMarker + shownName + "/";
        }
        // Excluded entries leave before the clash test, so they cannot push an included one aside.
        // A name that is not UTF-8 is asked for in its escaped form.
        if (collection && folderIncluded < 0) {
            const std::string uri = e.kind == Entry::kBadName ? e.shown.string() : p.string();
            if (!collection->isUriIncluded(qx::tools::widen(uri)))
                continue;
        }
        // p refers into listedEntry and must not be used after this move.
        e.entry = std::move(listedEntry);
        entries.push_back(std::move(e));
    }

    // Names that differ only in letter case share an id: keep one, the same
    // on every run (the one cached, else the smallest name), refuse the others.
    // Plain entries in id order (equal ids in listing order), then each run
    // of equal ids is a group: no node per entry, most folders have none.
    std::vector<std::size_t> order;
    order.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].kind == Entry::kPlain)
            order.push_back(i);
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return entries[a].id < entries[b].id; });
    std::vector<std::pair<std::string, std::vector<std::size_t>>> clashes;
    for (std::size_t at = 0; at < order.size();) {
        std::size_t end = at + 1;
        while (end < order.size() && entries[order[end]].id == entries[order[at]].id)
            ++end;
        if (end - at > 1)
            clashes.emplace_back(entries[order[at]].id,
                                 std::vector<std::size_t>(order.begin() + at, order.begin() + end));
        at = end;
    }
    for (const auto& group : clashes) {
        std::size_t keeper = group.second.front();
        bool fromCache = false;
        // The entry the cached item names stays the keeper, so a clashing newcomer does not take
        // the id over from it.
        if (const lazy_item cached = getLazyItem(group.first)) {
            const std::string cachedName = leafName(fullPathOf(*cached));
            for (std::size_t i : group.second)
                if (entries[i].name == cachedName) {
                    keeper = i;
                    fromCache = true;
                    break;
                }
        }
        // By bytes, capitals come first: of "a.txt" and "A.txt" the second is kept, whatever the
        // listing order.
        if (!fromCache)
            for (std::size_t i : group.second)
                if (entries[i].name < entries[keeper].name)
                    keeper = i;
        for (std::size_t i : group.second)
            if (i != keeper) {
                Entry& e = entries[i];
                e.kind = Entry::kClash;
                e.shown = e.entry.path;
                // The final slash is cut off and set again after the name: "/D/A.TXT/" with the
                // name "a.txt" gives "/D/A.TXT~clash~a.txt/", distinct from the keeper's id and
                // from those of other refused names.
                e.id = group.first.substr(0, group.first.size() - 1) + kClashMarker + e.name + "/";
            }
    }
    if (idOrder) {
        // What is left plain keeps its id and its place.
        idOrder->clear();
        // The order was built before the clashes were found, so entries refused since then are
        // filtered out, and each id left occurs once.
        for (std::size_t i : order)
            if (entries[i].kind == Entry::kPlain)
                idOrder->push_back(i);
    }
    return true;
}

AbstractFileDao::lazy_item AbstractFileDao::readChild(std::shared_ptr<Folder> parent, const path& entry) const
{
    qx::drivers::ListedEntry unknown;
    unknown.path = entry;
    return readChild(std::move(parent), unknown);
}

AbstractFileDao::lazy_item AbstractFileDao::readChild(std::shared_ptr<Folder> parent,
                                                      const qx::drivers::ListedEntry& listed) const
{
    return readChild(std::move(parent), listed, getIdFromFullPath(listed.path));
}

// Gives the cached item for the id or makes a new one; an entry that is not targetable gives an
// empty pointer. The operator is asked for the kind only when the listing does not tell it.
AbstractFileDao::lazy_item AbstractFileDao::readChild(std::shared_ptr<Folder> parent,
                                                      const qx::drivers::ListedEntry& listed,
                                                      const std::string& id) const
{
    const path& entry = listed.path;
    if (const lazy_item cached = getLazyItem(id)) {
        // The same id under another name (a change of letter case): the
        // cached item names a file that is not there any more.
        const path& cachedPath = fullPathOf(*cached);
        // With "A.txt" cached and "a.txt" listed under the same id, the old node is removed and a
        // new item made; a cached item without a path is kept.
        if (cachedPath.empty() || leafName(cachedPath) == qx::tools::fileNameOf(entry))
            return cached;
        Lock lock(m_mutex);
        m_repository.removeNode(id);
    }
    const bool folder = listed.kind == qx::drivers::ListedEntry::kUnknown ? getFileOperator()->isDirectory(entry)
                                                                          : listed.kind == qx::drivers::ListedEntry::kFolder;
    if (folder) {
        // A folder is still asked whole: the operator probes that it can be listed.
        if (!isTargetableFolder(entry))
            return lazy_item();
        return std::dynamic_pointer_cast<LazyItem>(makeBoFromFolder(entry, item(parent)));
    }
    const JudgedByListing judged(listed.kind == qx::drivers::ListedEntry::kFile ? &entry : nullptr);
    if (!isTargetableFile(entry))
        return lazy_item();
    const lazy_item made = std::dynamic_pointer_cast<LazyItem>(makeBoFromFile(entry, id, item(parent)));
    if (listed.hasAttributes)
        if (auto* file = dynamic_cast<File*>(made.get()))
            if (file->isDirty())
                takeListedAttributes(*file, listed.attributes);
    return made;
}

void AbstractFileDao::markUnreadable(const std::shared_ptr<Folder>& folder, int errorCode) const
{
    Lock lock(m_mutex);
    if (std::dynamic_pointer_cast<RefusedItem>(folder))
        return;
    const auto bad = std::dynamic_pointer_cast<BadFolder>(folder);
    // The same failure again leaves the item object in place, so pointers to it held elsewhere
    // still match the repository.
    if (bad && bad->getErrorCode() == errorCode && bad->getReason() == BadFolder::kDefaultReason)
        return;
    const std::string& id = folder->getId();
    m_repository.addNode(id,
                         std::make_shared<BadFolder>(folder->getName(), const_cast<AbstractFileDao&>(*this),
                                                     id, folder->getFullPath(), BadFolder::kDefaultReason,
                                                     errorCode),
                         m_repository.getParentNodeId(id));
}

// Undoes markUnreadable after a successful listing: same id, name, path and parent, but a plain
// Folder. Refused items stay as they are, and for an ordinary folder nothing is locked or
// replaced.
void AbstractFileDao::markReadable(const std::shared_ptr<Folder>& folder) const
{
    if (!std::dynamic_pointer_cast<BadFolder>(folder) || std::dynamic_pointer_cast<RefusedItem>(folder))
        return;
    Lock lock(m_mutex);
    const std::string& id = folder->getId();
    m_repository.addNode(id,
                         std::make_shared<Folder>(folder->getName(), const_cast<AbstractFileDao&>(*this), id,
                                                  folder->getFullPath()),
                         m_repository.getParentNodeId(id));
}

qx::dao::DaoIterator AbstractFileDao::begin() const
{
    Lock lock(m_mutex);
    // Called for its effect: reading the root's children makes items for the targets, which
    // getLazyItem looks up below. The list itself is not needed.
    if (const lazy_item root = getLazyItem(std::string()))
        getChildren(root->getId());
    const std::shared_ptr<const qx::options::SyncRule> rule = getSyncRule();
    std::list<lazy_item> roots;
    if (rule) {
        std::vector<std::string> ids;
        // Two targets can give one id; it is kept once. Targets without an item are left out, and
        // without a rule the walk has nothing to start from.
        for (const auto& target : rule->getTargetCollection()->getIncludedTargets()) {
            const std::string id = getIdFromUri(target->getUri());
            if (std::find(ids.begin(), ids.end(), id) == ids.end())
                ids.push_back(id);
        }
        for (const std::string& id : ids)
            if (const lazy_item found = getLazyItem(id))
                roots.push_back(found);
    }
    return newIterator(roots);
}

qx::dao::DaoIterator AbstractFileDao::end() const
{
    return newIterator(std::list<lazy_item>());
}

// Finds this DAO's item for one of another DAO: it records the chain of items from the other root
// down and follows their ids here through getChildren, reading levels as needed. The answer is
// empty for an item that is not lazy, has another root, lies outside the targets in use or is
// missing at some level.
AbstractFileDao::item AbstractFileDao::retrieveItem(item other)
{
    lazy_item walk = std::dynamic_pointer_cast<LazyItem>(other);
    if (!walk)
        return item();
    // From the other DAO's root down to the item. The other DAO is walked
    // before this one is locked: a backup run holds the device DAO's lock
    // while it asks the source DAO for parents, so holding ours across the
    // other's would invert that order.
    std::deque<lazy_item> chain;
    // For "/A/F/" in a DAO whose root is the direct parent of "/A/", the chain ends up as "", "/",
    // "/A/", "/A/F/". When the empty id is reached with slashSeen set, an item has been pushed
    // before, so chain.front() exists.
    bool slashSeen = false;
    while (walk) {
        const std::string id = walk->getId();
        if (!id.empty() && id[0] == '/')
            slashSeen = true;
        // Items of a DAO that shows no "/" of its own (the targets at its
        // top) stand below "/" of a DAO that does; one that shows it keeps it.
        if (id.empty() && slashSeen && chain.front()->getId() != "/")
            chain.push_front(std::make_shared<Folder>(L"/", walk->getDao(), "/", path("/")));
        chain.push_front(walk);
        walk = std::dynamic_pointer_cast<LazyItem>(walk->getDao().getParent(id));
    }
    Lock lock(m_mutex);
    const lazy_item myRoot = getLazyItem(std::string());
    if (!myRoot || chain.front()->getId() != myRoot->getId())
        return item();

    std::size_t position = 1;
    if (useTarget()) {
        std::vector<std::string> targetIds;
        if (const std::shared_ptr<const qx::options::SyncRule> rule = getSyncRule())
            for (const auto& target : rule->getTargetCollection()->getIncludedTargets())
                targetIds.push_back(getIdFromFullPath(pathOfUri(target->getUri())));
        // The targets are looked for directly below this DAO's root, so levels above the first
        // target are skipped: with the target "/A/B/", the chain "", "/", "/A/", "/A/B/",
        // "/A/B/F/" continues at index 3.
        if (!targetIds.empty()) {
            while (position < chain.size() &&
                   std::find(targetIds.begin(), targetIds.end(), chain[position]->getId()) == targetIds.end())
                ++position;
            if (position == chain.size())
                return item();
        }
    }

    item current = myRoot;
    for (std::size_t i = position; i < chain.size(); ++i) {
        item next;
        for (const item& child : getChildren(current->getId()))
            if (child->getId() == chain[i]->getId()) {
                next = child;
                break;
            }
        if (!next)
            return item();
        current = next;
    }
    return current;
}

} // namespace filedao
} // namespace qx
