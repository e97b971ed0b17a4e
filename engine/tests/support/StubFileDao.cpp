/*
 * Seeding calls fill plain maps with listings, attributes and switches for special behaviour.
 * readChildren turns a folder's listing into File and Folder items and registers them in the
 * repository, and updateBoFromItem later fills such an item from the maps. The lookups (getItem,
 * getParent, getChildren) ask the repository and not the maps, so a change to the maps reaches
 * them through a new reading of the folder. Requests outside this reading path mostly end in a
 * std::logic_error.
 */
#include "support/StubFileDao.h"

#include "dao/Root.h"
#include "filedao/File.h"
#include "filedao/Folder.h"

#include <algorithm>
#include <memory>

namespace qx {
namespace test {

namespace {

// Being noreturn lets the one-line methods below end without a return value. The word given
// completes the message: "save" gives "StubFileDao does not save". A std::logic_error is not a
// std::runtime_error, so a test that expects a failed reading does not mistake an unsupported call
// for it.
[[noreturn]] void unused(const char* what)
{
    throw std::logic_error(std::string("StubFileDao does not ") + what);
}

} // namespace

StubFileDao::StubFileDao(const std::wstring& daoId) : m_id(daoId), m_rootPath("/") {}

void StubFileDao::addFolderEntry(const std::string& folderId, const std::string& childId, bool isFolder)
{
    // Duplicates are not looked for: an id added twice is listed twice.
    m_folders[folderId].push_back(Entry{childId, isFolder});
    // The subscript creates an empty listing for a new folder and leaves an existing one alone, so
    // a folder's entries may be seeded before or after the folder itself.
    if (isFolder)
        m_folders[childId];
}

void StubFileDao::setAttributes(const std::string& fileId, const Attributes& attributes)
{
    // Attributes are independent of listings: a file that is listed without them appears among the
    // children, but loading it throws in updateBoFromItem.
    m_files[fileId] = attributes;
}

void StubFileDao::failReading(const std::string& folderId, bool fail)
{
    m_failing[folderId] = fail;
}

void StubFileDao::answerUnknownChild(const std::string& folderId, const std::string& childId)
{
    // One such id is held per folder; a second call replaces the first.
    m_unknownChildren[folderId] = childId;
}

void StubFileDao::removeFolderEntry(const std::string& folderId, const std::string& childId)
{
    std::vector<Entry>& entries = m_folders[folderId];
    // remove_if moves the kept entries forward in their order and erase cuts off the rest, so
    // duplicates of the id go together. A removed folder's own listing stays in m_folders.
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [&](const Entry& e) { return e.id == childId; }),
                  entries.end());
}

void StubFileDao::readPartially(const std::string& folderId, bool partial)
{
    m_partial[folderId] = partial;
}

void StubFileDao::addRoot()
{
    // The root has the empty id, so its entries are those seeded with addFolderEntry("", ...).
    m_repository.addNode("", std::make_shared<qx::dao::Root<qx::filedao::IFileDao>>(L"", *this, ""), "");
}

void StubFileDao::updateBoFromItem(qx::dao::IBusinessObject& target) const
{
    // The count rises before the lookup, so a load that throws is counted too. The cast is needed
    // because loads, unlike reads, is not mutable; it requires that the stub itself is not a const
    // object.
    ++const_cast<StubFileDao*>(this)->loads;
    // A target that is neither a File nor a Folder is counted and left unchanged.
    if (auto* file = dynamic_cast<qx::filedao::File*>(&target)) {
        const auto it = m_files.find(file->getId());
        if (it == m_files.end())
            throw std::runtime_error("no such file: " + file->getId());
        file->setSize(it->second.size);
        file->setLastModificationDate(it->second.modifiedUtc, it->second.modifiedLocal);
        file->setMd5(it->second.md5);
    } else if (auto* folder = dynamic_cast<qx::filedao::Folder*>(&target)) {
        const auto it = m_folders.find(folder->getId());
        // A folder without a listing and one with an empty listing both give false.
        folder->setHasContainers(it != m_folders.end() && !it->second.empty());
    }
}

std::list<std::string> StubFileDao::readChildren(const std::string& id) const
{
    // Counted before the failure check, so a refused reading shows in the count as well.
    ++reads;
    const auto failing = m_failing.find(id);
    // The stored value matters, not just the key: failReading(id, false) leaves an entry behind
    // that must not throw.
    if (failing != m_failing.end() && failing->second)
        throw std::runtime_error("cannot read " + id);
    std::list<std::string> ids;
    const auto folder = m_folders.find(id);
    if (folder != m_folders.end()) {
        for (const Entry& entry : folder->second) {
            StubFileDao& self = const_cast<StubFileDao&>(*this);
            // The id is appended without a separator: "/a" gives "/stub/a", while "a" gives
            // "/stuba".
            const path fullPath = "/stub" + entry.id;
            // An item that is already cached is used again, so pointers held by a test and the
            // values loaded into it survive a second reading of the folder.
            std::shared_ptr<qx::dao::AbstractLazyBusinessObject<qx::filedao::IFileDao>> child =
                m_repository.getNode(entry.id);
            if (child)
                ; // keep the cached item
            else if (entry.isFolder)
                child = std::make_shared<qx::filedao::Folder>(L"", self, entry.id, fullPath);
            else
                child = std::make_shared<qx::filedao::File>(L"", self, entry.id, fullPath);
            // Called for cached items as well, which names the folder being read as their parent.
            m_repository.addNode(entry.id, child, id);
            ids.push_back(entry.id);
        }
    }
    // The extra id comes last and skips addNode, so the caller receives an id for which this
    // reading registered no item.
    const auto unknown = m_unknownChildren.find(id);
    if (unknown != m_unknownChildren.end())
        ids.push_back(unknown->second);
    // The listing is still returned whole; just the repository is told otherwise, after the
    // children have been added.
    const auto partial = m_partial.find(id);
    if (partial != m_partial.end() && partial->second)
        m_repository.keepChildrenUnread(id);
    return ids;
}

StubFileDao::item StubFileDao::getItem(const std::string& id) const
{
    return m_repository.getNode(id);
}

StubFileDao::item StubFileDao::getParent(const std::string& id) const
{
    return m_repository.getParentNode(id);
}

std::string StubFileDao::getParentId(const std::string& id) const
{
    return m_repository.getParentNodeId(id);
}

std::list<StubFileDao::item> StubFileDao::getChildren(const std::string& id) const
{
    std::list<item> out;
    for (const auto& child : m_repository.getChildren(id))
        out.push_back(child);
    return out;
}

std::string StubFileDao::getFullId(const std::string& id) const
{
    // The root's item id is empty, so its full id ends with the colon.
    return qx::tools::narrow(m_id.getId()) + ":" + id;
}

std::shared_ptr<const qx::options::SyncRule> StubFileDao::getSyncRule() const
{
    // The pointer is empty, so callers must cope with having no rule.
    return std::shared_ptr<const qx::options::SyncRule>();
}

// Everything below is outside what the tests exercise.
qx::dao::DaoIterator StubFileDao::begin() const { unused("iterate"); }
qx::dao::DaoIterator StubFileDao::end() const { unused("iterate"); }
void StubFileDao::save(const std::string&, TiXmlElement&) const { unused("save"); }
StubFileDao::item StubFileDao::createItem(item, std::shared_ptr<qx::dao::Conveyor>) { unused("create"); }
StubFileDao::item StubFileDao::renameItem(item, const std::wstring&) { unused("rename"); }
void StubFileDao::deleteItem(item) { unused("delete"); }
void StubFileDao::updateItem(item, item, std::shared_ptr<qx::dao::Conveyor>) const { unused("update"); }
StubFileDao::item StubFileDao::retrieveItem(item) { unused("retrieve"); }
StubFileDao::item StubFileDao::moveItem(item, item, item) { unused("move"); }
StubFileDao::item StubFileDao::copyItem(item, item, std::shared_ptr<qx::dao::Conveyor>) { unused("copy"); }
StubFileDao::item StubFileDao::moveItem(item, item) { unused("move"); }
// No store behind it: its digests are plain MD5s (filedao::contentDigestOf asks).
std::shared_ptr<qx::dao::IOperator> StubFileDao::getOperator() const { return nullptr; }
StubFileDao::path StubFileDao::getRealUri(item) const { unused("map URIs"); }
void StubFileDao::setNonTargetablePaths(const std::list<path>&) { unused("filter"); }
void StubFileDao::setFileOperator(std::shared_ptr<qx::filedao::IFileOperator>) { unused("operate"); }
std::string StubFileDao::getIdFromUri(const std::wstring&) const { unused("map URIs"); }
std::string StubFileDao::getIdFromFullPath(const path&) const { unused("map paths"); }
StubFileDao::item StubFileDao::makeBoFromFile(const path&, item) const { unused("make items"); }
StubFileDao::item StubFileDao::makeBoFromFolder(const path&, item) const { unused("make items"); }
void StubFileDao::moveBoFromItem(item, const std::wstring&) { unused("move"); }
StubFileDao::path StubFileDao::computeTargetPathForCreateItem(item) const { unused("create"); }

} // namespace test
} // namespace qx
