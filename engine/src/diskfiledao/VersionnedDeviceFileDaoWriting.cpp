#include "diskfiledao/VersionnedDeviceFileDao.h"

#include "dbg/Log.h"
#include "diskfiledao/RevisionNames.h"
#include "filedao/FileDaoTools.h"
#include "filedao/FileRevision.h"
#include "filedao/Folder.h"
#include "filedao/IFileOperator.h"
#include "filedao/PartialFileName.h"
#include "filedao/VirtualFile.h"
#include "platform/ErrorCodes.h"
#include "tools/FileException.h"
#include "tools/Strings.h"

#include <boost/optional.hpp>

#include <stdexcept>

// The writing side of the revision-keeping backup DAO: a copy is created,
// updated with a revision made first, pruned, moved with its revisions and
// deleted with them. See the header for the promises.

namespace qx {
namespace diskfiledao {

using namespace qx::filedao::daotools;
using qx::filedao::File;
using qx::filedao::Folder;
using qx::filedao::IFileOperator;
using qx::filedao::PartialFileName;
using qx::filedao::VirtualFile;
using qx::platform::ErrorCodes;
using qx::tools::FileException;

namespace {

void removeQuietly(const std::shared_ptr<IFileOperator>& op, const boost::filesystem::path& file)
{
    try {
        op->removeFile(file);
    } catch (const std::exception&) {
    }
}

// A temporary name beside `destination` that no file has yet.
boost::filesystem::path freePartialPath(const std::shared_ptr<IFileOperator>& op,
                                        const boost::filesystem::path& destination)
{
    for (int attempt = 0; attempt < 8; ++attempt) {
        const boost::filesystem::path partial = PartialFileName::make(destination);
        if (!op->find(partial))
            return partial;
    }
    throw FileException("No free temporary name beside the revision",
                        qx::tools::widenPath(destination.string()), std::wstring(), ErrorCodes::kExists);
}

std::wstring wideOf(const boost::filesystem::path& p)
{
    try {
        return qx::tools::widenPath(p.string());
    } catch (const std::exception&) {
        return std::wstring();
    }
}

} // namespace

std::shared_ptr<File> VersionnedDeviceFileDao::createItem(std::shared_ptr<File> source,
                                                          std::shared_ptr<qx::dao::Conveyor> conveyor)
{
    Lock lock(getMutex());
    const AbstractFileDao& sourceDao = sourceDaoOf(source);
    const std::string parentId = sourceDao.getParentId(source->getId());
    const auto parent = std::dynamic_pointer_cast<Folder>(getItem(parentId));
    if (!parent) {
        const item sourceParent = sourceDao.getItem(parentId);
        throw FileException("Parent Folder doesn't exist",
                            sourceParent ? wideOf(path(sourceParent->getUri())) : std::wstring(),
                            std::wstring(), ErrorCodes::kIo);
    }
    // The name its DAO gives it here (a dropped file may be stored under
    // another name than its own).
    const path target = parent->getFullPath() / (sourceDao.unMakeDaoPath(source->getFullPath()).filename().string() +
                                                 RevisionNames::currentPostfix());
    return createFile(source->getFullPath(), target, parent, conveyor);
}

void VersionnedDeviceFileDao::updateItem(item from, item to,
                                         std::shared_ptr<qx::dao::Conveyor> conveyor) const
{
    Lock lock(getMutex());
    const auto copy = std::dynamic_pointer_cast<VirtualFile>(to);
    if (!std::dynamic_pointer_cast<File>(from) || !copy) {
        DeviceFileDao::updateItem(from, to, conveyor);
        return;
    }
    QX_LOG_FUNCTION(log);
    refuseRefused(from);
    refuseRefused(to);
    const std::shared_ptr<IFileOperator> op = getFileOperator();

    // 1. The revision first: the copy as it is now, under its stamp.
    path revision, made, waiting;
    if (getNumberMaxOfRevisions() != 0) {
        // The revision list read first (a copy walked with its listing's
        // attributes has not read it yet): that notes the leftovers of its
        // folder, which go before the revision is made.
        copy->getRevisions();
        const std::string stamp = copy->getLastModificationTime();
        if (!RevisionNames::isStamp(stamp))
            throw FileException("The modification time of the copy cannot be read",
                                wideOf(copy->getFullPath()), std::wstring(), ErrorCodes::kIo);
        const path folder = revisionsFolderOf(copy->getFullPath());
        revision = folder / (RevisionNames::plainName(copy->getFullPath()) + "." + stamp);
        removeLeftoversIn(folder);
        if (!op->find(folder))
            op->createFolder(path(), folder);
        // What is not a revision is never replaced (a folder would go whole).
        if (op->find(revision) && op->isDirectory(revision))
            throw FileException("A folder holds the name of the revision", wideOf(revision), std::wstring(),
                                ErrorCodes::kExists);
        const path partial = freePartialPath(op, revision);
        try {
            op->copyFile(copy->getFullPath(), partial);
            op->setFileAttributes(partial, op->getFileAttributes(copy->getFullPath()));
            // A revision of that name stays until the update succeeded.
            if (!op->find(revision) && op->moveFile(partial, revision))
                made = revision;
            else
                waiting = partial;
        } catch (...) {
            removeQuietly(op, partial);
            PartialFileName::rethrowNamed(partial, revision);
        }
    }

    // 2. The copy replaced (beside it, verified, renamed over it).
    try {
        DeviceFileDao::updateItem(from, to, conveyor);
    } catch (...) {
        // 3. The revisions as they were.
        if (!made.empty())
            removeQuietly(op, made);
        if (!waiting.empty())
            removeQuietly(op, waiting);
        copy->forceDirty();
        throw;
    }
    copy->forceDirty();

    // 4. A revision of the same stamp gives way to the new one; then pruning.
    if (!waiting.empty()) {
        try {
            op->removeFile(revision);
            if (!op->moveFile(waiting, revision))
                throw FileException("Failed to keep the revision", wideOf(revision), std::wstring(),
                                    ErrorCodes::kExists);
        } catch (const std::exception& e) {
            log << "revision not kept: code " << codeOf(e);
            removeQuietly(op, waiting);
            throw;
        }
    }
    try {
        pruneRevisions(copy);
    } catch (const std::exception& e) {
        // Tried again at the next pruning; the update itself is done.
        log << "pruning failed: code " << codeOf(e);
    }
}

void VersionnedDeviceFileDao::pruneRevisions(std::shared_ptr<VirtualFile> file) const
{
    Lock lock(getMutex());
    const unsigned long keep = getNumberMaxOfRevisions();
    if (keep == 0)
        return;
    while (file->getNumberOfRevision() > keep) {
        const std::shared_ptr<File> oldest = file->getLastRevisions();
        try {
            getFileOperator()->removeFile(oldest->getFullPath());
        } catch (const std::exception& e) {
            // It stays, and so does every newer one; the next pruning tries again.
            QX_LOG_FUNCTION(log);
            if (tracesNames())
                log << "revision kept: " << oldest->getFullPath().string() << ": code " << codeOf(e);
            else
                log << "revision kept: " << qx::dbg::redacted(oldest) << ": code " << codeOf(e);
            return;
        }
        file->removeLastRevision();
        cache().removeNode(oldest->getId());
    }
}

void VersionnedDeviceFileDao::deleteItem(item target)
{
    Lock lock(getMutex());
    if (const auto file = std::dynamic_pointer_cast<VirtualFile>(target))
        deleteItem(file);
    else
        DeviceFileDao::deleteItem(target);
}

void VersionnedDeviceFileDao::deleteItem(std::shared_ptr<VirtualFile> file)
{
    Lock lock(getMutex());
    QX_LOG_FUNCTION(log);
    VirtualFile::Revisions revisions;
    try {
        revisions = file->getRevisions();
    } catch (const std::exception& e) {
        log << "revisions not read: code " << codeOf(e);
    }
    try {
        getFileOperator()->removeFolder(revisionsFolderOf(file->getFullPath()));
    } catch (const std::exception& e) {
        log << "revisions folder not removed: code " << codeOf(e);
    }
    for (const std::shared_ptr<File>& revision : revisions) {
        try {
            DeviceFileDao::deleteItem(revision);
        } catch (const std::exception& e) {
            log << "revision not removed: code " << codeOf(e);
        }
        cache().removeNode(revision->getId());
    }
    DeviceFileDao::deleteItem(std::static_pointer_cast<File>(file));
}

std::shared_ptr<File> VersionnedDeviceFileDao::moveItem(std::shared_ptr<Folder> parent,
                                                        std::shared_ptr<File> file,
                                                        std::shared_ptr<File> source)
{
    Lock lock(getMutex());
    const auto moving = std::dynamic_pointer_cast<VirtualFile>(file);
    if (!moving)
        return DeviceFileDao::moveItem(parent, file, source);
    QX_LOG_FUNCTION(log);
    refuseRefused(file);
    refuseRefused(source);
    const path place = computeTargetPathForCreateItem(source);
    if (place.empty())
        throw std::logic_error("VersionnedDeviceFileDao::moveItem: no place in this DAO for " +
                               source->getId());
    return moveItem(parent, file, path(place.string() + RevisionNames::currentPostfix()));
}

std::shared_ptr<File> VersionnedDeviceFileDao::moveItem(std::shared_ptr<Folder> parent,
                                                        std::shared_ptr<File> file, const path& target)
{
    Lock lock(getMutex());
    const auto moving = std::dynamic_pointer_cast<VirtualFile>(file);
    if (!moving)
        return DeviceFileDao::moveItem(parent, file, target);
    QX_LOG_FUNCTION(log);
    refuseRefused(file);
    refuseBelowBadFolder(parent);

    // The revisions as they lie at the old place, read before anything moves.
    const VirtualFile::Revisions revisions = moving->getRevisions();
    const std::shared_ptr<IFileOperator> op = getFileOperator();
    const path oldCopy = moving->getFullPath();
    if (!op->moveFile(oldCopy, target))
        return std::shared_ptr<File>();

    for (const std::shared_ptr<File>& revision : revisions)
        cache().removeNode(revision->getId());
    removeBo(file);
    const auto moved = std::dynamic_pointer_cast<File>(makeBoFromFile(target, parent));

    const path oldFolder = revisionsFolderOf(oldCopy);
    const path newFolder = revisionsFolderOf(target);
    const std::string newName = RevisionNames::plainName(target);
    boost::optional<FileException> failure;
    if (!revisions.empty()) {
        try {
            if (!op->find(newFolder))
                op->createFolder(path(), newFolder);
        } catch (const std::exception& e) {
            failure = FileException("Failed to make the revisions folder", wideOf(newFolder), std::wstring(),
                                    codeOf(e));
        }
    }
    if (!failure) {
        for (const std::shared_ptr<File>& revision : revisions) {
            // The stamp of its name, which is the one it keeps.
            const path from = revision->getFullPath();
            const path to = newFolder / (newName + "." + RevisionNames::stampOf(from.filename().string()));
            try {
                if (!op->moveFile(from, to))
                    throw FileException("The place of the revision is taken", wideOf(to), std::wstring(),
                                        ErrorCodes::kExists);
            } catch (const std::exception& e) {
                log << "revision not moved: code " << codeOf(e);
                if (!failure)
                    failure = FileException("Failed to move a revision of the file", wideOf(from), wideOf(to),
                                            codeOf(e));
            }
        }
    }
    if (moved)
        moved->forceDirty();

    // Only an empty folder goes: what stayed in it is kept.
    if (!revisions.empty() && oldFolder != newFolder) {
        try {
            if (op->listDirectory(oldFolder).empty() && op->isEmpty(oldFolder))
                op->removeFolder(oldFolder);
        } catch (const std::exception& e) {
            log << "old revisions folder kept: code " << codeOf(e);
        }
    }
    if (failure)
        throw *failure;
    return moved;
}

std::shared_ptr<Folder> VersionnedDeviceFileDao::moveItem(std::shared_ptr<Folder> parent,
                                                          std::shared_ptr<Folder> folder, const path& target)
{
    Lock lock(getMutex());
    QX_LOG_FUNCTION(log);
    // The revisions of the files below the folder move with it, first, so
    // that the subtree read again at its new place finds them.
    const std::shared_ptr<IFileOperator> op = getFileOperator();
    const path oldRevisions = makeRevisionPath(folder->getFullPath());
    const path newRevisions = makeRevisionPath(target);
    bool revisionsMoved = false;
    if (oldRevisions != folder->getFullPath() && op->find(oldRevisions) && !op->find(newRevisions)) {
        if (!op->find(newRevisions.parent_path()))
            op->createFolder(path(), newRevisions.parent_path());
        revisionsMoved = op->moveFolder(oldRevisions, newRevisions);
    }
    std::shared_ptr<Folder> moved;
    try {
        moved = DeviceFileDao::moveItem(parent, folder, target);
    } catch (...) {
        if (revisionsMoved && !op->moveFolder(newRevisions, oldRevisions))
            log << "revisions left at the new place";
        throw;
    }
    if (!moved && revisionsMoved && !op->moveFolder(newRevisions, oldRevisions))
        log << "revisions left at the new place";
    return moved;
}

} // namespace diskfiledao
} // namespace qx
