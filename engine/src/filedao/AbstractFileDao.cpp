#include "filedao/AbstractFileDao.h"

#include "dao/AbstractBusinessObject.h"
#include "dbg/Log.h"
#include "drivers/DirectoryListingException.h"
#include "drivers/IDriver.h"
#include "filedao/BadFolder.h"
#include "filedao/File.h"
#include "filedao/Folder.h"
#include "filedao/IFileOperator.h"
#include "filedao/RefusedItem.h"
#include "options/SyncRule.h"
#include "options/TargetCollection.h"
#include "platform/ErrorCodes.h"
#include "tools/FileException.h"
#include "tools/InitWpath.h"
#include "tools/PathTools.h"
#include "tools/Strings.h"
#include "tools/TiXmlTools.h"
#include "tools/VolumeToSerialManager.h"

#include <boost/date_time/c_local_time_adjustor.hpp>
#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/filesystem/operations.hpp>
#include <boost/thread/exceptions.hpp>
#include <tinyxml.h>

#include <algorithm>
#include <deque>
#include <map>
#include <stdexcept>
#include <typeinfo>
#include <vector>

namespace qx {
namespace filedao {

namespace fs = boost::filesystem;
using qx::platform::ErrorCodes;
using qx::tools::FileException;
using qx::tools::TiXmlTools;

const char* const AbstractFileDao::kNoParent = "<NOPARENT>";

namespace {

const qx::tools::InitWpath initWpath;

const char* const kClashReason = "Another entry of the folder has the same name but for letter case";
const char* const kNameReason = "The name is not valid UTF-8 text";

// Markers of refused ids: lower-case, so no valid id (upper-cased a-z) holds one.
const char* const kClashMarker = "~clash~";
const char* const kNameMarker = "~notutf8~";

typedef AbstractFileDao::path path;

// The path without separators at its end ("/" stays "/").
path trimmed(const path& p)
{
    std::string text = p.string();
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return path(text);
}

std::string leafName(const path& p)
{
    return trimmed(p).filename().string();
}

// "." elements and each "name/.." pair removed, separators single, no
// separator at the end (except for "/" itself).
std::string normalise(const std::string& text)
{
    const bool absolute = !text.empty() && text[0] == '/';
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    while (start <= text.size()) {
        std::string::size_type end = text.find('/', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string part = text.substr(start, end - start);
        if (part.empty() || part == ".") {
        } else if (part == ".." && !parts.empty() && parts.back() != "..") {
            parts.pop_back();
        } else if (part == ".." && absolute && parts.empty()) {
        } else {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string out = absolute ? "/" : "";
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i)
            out += '/';
        out += parts[i];
    }
    return out;
}

// Only a to z: the bytes of other characters never change, whatever the locale.
std::string upperAZ(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

std::string idOfText(const std::string& text)
{
    std::string id = upperAZ(normalise(text));
    if (!id.empty() && id.back() != '/')
        id += '/';
    return id;
}

// The length of the valid UTF-8 character at i, or 0 (overlong forms,
// surrogates and values above U+10FFFF are not valid).
std::size_t utf8Length(const std::string& s, std::size_t i)
{
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80)
        return c == 0 ? 0 : 1;
    std::size_t n;
    unsigned long cp;
    if ((c & 0xE0) == 0xC0) {
        n = 2;
        cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        n = 3;
        cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        n = 4;
        cp = c & 0x07;
    } else {
        return 0;
    }
    if (i + n > s.size())
        return 0;
    for (std::size_t k = 1; k < n; ++k) {
        const unsigned char d = static_cast<unsigned char>(s[i + k]);
        if ((d & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (d & 0x3F);
    }
    static const unsigned long smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < smallest[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return n;
}

bool isUtf8(const std::string& s)
{
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t n = utf8Length(s, i);
        if (n == 0)
            return false;
        i += n;
    }
    return true;
}

// What the user is shown for a name that is not UTF-8: its valid characters,
// and "\xHH" for every other byte.
std::string escapeName(const std::string& s)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t n = utf8Length(s, i);
        if (n) {
            out.append(s, i, n);
            i += n;
        } else {
            const unsigned char c = static_cast<unsigned char>(s[i++]);
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 0xF];
        }
    }
    return out;
}

// The name a folder shows for its path: the last element, or "/" for "/".
std::wstring getDisplayName(const path& p)
{
    const path q(normalise(trimmed(p).string()));
    if (q.root_path() == q)
        return qx::tools::widen(q.string());
    return qx::tools::widen(q.filename().string());
}

const path& fullPathOf(const qx::dao::IBusinessObject& item)
{
    static const path none;
    if (const auto* file = dynamic_cast<const File*>(&item))
        return file->getFullPath();
    if (const auto* folder = dynamic_cast<const Folder*>(&item))
        return folder->getFullPath();
    return none;
}

FileException reasonOf(const BadFolder& bad)
{
    return FileException(bad.getReason(), qx::tools::widen(bad.getFullPath().string()), std::wstring(),
                         bad.getErrorCode());
}

void refuseRefused(const std::shared_ptr<qx::dao::IBusinessObject>& target)
{
    if (const auto* refused = dynamic_cast<const RefusedItem*>(target.get()))
        throw reasonOf(*refused);
}

int codeOf(const std::exception& e)
{
    if (const auto* listing = dynamic_cast<const qx::drivers::DirectoryListingException*>(&e))
        return listing->getErrorCode();
    if (const auto* serializable = dynamic_cast<const qx::tools::SerializableException*>(&e))
        return serializable->getErrorCode();
    return ErrorCodes::kIo;
}

std::string isoText(const boost::posix_time::ptime& time)
{
    return boost::posix_time::to_iso_string(time);
}

path pathOfUri(const std::wstring& uri)
{
    return path(qx::tools::narrowPath(uri));
}

const AbstractFileDao& sourceDaoOf(const std::shared_ptr<qx::dao::IBusinessObject>& source)
{
    const auto lazy = std::dynamic_pointer_cast<AbstractFileDao::LazyItem>(source);
    if (!lazy)
        throw std::bad_cast();
    return dynamic_cast<const AbstractFileDao&>(lazy->getDao());
}

} // namespace

// One listed entry of a folder on its way to becoming an item.
struct AbstractFileDao::Entry {
    enum Kind { kPlain, kClash, kBadName };
    path entry;
    std::string name;
    std::string id;
    path shown; // for refused entries
    Kind kind;
};

AbstractFileDao::AbstractFileDao(const path& rootPath, const qx::dao::DaoId& id,
                                 std::shared_ptr<const qx::options::SyncRule> rule, bool filterByTargets,
                                 std::shared_ptr<IFileOperator> fileOperator)
    : m_rootPath(rootPath)
    , m_rootId(id)
    , m_fileOperator(std::move(fileOperator))
    , m_syncRule(std::move(rule))
    , m_filterByTargets(filterByTargets)
    , m_interrupted(false)
    , m_stopped(false)
{
}

AbstractFileDao::~AbstractFileDao() = default;

// --- Accessors -------------------------------------------------------------

std::shared_ptr<const qx::options::SyncRule> AbstractFileDao::getSyncRule() const
{
    Lock lock(m_mutex);
    return m_syncRule;
}

const qx::dao::DaoId& AbstractFileDao::getRootId() const
{
    return m_rootId;
}

const AbstractFileDao::path& AbstractFileDao::getRootPath() const
{
    return m_rootPath;
}

std::shared_ptr<qx::dao::IOperator> AbstractFileDao::getOperator() const
{
    return getFileOperator();
}

std::shared_ptr<IFileOperator> AbstractFileDao::getFileOperator() const
{
    return std::atomic_load(&m_fileOperator);
}

void AbstractFileDao::setFileOperator(std::shared_ptr<IFileOperator> fileOperator)
{
    std::atomic_store(&m_fileOperator, std::move(fileOperator));
}

bool AbstractFileDao::useTarget() const
{
    return m_filterByTargets;
}

void AbstractFileDao::setNonTargetablePaths(const std::list<path>& paths)
{
    m_nonTargetablePaths = paths;
}

std::string AbstractFileDao::getFullId(const std::string& id) const
{
    Lock lock(m_mutex);
    const lazy_item found = getLazyItem(id);
    if (!found)
        throw std::invalid_argument("Unknown id: " + id);
    return found->getFullId();
}

AbstractFileDao::item AbstractFileDao::getItem(const std::string& id) const
{
    Lock lock(m_mutex);
    return m_repository.getNode(id);
}

AbstractFileDao::lazy_item AbstractFileDao::getLazyItem(const std::string& id) const
{
    Lock lock(m_mutex);
    return m_repository.getNode(id);
}

AbstractFileDao::item AbstractFileDao::getParent(const std::string& id) const
{
    Lock lock(m_mutex);
    return m_repository.getParentNode(id);
}

std::string AbstractFileDao::getParentId(const std::string& id) const
{
    Lock lock(m_mutex);
    return m_repository.getParentNodeId(id);
}

std::list<AbstractFileDao::item> AbstractFileDao::getChildren(const std::string& id) const
{
    Lock lock(m_mutex);
    const std::list<lazy_item> children = m_repository.getChildren(id);
    return std::list<item>(children.begin(), children.end());
}

AbstractFileDao::path AbstractFileDao::getRealUri(item target) const
{
    return getFileOperator()->getRealUri(path(target->getUri()));
}

void AbstractFileDao::interrupt()
{
    m_interrupted = true;
}

bool AbstractFileDao::isInterrupted() const
{
    return m_interrupted;
}

void AbstractFileDao::stop()
{
    m_stopped = true;
    if (const std::shared_ptr<IFileOperator> op = getFileOperator())
        if (const std::shared_ptr<qx::drivers::IDriver> driver = op->getDriver())
            driver->stop();
}

// --- Ids -------------------------------------------------------------------

std::string AbstractFileDao::getIdFromFullPath(const path& fullPath) const
{
    Lock lock(m_mutex);
    const std::string& bytes = fullPath.string();
    if (bytes.empty())
        return std::string();
    const std::wstring wide = qx::tools::widenPath(bytes);
    const std::wstring mapped = qx::tools::VolumeToSerialManager::getInstance()->replaceVolumeNameBySerial(wide);
    return idOfText(mapped == wide ? bytes : qx::tools::narrowPath(mapped));
}

std::string AbstractFileDao::getIdFromUri(const std::wstring& uri) const
{
    return getIdFromFullPath(pathOfUri(uri));
}

// The id up to its second-to-last "/", which it keeps.
std::string AbstractFileDao::computeParentId(const std::string& id) const
{
    if (id.size() < 2 || id.back() != '/')
        return std::string();
    const std::string::size_type at = id.rfind('/', id.size() - 2);
    if (at == std::string::npos)
        return std::string();
    return id.substr(0, at + 1);
}

// --- Builders --------------------------------------------------------------

std::shared_ptr<File> AbstractFileDao::makeBoFromFile(const path& fullPath, const std::string& id, item parent) const
{
    Lock lock(m_mutex);
    if (const auto cached = std::dynamic_pointer_cast<File>(m_repository.getNode(id)))
        return cached;
    if (!parent)
        throw std::logic_error("AbstractFileDao::makeBoFromFile needs a cached parent");
    auto made = std::make_shared<File>(qx::tools::widen(fullPath.filename().string()),
                                       const_cast<AbstractFileDao&>(*this), id, fullPath);
    m_repository.addNode(id, made, parent->getId());
    return made;
}

AbstractFileDao::item AbstractFileDao::makeBoFromFile(const path& fullPath, item parent) const
{
    return makeBoFromFile(fullPath, getIdFromFullPath(fullPath), parent);
}

std::shared_ptr<Folder> AbstractFileDao::makeBoFromFolder(const path& fullPath, const std::string& id,
                                                          const std::wstring& name, item parent) const
{
    Lock lock(m_mutex);
    if (const auto cached = std::dynamic_pointer_cast<Folder>(m_repository.getNode(id)))
        return cached;
    if (!parent)
        throw std::logic_error("AbstractFileDao::makeBoFromFolder needs a cached parent");
    auto made = std::make_shared<Folder>(name, const_cast<AbstractFileDao&>(*this), id, fullPath);
    m_repository.addNode(id, made, parent->getId());
    return made;
}

std::shared_ptr<Folder> AbstractFileDao::makeBoFromFolder(const path& fullPath, const std::wstring& name,
                                                          item parent) const
{
    return makeBoFromFolder(fullPath, getIdFromFullPath(fullPath), name, parent);
}

AbstractFileDao::item AbstractFileDao::makeBoFromFolder(const path& fullPath, item parent) const
{
    return makeBoFromFolder(fullPath, getDisplayName(fullPath), parent);
}

std::shared_ptr<Folder> AbstractFileDao::makeBoFromBadFolder(const path& fullPath, lazy_item parent) const
{
    Lock lock(m_mutex);
    const std::string id = getIdFromFullPath(fullPath);
    if (const auto cached = std::dynamic_pointer_cast<Folder>(m_repository.getNode(id)))
        return cached;
    if (!parent)
        throw std::logic_error("AbstractFileDao::makeBoFromBadFolder needs a cached parent");
    auto made = std::make_shared<BadFolder>(qx::tools::widen(leafName(fullPath)), const_cast<AbstractFileDao&>(*this),
                                            id, fullPath);
    m_repository.addNode(id, made, parent->getId());
    return made;
}

AbstractFileDao::lazy_item AbstractFileDao::makeBoFromMountPoint(const std::string& id, const std::wstring& name,
                                                                 const path& fullPath, lazy_item parent) const
{
    Lock lock(m_mutex);
    if (const lazy_item cached = getLazyItem(id))
        return cached;
    if (!parent)
        throw std::logic_error("AbstractFileDao::makeBoFromMountPoint needs a cached parent");
    const std::string targetId = getIdFromFullPath(fullPath);
    lazy_item target = getLazyItem(targetId);
    if (!target) {
        createFolderHierarchy(targetId, fullPath);
        target = getLazyItem(targetId);
    }
    auto made = std::make_shared<MountPointItem>(name, const_cast<AbstractFileDao&>(*this), id, fullPath, target);
    m_repository.addNode(id, made, parent->getId());
    return made;
}

AbstractFileDao::lazy_item AbstractFileDao::makeRefusedItem(const path& shownPath, const std::string& id,
                                                            const std::string& reason, int errorCode,
                                                            const std::shared_ptr<Folder>& parent) const
{
    Lock lock(m_mutex);
    if (const auto cached = std::dynamic_pointer_cast<RefusedItem>(m_repository.getNode(id)))
        return cached;
    auto made = std::make_shared<RefusedItem>(qx::tools::widen(shownPath.filename().string()),
                                              const_cast<AbstractFileDao&>(*this), id, shownPath, reason, errorCode);
    m_repository.addNode(id, made, parent->getId());
    return made;
}

std::list<std::string> AbstractFileDao::createFolderHierarchy(const std::string& id, const path& fullPath) const
{
    Lock lock(m_mutex);
    if (id.empty() || getLazyItem(id))
        return std::list<std::string>();
    const path folderPath = trimmed(fullPath);
    const path parentPath = folderPath.parent_path();
    std::string parentId;
    std::wstring name;
    if (parentPath.has_parent_path() && parentPath.string() != m_rootPath.string()) {
        parentId = getIdFromFullPath(parentPath);
    } else {
        const std::wstring wide = qx::tools::widen(fullPath.string());
        for (const qx::tools::LogicalDrive& drive : getFileOperator()->getLogicalDrives())
            if (drive.path == wide) {
                name = drive.name;
                break;
            }
    }
    if (name.empty())
        name = getDisplayName(fullPath);
    std::list<std::string> made = createFolderHierarchy(parentId, parentPath);
    const lazy_item parent = getLazyItem(parentId);
    if (!parent)
        throw std::logic_error("AbstractFileDao::createFolderHierarchy: no cached item for " + parentId);
    made.push_back(makeBoFromFolder(fullPath, name, parent)->getId());
    return made;
}

// --- Lazy attributes -------------------------------------------------------

void AbstractFileDao::updateBoFromItem(qx::dao::IBusinessObject& target) const
{
    Lock lock(m_mutex);
    if (const auto* bad = dynamic_cast<const BadFolder*>(&target))
        throw reasonOf(*bad);
    if (auto* folder = dynamic_cast<Folder*>(&target))
        updateBoFromItem(*folder);
    else if (auto* file = dynamic_cast<File*>(&target))
        updateBoFromItem(*file);
}

void AbstractFileDao::updateBoFromItem(Folder& folder) const
{
    Lock lock(m_mutex);
    folder.setHasContainers(true);
}

void AbstractFileDao::updateBoFromItem(File& file) const
{
    Lock lock(m_mutex);
    const qx::drivers::FileAttributes attributes = getFileOperator()->getFileAttributes(file.getFullPath());
    try {
        file.setSize(attributes.size);
    } catch (const std::exception&) {
        file.setSize(0);
    }
    try {
        using boost::posix_time::from_time_t;
        const boost::posix_time::ptime utc = from_time_t(attributes.lastWriteTime);
        const boost::posix_time::ptime local =
            boost::date_time::c_local_adjustor<boost::posix_time::ptime>::utc_to_local(utc);
        file.setLastModificationDate(isoText(utc), isoText(local));
        file.setLastAccessTime(isoText(from_time_t(attributes.lastAccessTime)));
        file.setCreationTime(isoText(from_time_t(attributes.creationTime)));
    } catch (const std::exception&) {
        const std::string none = isoText(boost::posix_time::ptime(boost::posix_time::not_a_date_time));
        file.setLastModificationDate(none, none);
        file.setCreationTime(none);
        file.setLastAccessTime(none);
    }
    file.setMd5(attributes.md5);
}

void AbstractFileDao::updateFullHierarchyBoFromItem(item target)
{
    for (const item& child : getChildren(target->getId()))
        updateFullHierarchyBoFromItem(child);
}

// --- Targets ---------------------------------------------------------------

bool AbstractFileDao::isTargetableFolder(const path& fullPath) const
{
    const std::shared_ptr<IFileOperator> op = getFileOperator();
    if (!op->isPathTargetable(fullPath))
        return false;
    for (const path& excluded : m_nonTargetablePaths)
        if (op->isPathEquivalent(fullPath, excluded))
            return false;
    return true;
}

bool AbstractFileDao::isTargetableFile(const path& fullPath) const
{
    return isTargetableFolder(fullPath);
}

// --- Reading ---------------------------------------------------------------

std::list<std::string> AbstractFileDao::readChildren(const std::string& id) const
{
    Lock lock(m_mutex);
    const lazy_item node = m_repository.getNode(id);
    if (!node)
        return std::list<std::string>();
    if (const auto root = std::dynamic_pointer_cast<RootItem>(node))
        return readChildren(root);
    if (const auto mountPoint = std::dynamic_pointer_cast<MountPointItem>(node))
        return readChildren(mountPoint);
    if (std::dynamic_pointer_cast<RefusedItem>(node))
        return std::list<std::string>();
    if (const auto folder = std::dynamic_pointer_cast<Folder>(node))
        return readChildren(folder);
    if (const auto file = std::dynamic_pointer_cast<File>(node))
        return readChildren(file);
    return std::list<std::string>();
}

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
                     [](const std::pair<std::string, std::wstring>& a, const std::pair<std::string, std::wstring>& b) {
                         return a.first < b.first;
                     });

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
            name = getDisplayName(daoPath);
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
            if (!getItem(parentId))
                made.splice(made.end(), createFolderHierarchy(parentId, daoPath.parent_path()));
            result.push_back(makeBoFromFile(daoPath, id, m_repository.getNode(parentId))->getId());
        } else if (!getItem(id)) {
            made.splice(made.end(), createFolderHierarchy(id, daoPath));
        }
    }
    for (const std::string& id : made)
        if (m_repository.getParentNodeId(id) == root->getId() && std::find(result.begin(), result.end(), id) == result.end())
            result.push_back(id);
    return result;
}

std::list<std::string> AbstractFileDao::readChildren(std::shared_ptr<MountPointItem> mountPoint) const
{
    return readChildren(mountPoint->getTargetId());
}

std::list<std::string> AbstractFileDao::readChildren(std::shared_ptr<File>) const
{
    return std::list<std::string>();
}

std::list<std::string> AbstractFileDao::readChildren(std::shared_ptr<Folder> folder) const
{
    QX_LOG_FUNCTION(log);
    const path folderPath = folder->getFullPath();
    m_interrupted = false;
    std::list<path> entries;
    try {
        entries = getFileOperator()->listDirectory(folderPath);
    } catch (const boost::thread_interrupted&) {
        m_repository.keepChildrenUnread(folder->getId());
        return std::list<std::string>();
    } catch (const std::exception& e) {
        bool gone = false;
        try {
            gone = !getFileOperator()->find(folderPath);
        } catch (const std::exception&) {
        }
        log << "listing failed: " << e.what() << (gone ? " (gone)" : "");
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
        log << "reading entries failed: " << e.what();
        complete = false;
    }
    if (!complete)
        m_repository.keepChildrenUnread(folder->getId());
    return result;
}

std::list<std::string> AbstractFileDao::readEntries(const std::shared_ptr<Folder>& folder, std::list<path> listed,
                                                    bool& complete) const
{
    std::shared_ptr<const qx::options::TargetCollection> collection;
    if (useTarget()) {
        const std::shared_ptr<const qx::options::SyncRule> rule = getSyncRule();
        if (!rule)
            return std::list<std::string>();
        collection = rule->getTargetCollection();
    }

    std::vector<Entry> entries;
    entries.reserve(listed.size());
    for (path& p : listed) {
        Entry e;
        e.name = p.filename().string();
        e.kind = Entry::kPlain;
        if (isUtf8(e.name)) {
            try {
                e.id = getIdFromFullPath(p);
            } catch (const FileException&) {
                e.kind = Entry::kBadName;
            }
        } else {
            e.kind = Entry::kBadName;
        }
        if (e.kind == Entry::kBadName) {
            const std::string shownName = escapeName(e.name);
            e.shown = folder->getFullPath() / shownName;
            e.id = folder->getId() + upperAZ(shownName) + kNameMarker + shownName + "/";
        }
        if (collection) {
            const std::string uri = e.kind == Entry::kBadName ? e.shown.string() : p.string();
            if (!collection->isUriIncluded(qx::tools::widen(uri)))
                continue;
        }
        e.entry = std::move(p);
        entries.push_back(std::move(e));
    }

    // Names that differ only in letter case share an id: keep one, the same
    // on every run (the one cached, else the smallest name), refuse the others.
    std::map<std::string, std::vector<std::size_t>> byId;
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].kind == Entry::kPlain)
            byId[entries[i].id].push_back(i);
    for (const auto& group : byId) {
        if (group.second.size() < 2)
            continue;
        std::size_t keeper = group.second.front();
        bool fromCache = false;
        if (const lazy_item cached = getLazyItem(group.first)) {
            const std::string cachedName = leafName(fullPathOf(*cached));
            for (std::size_t i : group.second)
                if (entries[i].name == cachedName) {
                    keeper = i;
                    fromCache = true;
                    break;
                }
        }
        if (!fromCache)
            for (std::size_t i : group.second)
                if (entries[i].name < entries[keeper].name)
                    keeper = i;
        for (std::size_t i : group.second)
            if (i != keeper) {
                Entry& e = entries[i];
                e.kind = Entry::kClash;
                e.shown = e.entry;
                e.id = group.first.substr(0, group.first.size() - 1) + kClashMarker + e.name + "/";
            }
    }

    std::list<std::string> result;
    for (const Entry& e : entries) {
        if (isInterrupted()) {
            complete = false;
            break;
        }
        lazy_item child;
        if (e.kind == Entry::kBadName) {
            child = makeRefusedItem(e.shown, e.id, kNameReason, ErrorCodes::kIo, folder);
        } else if (e.kind == Entry::kClash) {
            child = makeRefusedItem(e.shown, e.id, kClashReason, ErrorCodes::kExists, folder);
        } else {
            try {
                child = readChild(folder, e.entry);
            } catch (const std::exception&) {
                child = makeBoFromBadFolder(e.entry, folder);
            }
        }
        if (child)
            result.push_back(child->getId());
    }
    return result;
}

AbstractFileDao::lazy_item AbstractFileDao::readChild(std::shared_ptr<Folder> parent, const path& entry) const
{
    const std::string id = getIdFromFullPath(entry);
    if (const lazy_item cached = getLazyItem(id)) {
        // The same id under another name (a change of letter case): the
        // cached item names a file that is not there any more.
        const path& cachedPath = fullPathOf(*cached);
        if (cachedPath.empty() || leafName(cachedPath) == entry.filename().string())
            return cached;
        Lock lock(m_mutex);
        m_repository.removeNode(id);
    }
    const std::shared_ptr<IFileOperator> op = getFileOperator();
    if (op->isDirectory(entry)) {
        if (!isTargetableFolder(entry))
            return lazy_item();
        return std::dynamic_pointer_cast<LazyItem>(makeBoFromFolder(entry, item(parent)));
    }
    if (!isTargetableFile(entry))
        return lazy_item();
    return std::dynamic_pointer_cast<LazyItem>(makeBoFromFile(entry, item(parent)));
}

void AbstractFileDao::markUnreadable(const std::shared_ptr<Folder>& folder, int errorCode) const
{
    Lock lock(m_mutex);
    if (std::dynamic_pointer_cast<RefusedItem>(folder))
        return;
    const auto bad = std::dynamic_pointer_cast<BadFolder>(folder);
    if (bad && bad->getErrorCode() == errorCode && bad->getReason() == BadFolder::kDefaultReason)
        return;
    const std::string& id = folder->getId();
    m_repository.addNode(id,
                         std::make_shared<BadFolder>(folder->getName(), const_cast<AbstractFileDao&>(*this), id,
                                                     folder->getFullPath(), BadFolder::kDefaultReason, errorCode),
                         m_repository.getParentNodeId(id));
}

void AbstractFileDao::markReadable(const std::shared_ptr<Folder>& folder) const
{
    if (!std::dynamic_pointer_cast<BadFolder>(folder) || std::dynamic_pointer_cast<RefusedItem>(folder))
        return;
    Lock lock(m_mutex);
    const std::string& id = folder->getId();
    m_repository.addNode(
        id, std::make_shared<Folder>(folder->getName(), const_cast<AbstractFileDao&>(*this), id, folder->getFullPath()),
        m_repository.getParentNodeId(id));
}

qx::dao::DaoIterator AbstractFileDao::begin() const
{
    Lock lock(m_mutex);
    if (const lazy_item root = getLazyItem(std::string()))
        getChildren(root->getId());
    const std::shared_ptr<const qx::options::SyncRule> rule = getSyncRule();
    std::list<lazy_item> roots;
    if (rule) {
        std::vector<std::string> ids;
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

AbstractFileDao::item AbstractFileDao::retrieveItem(item other)
{
    Lock lock(m_mutex);
    lazy_item walk = std::dynamic_pointer_cast<LazyItem>(other);
    if (!walk)
        return item();
    // From the other DAO's root down to the item.
    std::deque<lazy_item> chain;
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
    const lazy_item myRoot = getLazyItem(std::string());
    if (!myRoot || chain.front()->getId() != myRoot->getId())
        return item();

    std::size_t position = 1;
    if (useTarget()) {
        std::vector<std::string> targetIds;
        if (const std::shared_ptr<const qx::options::SyncRule> rule = getSyncRule())
            for (const auto& target : rule->getTargetCollection()->getIncludedTargets())
                targetIds.push_back(getIdFromFullPath(pathOfUri(target->getUri())));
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

// --- Writing ---------------------------------------------------------------

void AbstractFileDao::refuseBelowBadFolder(const item& parent) const
{
    Lock lock(m_mutex);
    if (!parent)
        return;
    for (lazy_item walk = getLazyItem(parent->getId()); walk; walk = m_repository.getParentNode(walk->getId()))
        if (const auto* bad = dynamic_cast<const BadFolder*>(walk.get()))
            throw reasonOf(*bad);
}

AbstractFileDao::path AbstractFileDao::computeTargetPathForCreateItem(item source) const
{
    Lock lock(m_mutex);
    if (!source)
        return path();
    const AbstractFileDao& sourceDao = sourceDaoOf(source);
    const std::string parentId = sourceDao.getParentId(source->getId());
    path parentPath;
    bool underRoot = false;
    for (int attempt = 0;; ++attempt) {
        const item parent = getItem(parentId);
        if (const auto folder = std::dynamic_pointer_cast<Folder>(parent)) {
            parentPath = folder->getFullPath();
            break;
        }
        if (std::dynamic_pointer_cast<RootItem>(parent) && parent == item(getLazyItem(std::string()))) {
            underRoot = true;
            break;
        }
        if (parent || attempt > 0)
            throw std::logic_error("AbstractFileDao::computeTargetPathForCreateItem: the item cached under " +
                                   parentId + " is not a folder");
        const item externParent = sourceDao.getItem(parentId);
        if (!externParent)
            throw std::logic_error("AbstractFileDao::computeTargetPathForCreateItem: the source DAO does not cache " +
                                   parentId);
        createFolderHierarchy(parentId, makeDaoPath(sourceDao.unMakeDaoPath(path(externParent->getUri()))));
        if (!getItem(parentId))
            return path();
    }
    if (const auto file = std::dynamic_pointer_cast<File>(source)) {
        const std::string name = sourceDao.unMakeDaoPath(file->getFullPath()).filename().string();
        return underRoot ? getRootPath() / name : parentPath / name;
    }
    if (const auto folder = std::dynamic_pointer_cast<Folder>(source)) {
        const path logical = sourceDao.unMakeDaoPath(trimmed(folder->getFullPath()));
        return underRoot ? makeDaoPath(logical) : parentPath / leafName(logical);
    }
    return path();
}

AbstractFileDao::item AbstractFileDao::createItem(item source, std::shared_ptr<qx::dao::Conveyor> conveyor)
{
    Lock lock(m_mutex);
    if (const auto* bad = dynamic_cast<const BadFolder*>(source.get()))
        throw reasonOf(*bad);
    if (const auto folder = std::dynamic_pointer_cast<Folder>(source))
        return createItem(folder);
    if (const auto file = std::dynamic_pointer_cast<File>(source))
        return createItem(file, conveyor);
    return item();
}

std::shared_ptr<Folder> AbstractFileDao::createItem(std::shared_ptr<Folder> source)
{
    Lock lock(m_mutex);
    const path sourcePath = source->getFullPath();
    const path targetPath = computeTargetPathForCreateItem(source);
    if (targetPath.empty())
        return std::shared_ptr<Folder>();
    if (trimmed(targetPath) == trimmed(sourcePath))
        throw std::logic_error("AbstractFileDao::createItem: the copy of a folder would be the folder itself");
    const std::string parentId = sourceDaoOf(source).computeParentId(source->getId());
    lazy_item parent = getLazyItem(parentId);
    if (!parent) {
        createFolderHierarchy(parentId, trimmed(targetPath).parent_path());
        parent = getLazyItem(parentId);
        if (!parent)
            throw std::runtime_error("parent doesnt exists: " + parentId);
    }
    return createFolder(sourcePath, targetPath, parent);
}

std::shared_ptr<File> AbstractFileDao::createItem(std::shared_ptr<File> source,
                                                  std::shared_ptr<qx::dao::Conveyor> conveyor)
{
    Lock lock(m_mutex);
    const path sourcePath = source->getFullPath();
    const path targetPath = computeTargetPathForCreateItem(source);
    if (targetPath.empty())
        return std::shared_ptr<File>();
    const std::string parentId = sourceDaoOf(source).computeParentId(source->getId());
    lazy_item parent = getLazyItem(parentId);
    if (!parent) {
        createFolderHierarchy(parentId, targetPath.parent_path());
        parent = getLazyItem(parentId);
        if (!parent)
            throw std::logic_error("AbstractFileDao::createItem: no parent folder for " + source->getId());
    }
    return createFile(sourcePath, targetPath, parent, conveyor);
}

std::shared_ptr<File> AbstractFileDao::createFile(const path& source, const path& target, item parent,
                                                  std::shared_ptr<qx::dao::Conveyor> conveyor)
{
    QX_LOG_FUNCTION(log);
    refuseBelowBadFolder(parent);
    const std::shared_ptr<IFileOperator> op = getFileOperator();
    // Never over a file that exists: it may be the only copy of its content.
    if (op->find(target))
        throw FileException("Failed to create file: it already exists", qx::tools::widen(target.string()),
                            std::wstring(), ErrorCodes::kExists);
    const auto made = std::dynamic_pointer_cast<File>(makeBoFromFile(target, parent));
    if (!made)
        throw std::logic_error("AbstractFileDao::createFile: a folder is cached at " + target.string());
    try {
        op->createFile(conveyor, source, target);
    } catch (...) {
        bool existed = false;
        try {
            throw;
        } catch (const FileException& e) {
            existed = e.getErrorCode() == ErrorCodes::kExists;
        } catch (...) {
        }
        try {
            removeBo(made);
        } catch (...) {
        }
        if (!existed) {
            try {
                op->removeFile(target);
            } catch (...) {
            }
        }
        throw;
    }
    return made;
}

std::shared_ptr<Folder> AbstractFileDao::createFolder(const path& source, const path& target, item parent)
{
    refuseBelowBadFolder(parent);
    const auto made = std::dynamic_pointer_cast<Folder>(makeBoFromFolder(target, parent));
    if (!made)
        throw std::logic_error("AbstractFileDao::createFolder: a file is cached at " + target.string());
    try {
        getFileOperator()->createFolder(source, target);
    } catch (...) {
        try {
            removeBo(made);
        } catch (...) {
        }
        throw;
    }
    return made;
}

void AbstractFileDao::updateItem(item from, item to, std::shared_ptr<qx::dao::Conveyor> conveyor) const
{
    Lock lock(m_mutex);
    if (const auto fromFile = std::dynamic_pointer_cast<File>(from)) {
        const auto toFile = std::dynamic_pointer_cast<File>(to);
        if (!toFile)
            throw std::invalid_argument("Same name but not same type <=> from is a file & to is a folder.");
        getFileOperator()->updateFile(fromFile, toFile, conveyor, fromFile->getFullPath(), toFile->getFullPath());
        toFile->forceDirty();
        updateBoFromItem(*toFile);
        toFile->cleanDirty();
        return;
    }
    if (std::dynamic_pointer_cast<Folder>(from)) {
        if (!std::dynamic_pointer_cast<Folder>(to))
            throw std::invalid_argument("Same name but not same type <=> from is a folder & to is a file.");
    }
}

AbstractFileDao::item AbstractFileDao::copyItem(item source, item destParentBo,
                                                std::shared_ptr<qx::dao::Conveyor> conveyor)
{
    const auto destination = std::dynamic_pointer_cast<Folder>(destParentBo);
    if (!destination)
        throw std::invalid_argument("AbstractFileDao::copyItem 'destParentBo' is not a folder");
    refuseRefused(source);
    const path target = destination->getFullPath() / leafName(fullPathOf(*source));
    if (const auto file = std::dynamic_pointer_cast<File>(source))
        return createFile(file->getFullPath(), target, destination, conveyor);
    if (const auto folder = std::dynamic_pointer_cast<Folder>(source)) {
        // Copying a folder into itself would never end.
        const auto lazySource = std::dynamic_pointer_cast<LazyItem>(source);
        if (lazySource && &lazySource->getDao() == this &&
            destination->getId().compare(0, folder->getId().size(), folder->getId()) == 0)
            throw std::invalid_argument("AbstractFileDao::copyItem a folder cannot be copied into itself");
        const std::shared_ptr<Folder> copy = createFolder(folder->getFullPath(), target, destination);
        const std::list<item> children = lazySource ? lazySource->getDao().getChildren(folder->getId())
                                                    : std::list<item>();
        for (const item& child : children)
            copyItem(child, copy, conveyor);
        return copy;
    }
    return item();
}

AbstractFileDao::item AbstractFileDao::moveItem(item newParentFolder, item target)
{
    const auto parent = std::dynamic_pointer_cast<Folder>(newParentFolder);
    if (!parent)
        throw std::invalid_argument("AbstractFileDao::moveItem 'newParentFolder' is not a folder");
    const path targetPath = parent->getFullPath() / leafName(fullPathOf(*target));
    if (const auto file = std::dynamic_pointer_cast<File>(target))
        return moveItem(parent, file, targetPath);
    if (const auto folder = std::dynamic_pointer_cast<Folder>(target))
        return moveItem(parent, folder, targetPath);
    return item();
}

AbstractFileDao::item AbstractFileDao::moveItem(item newParent, item target, item externItem)
{
    const auto parent = std::dynamic_pointer_cast<Folder>(newParent);
    if (!parent)
        return item();
    const auto file = std::dynamic_pointer_cast<File>(target);
    const auto externFile = std::dynamic_pointer_cast<File>(externItem);
    if (file && externFile)
        return moveItem(parent, file, externFile);
    const auto folder = std::dynamic_pointer_cast<Folder>(target);
    const auto externFolder = std::dynamic_pointer_cast<Folder>(externItem);
    if (folder && externFolder)
        return moveItem(parent, folder, externFolder);
    return item();
}

std::shared_ptr<File> AbstractFileDao::moveItem(std::shared_ptr<Folder> newParent, std::shared_ptr<File> target,
                                                std::shared_ptr<File> externItem)
{
    Lock lock(m_mutex);
    const path externSourcePath = externItem->getFullPath();
    const path targetPath = computeTargetPathForCreateItem(externItem);
    if (targetPath.empty() || targetPath == externSourcePath)
        throw std::logic_error("AbstractFileDao::moveItem: no place in this DAO for " + externItem->getId());
    return moveItem(newParent, target, targetPath);
}

std::shared_ptr<Folder> AbstractFileDao::moveItem(std::shared_ptr<Folder> newParent, std::shared_ptr<Folder> target,
                                                  std::shared_ptr<Folder> externItem)
{
    Lock lock(m_mutex);
    const path externSourcePath = externItem->getFullPath();
    const path targetPath = computeTargetPathForCreateItem(externItem);
    if (targetPath.empty() || trimmed(targetPath) == trimmed(externSourcePath))
        throw std::logic_error("AbstractFileDao::moveItem: no place in this DAO for " + externItem->getId());
    return moveItem(newParent, target, targetPath);
}

std::shared_ptr<File> AbstractFileDao::moveItem(std::shared_ptr<Folder> newParent, std::shared_ptr<File> target,
                                                const path& targetPath)
{
    refuseBelowBadFolder(newParent);
    if (!getFileOperator()->moveFile(target->getFullPath(), targetPath))
        return std::shared_ptr<File>();
    Lock lock(m_mutex);
    removeBo(target);
    const auto moved = std::dynamic_pointer_cast<File>(makeBoFromFile(targetPath, newParent));
    if (moved)
        updateFullHierarchyBoFromItem(moved);
    return moved;
}

std::shared_ptr<Folder> AbstractFileDao::moveItem(std::shared_ptr<Folder> newParent, std::shared_ptr<Folder> target,
                                                  const path& targetPath)
{
    refuseRefused(target);
    refuseBelowBadFolder(newParent);
    if (!getFileOperator()->moveFolder(target->getFullPath(), targetPath))
        return std::shared_ptr<Folder>();
    Lock lock(m_mutex);
    removeBo(target);
    const auto moved = std::dynamic_pointer_cast<Folder>(makeBoFromFolder(targetPath, newParent));
    if (moved)
        updateFullHierarchyBoFromItem(moved);
    return moved;
}

void AbstractFileDao::moveBoFromItem(item target, const std::wstring& newPlace)
{
    Lock lock(m_mutex);
    const path newPath = pathOfUri(newPlace);
    item moved = getItem(getIdFromFullPath(newPath));
    if (!moved) {
        const lazy_item parent = getLazyItem(getIdFromFullPath(trimmed(newPath).parent_path()));
        if (!parent)
            throw std::logic_error("AbstractFileDao::moveBoFromItem: the new parent folder is not cached");
        if (std::dynamic_pointer_cast<File>(target))
            moved = makeBoFromFile(newPath, parent);
        else if (std::dynamic_pointer_cast<Folder>(target))
            moved = makeBoFromFolder(newPath, parent);
        else
            throw std::logic_error("AbstractFileDao::moveBoFromItem: neither a file nor a folder");
        removeBo(target);
    }
    updateFullHierarchyBoFromItem(moved);
}

AbstractFileDao::item AbstractFileDao::renameItem(item target, const std::wstring& newName)
{
    const auto parent = std::dynamic_pointer_cast<Folder>(getParent(target->getId()));
    if (!parent)
        throw std::invalid_argument("AbstractFileDao::renameItem 'parentFolder' is not a folder or doesn't exist");
    // A name, not a path: it must not lead out of the folder.
    if (newName.empty() || newName == L"." || newName == L".." || newName.find(L'/') != std::wstring::npos)
        throw std::invalid_argument("AbstractFileDao::renameItem the new name is not a file name");
    const path targetPath = trimmed(fullPathOf(*target)).parent_path() / qx::tools::narrowPath(newName);
    if (const auto file = std::dynamic_pointer_cast<File>(target))
        return moveItem(parent, file, targetPath);
    if (const auto folder = std::dynamic_pointer_cast<Folder>(target))
        return moveItem(parent, folder, targetPath);
    return item();
}

void AbstractFileDao::deleteItem(item target)
{
    Lock lock(m_mutex);
    if (const auto* bad = dynamic_cast<const BadFolder*>(target.get()))
        throw reasonOf(*bad);
    if (const auto folder = std::dynamic_pointer_cast<Folder>(target))
        deleteItem(folder);
    else if (const auto file = std::dynamic_pointer_cast<File>(target))
        deleteItem(file);
}

void AbstractFileDao::deleteItem(std::shared_ptr<Folder> folder)
{
    Lock lock(m_mutex);
    refuseRefused(folder);
    if (getFileOperator()->removeFolder(folder->getFullPath()))
        removeBo(folder);
}

void AbstractFileDao::deleteItem(std::shared_ptr<File> file)
{
    Lock lock(m_mutex);
    if (getFileOperator()->removeFile(file->getFullPath()))
        removeBo(file);
}

void AbstractFileDao::removeBo(item target)
{
    Lock lock(m_mutex);
    for (const item& child : getChildren(target->getId()))
        removeBo(child);
    m_repository.removeNode(target->getId());
}

// --- Description -----------------------------------------------------------

void AbstractFileDao::save(const std::string& id, TiXmlElement& element) const
{
    Lock lock(m_mutex);
    const lazy_item found = m_repository.getNode(id);
    if (!found || id.empty())
        return;
    if (const auto mountPoint = std::dynamic_pointer_cast<MountPointItem>(found))
        save(mountPoint, element);
    else if (const auto folder = std::dynamic_pointer_cast<Folder>(found))
        save(folder, element);
    else if (const auto file = std::dynamic_pointer_cast<File>(found))
        save(file, element);
}

void AbstractFileDao::saveBasics(std::shared_ptr<qx::dao::AbstractBusinessObject> target, TiXmlElement& element) const
{
    Lock lock(m_mutex);
    TiXmlTools::AddElementSimpleElementValue(&element, "id", getFullId(target->getId()));
    TiXmlTools::AddElementSimpleElementValue(&element, "name", target->getName());
    if (const item parent = getParent(target->getId()))
        TiXmlTools::AddElementSimpleElementValue(&element, "parent", getFullId(parent->getId()));
}

void AbstractFileDao::save(std::shared_ptr<Folder> folder, TiXmlElement& element) const
{
    Lock lock(m_mutex);
    saveBasics(folder, element);
    TiXmlTools::AddElementSimpleElementValue(&element, "leaf", std::string("false"));
    const std::string uri = folder->getUri();
    TiXmlTools::AddElementSimpleElementValue(&element, "uri", uri);
    bool included = false;
    bool includedBelow = false;
    bool excludedBelow = false;
    const std::wstring relative =
        qx::tools::PathTools::subPath(qx::tools::widen(uri), qx::tools::widen(getRootPath().string()), 0);
    if (!relative.empty() && m_syncRule) {
        const std::shared_ptr<const qx::options::TargetCollection> collection = m_syncRule->getTargetCollection();
        included = collection->isUriIncluded(relative);
        includedBelow = collection->hasChildrenUriIncluded(relative);
        excludedBelow = collection->hasChildrenUriExcluded(relative);
    }
    TiXmlTools::AddElementSimpleElementValue(&element, "isIncluded", included);
    TiXmlTools::AddElementSimpleElementValue(&element, "hasChildrenUriIncluded", includedBelow);
    TiXmlTools::AddElementSimpleElementValue(&element, "hasChildrenUriExcluded", excludedBelow);
    TiXmlTools::AddElementSimpleElementValue(&element, "hasChildren",
                                             std::string(folder->hasContainers() ? "true" : "false"));
}

void AbstractFileDao::save(std::shared_ptr<File> file, TiXmlElement& element) const
{
    Lock lock(m_mutex);
    saveBasics(file, element);
    TiXmlTools::AddElementSimpleElementValue(&element, "leaf", std::string("true"));
    TiXmlTools::AddElementSimpleElementValue(&element, "uri", file->getUri());
    TiXmlTools::AddElementSimpleElementValue(&element, "size", file->getSize());
    TiXmlTools::AddElementSimpleElementValue(&element, "lastModification", file->getLastModificationTime());
    TiXmlTools::AddElementSimpleElementValue(&element, "lastModificationUTC", file->getLastModificationTime_UTC());
}

void AbstractFileDao::save(std::shared_ptr<MountPointItem> mountPoint, TiXmlElement& element) const
{
    Lock lock(m_mutex);
    saveBasics(mountPoint, element);
    TiXmlElement scratch("");
    save(mountPoint->getTargetId(), scratch);
    for (const char* name : {"hasChildren", "leaf"})
        if (const TiXmlElement* copied = scratch.FirstChildElement(name))
            TiXmlTools::AddElementSimpleElementValue(&element, name,
                                                     std::string(copied->GetText() ? copied->GetText() : "false"));
    TiXmlTools::AddElementSimpleElementValue(&element, "uri", mountPoint->getUri());
}

} // namespace filedao
} // namespace qx
