/*
 * Walks a DAO's items with a sorted set of ids instead of recursion. The set holds the current
 * item's id as its smallest element; a step removes that id, inserts those of the wanted children
 * and stands on the new smallest. With "/A/" and "/D/" pending and "/A/" having the child "/A/B/",
 * a step leaves "/A/B/" and "/D/" and moves to "/A/B/". Items are looked up by id when their turn
 * comes, so the set keeps none of them alive.
 */
#include "filedao/AbstractFileDaoIterator.h"

#include "dao/MountPoint.h"
#include "dbg/Log.h"
#include "filedao/FileDaoTools.h"
#include "filedao/Folder.h"
#include "options/SyncRule.h"
#include "options/TargetCollection.h"
#include "tools/Strings.h"

namespace qx {
namespace filedao {

namespace {

typedef qx::dao::AbstractLazyBusinessObject<IFileDao> LazyItem;
typedef qx::dao::MountPoint<IFileDao> FileMountPoint;

} // namespace

AbstractFileDaoIterator::AbstractFileDaoIterator(const IFileDao& dao, std::list<lazy_item> roots,
                                                 bool useTargets)
    : m_dao(dao), m_useTargets(useTargets)
{
    QX_LOG_FUNCTION(log);
    log << "roots = " << roots.size() << ", useTargets = " << useTargets;

    roots.sort([](const lazy_item& a, const lazy_item& b) { return qx::dao::isBeforeLocation(a, b); });
    for (lazy_item root : roots) {
        if (!root)
            continue;
        if (const auto* mountPoint = dynamic_cast<const FileMountPoint*>(root.get())) {
            // The target's id is read before the assignment, which may release the mount point;
            // mountPoint must not be used after it. From here on the target's URI, not the mount
            // point's, decides on inclusion.
            root = m_dao.getItemAs<LazyItem>(mountPoint->getTargetId());
            if (!root)
                continue;
        }
        if (m_useTargets && !isIncluded(*root))
            continue;
        // A set: two starting items with one id start one walk, not two.
        m_pending.insert(root->getId());
    }
    takeFirstPending();
}

AbstractFileDaoIterator::~AbstractFileDaoIterator() = default;

std::shared_ptr<qx::dao::IBusinessObject> AbstractFileDaoIterator::operator*() const
{
    return m_current;
}

qx::dao::IDaoIterator& AbstractFileDaoIterator::operator++()
{
    if (!m_current)
        return *this;
    // May throw: the iterator then still stands on this folder.
    stepOver(m_dao.getChildren(m_current->getId()));
    return *this;
}

void AbstractFileDaoIterator::stepPastWith(const std::list<IFileDao::item>& children)
{
    if (m_current)
        stepOver(children);
}

bool AbstractFileDaoIterator::wouldVisitFile(const boost::filesystem::path& file) const
{
    if (!m_current)
        return false;
    if (!m_useTargets)
        return true;
    const std::string& uri = file.string();
    // Asked once per folder, as a step asks it.
    if (m_folderAsked != m_current.get()) {
        // The answer is kept for this item object. An empty m_folderUri means that the folder does
        // not decide for its entries, so each file is asked for by itself.
        m_folderAsked = m_current.get();
        m_folderUri.clear();
        if (dynamic_cast<const Folder*>(m_current.get()) && entriesIncludedAsFolder(*m_current))
            m_folderUri = m_current->getUri();
    }
    if (!m_folderUri.empty() && isEntryOf(m_folderUri, uri))
        return true;
    const std::shared_ptr<const qx::options::SyncRule> rule = m_dao.getSyncRule();
    if (!rule)
        return false;
    const std::shared_ptr<const qx::options::TargetCollection> targets = rule->getTargetCollection();
    return targets && targets->isUriIncluded(qx::tools::widen(uri));
}

void AbstractFileDaoIterator::stepOver(const std::list<IFileDao::item>& children)
{
    if (children.empty()) {
        // popback() is virtual: for an empty list a subclass's version runs.
        popback();
        return;
    }
    // The entries of a folder the walk stands on (so included) are included
    // too when no target lies below them: asked once, not for each.
    std::string folderUri;
    if (m_useTargets && dynamic_cast<const Folder*>(m_current.get()))
        if (entriesIncludedAsFolder(*m_current))
            folderUri = m_current->getUri();
    dropFirstPending();
    for (const IFileDao::item& child : children) {
        if (m_dao.isInterrupted()) {
            QX_LOG_FUNCTION(log);
            log << "interrupted"; // no id: names stay out of the trace
            break;
        }
        // An id can be pending already when a starting item lies below this folder; skipping it
        // saves asking the rule again.
        if (!child || isPending(child->getId()))
            continue;
        // Not queueing an excluded child prunes its whole subtree.
        if (m_useTargets && !(folderUri.size() > 0 && isEntryOf(folderUri, child->getUri())) && !isIncluded(*child))
            continue;
        queue(child->getId());
    }
    takeFirstPending();
}

bool AbstractFileDaoIterator::operator==(const qx::dao::IDaoIterator& other) const
{
    // Compares identity, not ids: iterators on separate objects with one id differ. Two finished
    // ones both hold null and compare equal.
    return m_current.get() == (*other).get();
}

// Ids already pending below the current item, such as a nested starting item, stay in the set and
// are still visited.
void AbstractFileDaoIterator::popback()
{
    dropFirstPending();
    takeFirstPending();
}

bool AbstractFileDaoIterator::isIncluded(const qx::dao::IBusinessObject& item) const
{
    const std::shared_ptr<const qx::options::SyncRule> rule = m_dao.getSyncRule();
    if (!rule)
        return false;
    const std::shared_ptr<const qx::options::TargetCollection> targets = rule->getTargetCollection();
    return targets && targets->isUriIncluded(qx::tools::widen(item.getUri()));
}

// False does not mean excluded, only that the entries have to be asked one by one.
bool AbstractFileDaoIterator::entriesIncludedAsFolder(const qx::dao::IBusinessObject& folder) const
{
    const std::string uri = folder.getUri();
    if (uri.empty() || !daotools::isUtf8(uri))
        return false;
    const std::shared_ptr<const qx::options::SyncRule> rule = m_dao.getSyncRule();
    if (!rule)
        return false;
    const std::shared_ptr<const qx::options::TargetCollection> targets = rule->getTargetCollection();
    const std::wstring wide = qx::tools::widen(uri);
    return targets && targets->decidesEntriesAsFolder(wide) && targets->isUriIncluded(wide);
}

bool AbstractFileDaoIterator::isEntryOf(const std::string& folderUri, const std::string& uri)
{
    // The length test comes first, which keeps the index in range. For the folder "/a", "/a/b"
    // qualifies; "/a/" is too short, "/ab/c" has no slash at index 2 and "/a/b/c" has one too
    // many. Entries of "/" do not qualify, as "/b" has no second slash, and are asked singly.
    return uri.size() > folderUri.size() + 1 && uri[folderUri.size()] == '/' &&
           uri.compare(0, folderUri.size(), folderUri) == 0 &&
           uri.find('/', folderUri.size() + 1) == std::string::npos && daotools::isUtf8(uri);
}

bool AbstractFileDaoIterator::isPending(const std::string& id) const
{
    return m_pending.count(id) != 0;
}

void AbstractFileDaoIterator::queue(const std::string& id)
{
    m_pending.insert(id);
}

void AbstractFileDaoIterator::dropFirstPending()
{
    if (!m_pending.empty())
        m_pending.erase(m_pending.begin());
}

void AbstractFileDaoIterator::takeFirstPending()
{
    // Cleared first, so the iterator stands on nothing if getItem throws or no id is left. The id
    // found stays in the set, where dropFirstPending() expects it at the next step.
    m_current.reset();
    while (!m_pending.empty()) {
        m_current = m_dao.getItem(*m_pending.begin());
        if (m_current)
            return;
        m_pending.erase(m_pending.begin());
    }
}

} // namespace filedao
} // namespace qx
