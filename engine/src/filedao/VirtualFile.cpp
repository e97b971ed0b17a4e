/*
 * Keeps a file's revisions in a list that is filled on demand. A reader goes through
 * loadRevisions, which has the DAO rebuild a dirty file; the DAO calls back into clearRevisions
 * and addRevision, which the dirty flag admits for just that time.
 */
#include "filedao/VirtualFile.h"

#include "dbg/Log.h"

#include <stdexcept>

namespace qx {
namespace filedao {

VirtualFile::VirtualFile(const std::wstring& name, IFileDao& dao, const std::string& id, const path& fullPath)
    : File(name, dao, id, fullPath), m_tracesRedacted(false)
{
}

VirtualFile::~VirtualFile() = default;

void VirtualFile::loadRevisions() const
{
    if (!isDirty())
        return;
    // The flag is cleared after the rebuild because addRevision and clearRevisions throw on a
    // clean file. Until then a call to getRevisions from inside the rebuild would start it again.
    getDao().updateBoFromItem(const_cast<VirtualFile&>(*this));
    cleanDirty();
}

VirtualFile::Revisions& VirtualFile::getRevisions()
{
    loadRevisions();
    return m_revisions;
}

const VirtualFile::Revisions& VirtualFile::getRevisions() const
{
    loadRevisions();
    return m_revisions;
}

VirtualFile::Revisions::const_iterator VirtualFile::begin() const
{
    return getRevisions().begin();
}

// Calling forceDirty between begin and end makes end rebuild the list, which invalidates the
// iterator from begin.
VirtualFile::Revisions::const_iterator VirtualFile::end() const
{
    return getRevisions().end();
}

std::size_t VirtualFile::getNumberOfRevision() const
{
    return getRevisions().size();
}

std::shared_ptr<File> VirtualFile::getLastRevisions() const
{
    if (m_revisions.empty())
        throw std::logic_error("VirtualFile::getLastRevisions on a file without revisions");
    return m_revisions.back();
}

std::shared_ptr<File> VirtualFile::removeLastRevision()
{
    Revisions& revisions = getRevisions();
    if (revisions.empty())
        return std::shared_ptr<File>();
    std::shared_ptr<File> last = revisions.back();
    // Leaves the list alone; the repository is not told, unlike in clearRevisions.
    revisions.pop_back();
    return last;
}

void VirtualFile::addRevision(std::shared_ptr<File> revision)
{
    if (!isDirty())
        throw std::logic_error("VirtualFile::addRevision outside a rebuild of the revision list");
    if (!revision)
        throw std::invalid_argument("VirtualFile::addRevision without a revision");
    // Loaded before the line opens: a line must not trace while it is held.
    const std::string fullId = revision->getFullId();
    const std::string id = revision->getId();
    const std::string time = revision->getLastModificationTime();
    {
        // The block ends the log line before the sort below calls the revisions' getters.
        QX_LOG_FUNCTION(log);
        if (m_tracesRedacted) {
            log << "file->getFullId() = " << qx::dbg::redacted(fullId);
            log << "file->getId() = " << qx::dbg::redacted(id);
            log << "file->getLastModificationTime() = " << qx::dbg::redacted(time);
        } else {
            log << "file->getFullId() = " << fullId;
            log << "file->getId() = " << id;
            log << "file->getLastModificationTime() = " << time;
        }
    }
    // Front insertion plus the stable sort puts the newcomer first among equals: adding 3' to 5, 3
    // gives 3', 5, 3 and then 5, 3', 3.
    m_revisions.push_front(revision);
    // Stable: equal times keep the later added first.
    m_revisions.sort([](const std::shared_ptr<File>& a, const std::shared_ptr<File>& b) {
        return a->getLastModificationTime() > b->getLastModificationTime();
    });
}

void VirtualFile::clearRevisions(qx::dao::BORepository<IFileDao>& repository)
{
    if (!isDirty())
        throw std::logic_error("VirtualFile::clearRevisions outside a rebuild of the revision list");
    // The ids come from the list, so the repository is cleared before the list is.
    for (const std::shared_ptr<File>& revision : m_revisions)
        if (revision)
            repository.removeNode(revision->getId());
    m_revisions.clear();
}

} // namespace filedao
} // namespace qx
