/*
 * Gives a folder its URI, its comparison rules and a lazily loaded child flag. The URI comes from
 * the stored path by text alone, without following symbolic links. Only hasContainers() turns to
 * the DAO, and only while the item is dirty.
 */
#include "filedao/Folder.h"

#include "filedao/IFileDao.h"

#include <memory>
#include <vector>

namespace qx {
namespace filedao {

namespace {

// "/a/./b/../c/" gives "/a/c" and "/../a" gives "/a", but a relative "../../x" keeps both leading
// ".." elements, having nothing to cancel them.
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
            // redundant separator or dot element
        } else if (part == ".." && !parts.empty() && parts.back() != "..") {
            parts.pop_back();
        } else if (part == ".." && absolute && parts.empty()) {
            // nothing lies above the root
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
    // "a/.." cancels out to ".", while empty text stays empty.
    if (out.empty() && !text.empty())
        out = ".";
    return out;
}

} // namespace

Folder::Folder(const std::wstring& name, IFileDao& dao, const std::string& id, const path& fullPath)
    : AbstractLazyBusinessObject<IFileDao>(name, dao, id), m_fullPath(fullPath), m_hasContainers(false)
{
}

Folder::~Folder() = default;

std::string Folder::getUri() const
{
    return normalise(m_fullPath.string());
}

bool Folder::isSameAge(std::shared_ptr<qx::dao::IBusinessObject> other) const
{
    // A null or non-folder argument fails the cast and answers false.
    const std::shared_ptr<Folder> folder = std::dynamic_pointer_cast<Folder>(other);
    return folder && folder->getId() == getId();
}

bool Folder::isOlder(std::shared_ptr<qx::dao::IBusinessObject>) const
{
    return false;
}

const Folder::path& Folder::getFullPath() const
{
    return m_fullPath;
}

void Folder::setHasContainers(bool hasContainers)
{
    m_hasContainers = hasContainers;
}

bool Folder::hasContainers() const
{
    if (isDirty()) {
        // Items are always made non-const (shared by the DAO).
        getDao().updateBoFromItem(const_cast<Folder&>(*this));
        // Comes after the load: if the DAO throws, the folder stays dirty and the next call tries
        // again.
        cleanDirty();
    }
    return m_hasContainers;
}

} // namespace filedao
} // namespace qx
