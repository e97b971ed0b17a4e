/*
 * Writes the description of one item as child elements of an element the caller owns. The entry
 * method looks the item up by id and picks the overload for its type; the overloads first call
 * saveBasics for id, name and parent and then add what is theirs. A mount point goes back through
 * the entry method with its target's id to borrow part of the target's description. The methods
 * lock m_mutex again while their caller already holds it, so the mutex has to be recursive.
 */
#include "filedao/AbstractFileDao.h"

#include "dao/AbstractBusinessObject.h"
#include "filedao/File.h"
#include "filedao/Folder.h"
#include "options/SyncRule.h"
#include "options/TargetCollection.h"
#include "tools/PathTools.h"
#include "tools/Strings.h"
#include "tools/TiXmlTools.h"

#include <tinyxml.h>

// The description of items: child elements of the caller's element.

namespace qx {
namespace filedao {

using qx::tools::TiXmlTools;

void AbstractFileDao::save(const std::string& id, TiXmlElement& element) const
{
    Lock lock(m_mutex);
    const lazy_item found = m_repository.getNode(id);
    // An id that is not held, or the empty id of the root, adds nothing, so the caller's element
    // can come back unchanged and without an error.
    if (!found || id.empty())
        return;
    if (const auto mountPoint = std::dynamic_pointer_cast<MountPointItem>(found))
        save(mountPoint, element);
    else if (const auto folder = std::dynamic_pointer_cast<Folder>(found))
        save(folder, element);
    else if (const auto file = std::dynamic_pointer_cast<File>(found))
        save(file, element);
}

void AbstractFileDao::saveBasics(std::shared_ptr<qx::dao::AbstractBusinessObject> target,
                                 TiXmlElement& element) const
{
    Lock lock(m_mutex);
    TiXmlTools::AddElementSimpleElementValue(&element, "id", getFullId(target->getId()));
    TiXmlTools::AddElementSimpleElementValue(&element, "name", target->getName());
    // An item without a parent gets no parent element at all, not an empty one.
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
    // Without a sync rule, or when the path relative to the root is empty, the three flags stay
    // false; their elements are written all the same, so a reader finds them in a folder's
    // description either way.
    if (!relative.empty() && m_syncRule) {
        const std::shared_ptr<const qx::options::TargetCollection> collection =
            m_syncRule->getTargetCollection();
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
    TiXmlTools::AddElementSimpleElementValue(&element, "lastModificationUTC",
                                             file->getLastModificationTime_UTC());
}

void AbstractFileDao::save(std::shared_ptr<MountPointItem> mountPoint, TiXmlElement& element) const
{
    Lock lock(m_mutex);
    saveBasics(mountPoint, element);
    // The target is described into a throw-away element, so its id, name and uri do not mix with
    // the mount point's. Only two elements are copied: a target folder gives hasChildren and leaf
    // "false", a target file gives only leaf "true", and a target the DAO does not hold gives
    // neither.
    TiXmlElement scratch("");
    save(mountPoint->getTargetId(), scratch);
    for (const char* name : {"hasChildren", "leaf"})
        if (const TiXmlElement* copied = scratch.FirstChildElement(name))
            TiXmlTools::AddElementSimpleElementValue(
                &element, name, std::string(copied->GetText() ? copied->GetText() : "false"));
    TiXmlTools::AddElementSimpleElementValue(&element, "uri", mountPoint->getUri());
}

} // namespace filedao
} // namespace qx
