/*
 * Turns paths of the mirror into cached items and finds each file's revisions again from the names
 * in its revisions folder. Paths become ids, and makeBoFromFile caches a VirtualFile under that
 * id; updateBoFromItem later fills its revision list from the disk, and save writes the ids of
 * that list. The cache is shared state changed even by const methods, so the methods that touch it
 * hold the DAO's mutex. They call one another while holding it, which works only because the lock
 * is recursive.
 */
#include "diskfiledao/VersionnedDeviceFileDao.h"

#include "dao/DaoIterator.h"
#include "dbg/Log.h"
#include "diskfiledao/DevicePaths.h"
#include "diskfiledao/RevisionNames.h"
#include "diskfiledao/VersionnedDeviceFileDaoIterator.h"
#include "filedao/FileDaoTools.h"
#include "filedao/FileRevision.h"
#include "filedao/Folder.h"
#include "filedao/IFileOperator.h"
#include "filedao/PartialFileName.h"
#include "filedao/VirtualFile.h"
#include "platform/ErrorCodes.h"
#include "tools/FileException.h"
#include "tools/Strings.h"
#include "tools/TiXmlTools.h"

#include <tinyxml.h>

#include <memory>
#include <stdexcept>

// The revision-keeping backup DAO: ids, items, reading revisions and
// describing files. Its writing (create, update, prune, move, delete) is in
// VersionnedDeviceFileDaoWriting.cpp.

#include <typeinfo>

namespace qx {
namespace diskfiledao {

using namespace qx::filedao::daotools;
using qx::filedao::File;
using qx::filedao::FileRevision;
using qx::filedao::VirtualFile;

const std::wstring VersionnedDeviceFileDao::s_currentPostfix = L"";
const std::wstring VersionnedDeviceFileDao::s_revisionPostfix = L".20080101T204512";
const std::wstring VersionnedDeviceFileDao::s_revisionFolderPostfix = L".~qxBackupRevisions";

namespace {

// The naming rules come from RevisionNames, which the iterator uses as well, so the DAO and the
// walk judge a name alike.
const char* const kFolderPostfix = RevisionNames::kFolderPostfix;
const auto stampOf = RevisionNames::stampOf;
bool (*const endsWithIgnoringCase)(const std::string&, const std::string&) = RevisionNames::endsWithIgnoringCase;
const auto currentPostfix = RevisionNames::currentPostfix;
const auto plainName = RevisionNames::plainName;

} // namespace

// The revisions root passes through rootText both for the base's list and for m_revisionsRoot, so
// the two hold the same text. The number to keep is copied, so later changes to the caller's
// variable have no effect here.
VersionnedDeviceFileDao::VersionnedDeviceFileDao(const path& backupRoot, const path& revisionsRoot,
                                                 const qx::dao::DaoId& id,
                                                 std::shared_ptr<const qx::options::SyncRule> rule,
                                                 bool digest, std::shared_ptr<qx::dao::ICypher> cypher,
                                                 const unsigned long& revisionsToKeep)
    : DeviceFileDao(backupRoot, id, std::move(rule), digest, std::move(cypher),
                    std::list<path>{path(DevicePaths::rootText(revisionsRoot))}),
      m_revisionsRoot(DevicePaths::rootText(revisionsRoot)), m_revisionsToKeep(revisionsToKeep)
{
}

VersionnedDeviceFileDao::~VersionnedDeviceFileDao() = default;

void VersionnedDeviceFileDao::setNumberMaxOfRevisions(const unsigned long& count)
{
    Lock lock(getMutex());
    // Nothing is pruned here; the new number counts from the next time it is read.
    m_revisionsToKeep = count;
}

unsigned long VersionnedDeviceFileDao::getNumberMaxOfRevisions() const
{
    Lock lock(getMutex());
    return m_revisionsToKeep;
}

VersionnedDeviceFileDao::path VersionnedDeviceFileDao::makeRevisionPath(const path& fullPath) const
{
    return DevicePaths::moveUnder(fullPath, getRootPath(), m_revisionsRoot);
}

VersionnedDeviceFileDao::path VersionnedDeviceFileDao::revisionsFolderOf(const path& mirrorCopy) const
{
    // The postfix is added before the roots are swapped: P/FILES/d/f first becomes
    // P/FILES/d/f.~qxBackupRevisions, then P/.FILES/d/f.~qxBackupRevisions.
    return makeRevisionPath(path(trimmed(mirrorCopy).string() + kFolderPostfix));
}

std::string VersionnedDeviceFileDao::getIdFromFullPath(const path& fullPath) const
{
    Lock lock(getMutex());
    std::string id = DeviceFileDao::getIdFromFullPath(fullPath);
    // The copy's postfix is no part of the id (the postfix is empty today,
    // so every id stays as it is).
    if (currentPostfix().empty())
        return id;
    // Ids end in a slash, so the slash is part of what is compared. With a postfix ".cur" the
    // ending is ".CUR/" (5 characters), and the id "/D/F.CUR/" (9) keeps its first 4, "/D/F", and
    // gets the slash back: "/D/F/".
    const std::string ending = upperAZ(currentPostfix()) + "/";
    // The size test comes first and keeps the unsigned subtraction below from wrapping round.
    if (id.size() >= ending.size() && endsWithIgnoringCase(id, ending) && id.find('.') != std::string::npos)
        id = id.substr(0, id.size() - ending.size()) + "/";
    return id;
}

VersionnedDeviceFileDao::item VersionnedDeviceFileDao::makeBoFromFile(const path& fullPath, item parent) const
{
    Lock lock(getMutex());
    // Both steps run under one lock, so the id is worked out and the item cached with no other
    // locked operation in between.
    return makeBoFromFile(fullPath, getIdFromFullPath(fullPath), parent);
}

std::shared_ptr<File> VersionnedDeviceFileDao::makeBoFromFile(const path& fullPath, const std::string& id,
                                                              item parent) const
{
    Lock lock(getMutex());
    // An item cached as a File is returned as it is, without a fresh look at the path, so callers
    // share one object per id.
    if (const auto cached = std::dynamic_pointer_cast<File>(getItem(id)))
        return cached;
    // Checked only after the cache, so a null parent is accepted for a file already cached. A new
    // item needs one, because it is filed under the parent's id.
    if (!parent)
        throw std::logic_error("VersionnedDeviceFileDao::makeBoFromFile needs a cached parent");
    auto made = std::make_shared<VirtualFile>(qx::tools::widen(plainName(fullPath)),
                                              const_cast<VersionnedDeviceFileDao&>(*this), id, fullPath);
    // Tells the item whether its own traces may show names, by the same switch that
    // updateBoFromItem follows.
    made->setTracesRedacted(!tracesNames());
    // Its revisions are no children: nothing to read beneath it.
    cache().addLeaf(id, made, parent->getId());
    return made;
}

bool VersionnedDeviceFileDao::isTargetableFile(const path& fullPath) const
{
    return RevisionNames::nameEndsWithIgnoringCase(fullPath, currentPostfix()) &&
           DeviceFileDao::isTargetableFile(fullPath);
}

bool VersionnedDeviceFileDao::isTargetableFolder(const path& fullPath) const
{
    // Tested before the base is asked, so a revisions folder is turned down whatever the base
    // would say.
    if (RevisionNames::pathEndsWithIgnoringCase(fullPath, kFolderPostfix))
        return false;
    return DeviceFileDao::isTargetableFolder(fullPath);
}

bool VersionnedDeviceFileDao::readsFoldersAsListed() const
{
    // typeid compares the exact class, so a subclass gets false even if it overrides nothing; one
    // that wants true must override this method.
    return typeid(*this) == typeid(VersionnedDeviceFileDao);
}

qx::dao::DaoIterator VersionnedDeviceFileDao::newIterator(std::list<lazy_item> roots) const
{
    // The iterator gets this DAO by reference and asks it for children at each step, so the DAO
    // must outlive the iterator.
    return qx::dao::DaoIterator(std::make_shared<detail::VersionnedDeviceFileDaoIterator>(*this, roots));
}

VersionnedDeviceFileDao::path VersionnedDeviceFileDao::getRealUri(item target) const
{
    if (const auto revision = std::dynamic_pointer_cast<FileRevision>(target))
        return getFileOperator()->getRealUri(revision->getFullPath());
    return DeviceFileDao::getRealUri(target);
}

void VersionnedDeviceFileDao::updateBoFromItem(qx::dao::IBusinessObject& target) const
{
    Lock lock(getMutex());
    // Chosen by the object's real type: a VirtualFile goes to the overload that also reads
    // revisions, anything else straight to the base.
    if (auto* file = dynamic_cast<VirtualFile*>(&target))
        updateBoFromItem(*file);
    else
        DeviceFileDao::updateBoFromItem(target);
}

void VersionnedDeviceFileDao::updateBoFromItem(VirtualFile& file) const
{
    QX_LOG_FUNCTION(log);
    Lock lock(getMutex());
    // The list is rebuilt from nothing, so a second call adds no duplicates and revisions gone
    // from the disk drop out.
    file.clearRevisions(cache());
    const path folder = revisionsFolderOf(file.getFullPath());
    const std::shared_ptr<qx::filedao::IFileOperator> op = getFileOperator();
    // Without a revisions folder the list simply stays empty, and the attributes are still read at
    // the end.
    if (op->find(folder)) {
        // The revisions point back to the cached item, when this is it.
        std::shared_ptr<VirtualFile> self = std::dynamic_pointer_cast<VirtualFile>(getItem(file.getId()));
        // The cache may hold another object under this id, or none. The revisions then get a null
        // pointer rather than one to a different item.
        if (self.get() != &file)
            self.reset();
        for (const path& entry : op->listDirectory(folder)) {
            // Leftovers of partial writes are noted and skipped before the name is examined, so
            // none can be taken for a revision.
            if (qx::filedao::PartialFileName::isLeftover(entry)) {
                noteLeftover(entry);
                continue;
            }
            // A name such as f.20100304T120509 yields 20100304T120509, while notes.txt yields an
            // empty stamp and is passed over without asking whether it is a directory.
            const std::string stamp = stampOf(entry.filename().string());
            if (stamp.empty() || op->isDirectory(entry))
                continue;
            if (tracesNames()) {
                log << "vFile.getName() = " << file.getName();
                log << "vFile.getId() = " << file.getId();
                log << "path.string() = " << entry.string();
                log << "versionID = " << stamp;
            } else {
                log << "vFile.getName() = " << qx::dbg::redacted(file.getName());
                log << "vFile.getId() = " << qx::dbg::redacted(file.getId());
                log << "path.string() = " << qx::dbg::redacted(entry);
                log << "versionID = " << qx::dbg::redacted(stamp);
            }
            auto revision =
                std::make_shared<FileRevision>(file.getName(), const_cast<VersionnedDeviceFileDao&>(*this),
                                               file.getId() + stamp, entry, self);
            file.addRevision(revision);
            // Cached so that it can be found by its id, but under no parent, because a revision is
            // not a child of its file.
            cache().addNode(revision->getId(), revision, kNoParent);
        }
    }
    DeviceFileDao::updateBoFromItem(static_cast<File&>(file));
}

void VersionnedDeviceFileDao::save(std::shared_ptr<File> file, TiXmlElement& element) const
{
    Lock lock(getMutex());
    DeviceFileDao::save(file, element);
    const auto virtualFile = std::dynamic_pointer_cast<VirtualFile>(file);
    if (!virtualFile)
        return;
    TiXmlElement* versions = qx::tools::TiXmlTools::AddChildElement(&element, "versions");
    // Writes the revisions the item holds now, in the order it gives them. The disk is not read
    // here, so updateBoFromItem must have run before if the list is to match the folder.
    for (const std::shared_ptr<File>& revision : virtualFile->getRevisions())
        qx::tools::TiXmlTools::AddElementSimpleElementValue(versions, "id", revision->getFullId());
}

bool VersionnedDeviceFileDao::joinsIdsInFolders() const
{
    // Once a postfix is cut off, as getIdFromFullPath does, an id is no longer the folder's id
    // joined with the name on disk, so the shortcut must be off.
    return currentPostfix().empty() && DeviceFileDao::joinsIdsInFolders();
}

} // namespace diskfiledao
} // namespace qx
