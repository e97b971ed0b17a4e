#include "filedao/FileOperator.h"

#include "dao/Conveyor.h"
#include "dbg/Log.h"
#include "drivers/DriverCapabilities.h"
#include "drivers/IFileDriver.h"
#include "drivers/TransactionManager.h"
#include "filedao/PartialFileName.h"
#include "platform/ErrorCodes.h"
#include "tools/FileException.h"
#include "tools/Strings.h"

#include <stdexcept>
#include <typeinfo>
#include <sys/stat.h>

namespace qx {
namespace filedao {

using qx::drivers::FileAttributes;

namespace {

std::shared_ptr<IFileOperator> sourceOperatorOf(const std::shared_ptr<qx::dao::Conveyor>& conveyor)
{
    std::shared_ptr<IFileOperator> source =
        conveyor ? std::dynamic_pointer_cast<IFileOperator>(conveyor->getSourceDriver()) : nullptr;
    if (!source)
        throw std::invalid_argument("FileOperator needs a conveyor whose source is a file operator");
    return source;
}

} // namespace

FileOperator::FileOperator(std::shared_ptr<qx::drivers::IFileDriver> driver)
    : m_driver(std::move(driver))
{
    if (!m_driver)
        throw std::invalid_argument("FileOperator needs a driver");
    qx::drivers::TransactionManager::getInstance()->registerDriver(m_driver);
}

FileOperator::~FileOperator()
{
    try {
        qx::drivers::TransactionManager::getInstance()->unregisterDriver(m_driver);
    } catch (...) {
    }
}

std::shared_ptr<qx::drivers::IDriver> FileOperator::getDriver() const
{
    return m_driver;
}

FileAttributes FileOperator::getFileAttributes(const path& file) const
{
    return m_driver->getFileAttributes(file);
}

FileAttributes FileOperator::getFileStatus(const path& file) const
{
    return m_driver->getFileStatus(file);
}

FileAttributes FileOperator::setFileAttributes(const path& file, const FileAttributes& attributes)
{
    return m_driver->setFileAttributes(file, attributes);
}

void FileOperator::removeQuietly(const path& file)
{
    try {
        m_driver->removeFile(file);
    } catch (...) {
    }
}

void FileOperator::createFile(std::shared_ptr<qx::dao::Conveyor> conveyor, const path& source,
                              const path& destination)
{
    QX_LOG_FUNCTION(log);
    const std::shared_ptr<IFileOperator> sourceOperator = sourceOperatorOf(conveyor);
    // Written whole with no name (or, where the store cannot, under a
    // temporary name), then named: a copy cut off (a crash, a kill, a power
    // cut) never lies under the file's own name.
    path partial = m_driver->createUnnamedFile(destination);
    for (int attempt = 0; partial.empty(); ++attempt) {
        if (attempt == 8)
            throw qx::tools::FileException("No free temporary name beside the destination",
                                           qx::tools::widen(destination.string()), std::wstring(),
                                           qx::platform::ErrorCodes::kExists);
        const path candidate = PartialFileName::make(destination);
        if (m_driver->createNewFile(candidate))
            partial = candidate;
    }
    try {
        // Between two drivers of described streams, the copy's stream takes
        // the source's times and mode from the status its source stream read
        // as it opened: the source's status is not read before. Otherwise
        // (and from a store whose files are not its paths' own) the source's
        // attributes are read before the content, so that a source changed
        // meanwhile is older in its copy than it is, never newer.
        const bool described = typeid(*sourceOperator) == typeid(FileOperator) &&
                               sourceOperator->getDriver()->getCapabilities()->areStreamsDescribed() &&
                               m_driver->getCapabilities()->areStreamsDescribed();
        FileAttributes attributes;
        if (!described) {
            attributes = sourceOperator->getFileAttributes(source);
            m_driver->preCopyAttributes(attributes, source, partial);
        }
        if (!conveyor->conveyToRename(sourceOperator->getRealUri(source), partial, destination, described)) {
            if (described)
                attributes = sourceOperator->getFileAttributes(source);
            m_driver->postCopyAttributes(attributes, source, partial);
        }
        // Never over a file that exists: what lies there may be the only copy.
        if (!m_driver->moveNewFile(partial, destination))
            throw qx::tools::FileException("Failed to create file: it already exists",
                                           qx::tools::widen(destination.string()), std::wstring(),
                                           qx::platform::ErrorCodes::kExists);
    } catch (...) {
        removeQuietly(partial);
        PartialFileName::rethrowNamed(partial, destination);
    }
}

void FileOperator::createFolder(const path& source, const path& destination)
{
    m_driver->createFolder(destination);
    // The source folder's permission bits, set-id bits dropped, and always
    // the owner's (the backup writes into its folders); a volume that keeps
    // no modes refuses and the folder stays as made.
    struct stat st;
    if (!source.empty() && ::stat(source.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        ::chmod(destination.c_str(), (st.st_mode & 07777 & ~static_cast<mode_t>(S_ISUID | S_ISGID)) | 0700);
}

bool FileOperator::removeFile(const path& file)
{
    return m_driver->removeFile(file);
}

bool FileOperator::removeFolder(const path& folder)
{
    return m_driver->removeFolder(folder);
}

FileOperator::path FileOperator::newPartialPath(const path& destination) const
{
    // A name already taken (by a user's file, however unlikely) is never
    // reused: creating the temporary would replace that file.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const path partial = PartialFileName::make(destination);
        if (!m_driver->find(partial))
            return partial;
    }
    throw qx::tools::FileException("No free temporary name beside the destination",
                                   qx::tools::widen(destination.string()), std::wstring(),
                                   qx::platform::ErrorCodes::kExists);
}

void FileOperator::updateFile(std::shared_ptr<File>, std::shared_ptr<File>,
                              std::shared_ptr<qx::dao::Conveyor> conveyor, const path& source,
                              const path& destination)
{
    QX_LOG_FUNCTION(log);
    const std::shared_ptr<IFileOperator> sourceOperator = sourceOperatorOf(conveyor);
    const path partial = newPartialPath(destination);
    m_driver->createEmptyFile(partial);
    try {
        const FileAttributes attributes = sourceOperator->getFileAttributes(source);
        m_driver->preCopyAttributes(attributes, source, partial);
        conveyor->convey(source, partial);
        m_driver->postCopyAttributes(attributes, source, partial);
        m_driver->moveFile(partial, destination);
    } catch (...) {
        removeQuietly(partial);
        PartialFileName::rethrowNamed(partial, destination);
    }
}

bool FileOperator::isTakenByAnother(const path& from, const path& to) const
{
    return m_driver->find(to) && !m_driver->isPathEquivalent(from, to);
}

bool FileOperator::moveFile(const path& from, const path& to)
{
    if (isTakenByAnother(from, to))
        return false;
    return m_driver->moveFile(from, to);
}

bool FileOperator::moveFolder(const path& from, const path& to)
{
    if (isTakenByAnother(from, to))
        return false;
    return m_driver->moveFolder(from, to);
}

void FileOperator::copyFile(const path& from, const path& to)
{
    m_driver->directCopy(from, to);
}

std::list<FileOperator::path> FileOperator::listDirectory(const path& folder) const
{
    return m_driver->listDirectory(folder);
}

std::list<qx::drivers::ListedEntry> FileOperator::listEntries(const path& folder) const
{
    return m_driver->listEntries(folder);
}

bool FileOperator::isEmpty(const path& file) const
{
    return m_driver->isEmpty(file);
}

bool FileOperator::isDirectory(const path& file) const
{
    return m_driver->isDirectory(file);
}

bool FileOperator::find(const path& file) const
{
    return m_driver->find(file);
}

FileOperator::path FileOperator::getRealUri(const path& file) const
{
    return file;
}

bool FileOperator::isPathTargetable(const path& file) const
{
    return m_driver->isPathTargetable(file);
}

bool FileOperator::isPathEquivalent(const path& first, const path& second) const
{
    return m_driver->isPathEquivalent(first, second);
}

std::list<qx::tools::FileSystemTools::LogicalDrive> FileOperator::getLogicalDrives() const
{
    return m_driver->getLogicalDrives();
}

} // namespace filedao
} // namespace qx
