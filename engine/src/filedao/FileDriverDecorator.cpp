/*
 * Forwards driver calls to one wrapped driver, so that a subclass can change a single operation
 * and inherit the rest. Arguments go down and answers come back on the caller's thread, with no
 * caching or retry in between, and an exception from the wrapped driver passes straight through.
 * Two answers are adjusted on the way back, the capabilities and the listed entries, both governed
 * by the virtual passesListedAttributes(). The wrapped driver is given no reference to the
 * decorator: when it uses one of its own operations inside another, a subclass's override of that
 * operation is not consulted.
 */
#include "filedao/FileDriverDecorator.h"

#include "drivers/DriverCapabilities.h"

#include <stdexcept>

namespace qx {
namespace filedao {

using qx::drivers::FileAttributes;

FileDriverDecorator::FileDriverDecorator(std::shared_ptr<qx::drivers::IFileDriver> wrapped)
    : m_wrapped(std::move(wrapped))
{
    // Tests the member, because the parameter has been moved from by now. Past this point the
    // pointer is not null, which is why the forwarding methods use it unchecked.
    if (!m_wrapped)
        throw std::invalid_argument("FileDriverDecorator needs a driver");
}

FileDriverDecorator::~FileDriverDecorator() = default;

std::shared_ptr<qx::drivers::DriverCapabilities> FileDriverDecorator::getCapabilities() const
{
    // Must not be null, since it is read just below.
    std::shared_ptr<qx::drivers::DriverCapabilities> capabilities = m_wrapped->getCapabilities();
    // The status a wrapped stream tells may not be that of the decorated
    // file (a catalogue's content file is not its item).
    if (capabilities->areStreamsDescribed() && !passesListedAttributes()) {
        // A copy, because the wrapped driver may hand out the same object to other callers, and
        // clearing the flag on it would change what they see. When no change is needed, the
        // wrapped driver's own object is returned instead.
        capabilities = std::make_shared<qx::drivers::DriverCapabilities>(*capabilities);
        capabilities->setStreamsDescribed(false);
    }
    return capabilities;
}

void FileDriverDecorator::directCopy(const path& source, const path& destination)
{
    m_wrapped->directCopy(source, destination);
}

std::shared_ptr<qx::dao::IInputStream> FileDriverDecorator::newInputStream(const path& file)
{
    return m_wrapped->newInputStream(file);
}

std::shared_ptr<qx::dao::IOutputStream> FileDriverDecorator::newOutputStream(const path& file, unsigned long size,
                                                                               bool verify)
{
    return m_wrapped->newOutputStream(file, size, verify);
}

void FileDriverDecorator::readFromInputStream(const path& file, std::shared_ptr<qx::dao::IInputStream> stream)
{
    m_wrapped->readFromInputStream(file, std::move(stream));
}

void FileDriverDecorator::writeToOutputStream(const path& file, std::shared_ptr<qx::dao::IOutputStream> stream)
{
    m_wrapped->writeToOutputStream(file, std::move(stream));
}

bool FileDriverDecorator::find(const path& file) const
{
    return m_wrapped->find(file);
}

void FileDriverDecorator::clearStop()
{
    m_wrapped->clearStop();
}

// Reaches the wrapped driver only; a subclass with long work of its own has to override this to be
// stopped too.
void FileDriverDecorator::stop()
{
    m_wrapped->stop();
}

std::string FileDriverDecorator::getSHA256(const path& file, bool uncached) const
{
    return m_wrapped->getSHA256(file, uncached);
}

FileAttributes FileDriverDecorator::getFileAttributes(const path& file) const
{
    return m_wrapped->getFileAttributes(file);
}

FileAttributes FileDriverDecorator::setFileAttributes(const path& file, const FileAttributes& attributes)
{
    return m_wrapped->setFileAttributes(file, attributes);
}

std::string FileDriverDecorator::getFileMD5(const path& file) const
{
    return m_wrapped->getFileMD5(file);
}

std::list<qx::tools::FileSystemTools::LogicalDrive> FileDriverDecorator::getLogicalDrives() const
{
    return m_wrapped->getLogicalDrives();
}

bool FileDriverDecorator::isDirectory(const path& file) const
{
    return m_wrapped->isDirectory(file);
}

// The paths come back as the wrapped driver names them, so a subclass that translates paths on the
// way in has to translate these back.
std::list<FileDriverDecorator::path> FileDriverDecorator::listDirectory(const path& folder) const
{
    return m_wrapped->listDirectory(folder);
}

std::list<qx::drivers::ListedEntry> FileDriverDecorator::listEntries(const path& folder) const
{
    std::list<qx::drivers::ListedEntry> entries = m_wrapped->listEntries(folder);
    // Only the flag is cleared: a listing of three entries still returns three, each now marked as
    // carrying no attributes, so that a reader asks getFileAttributes, where a subclass's changes
    // apply.
    if (!passesListedAttributes())
        for (qx::drivers::ListedEntry& entry : entries)
            entry.hasAttributes = false;
    return entries;
}

bool FileDriverDecorator::isEmpty(const path& file) const
{
    return m_wrapped->isEmpty(file);
}

bool FileDriverDecorator::isPathEquivalent(const path& first, const path& second) const
{
    return m_wrapped->isPathEquivalent(first, second);
}

bool FileDriverDecorator::isPathTargetable(const path& file) const
{
    return m_wrapped->isPathTargetable(file);
}

void FileDriverDecorator::preCopyAttributes(const FileAttributes& attributes, const path& source,
                                            const path& destination)
{
    m_wrapped->preCopyAttributes(attributes, source, destination);
}

void FileDriverDecorator::postCopyAttributes(const FileAttributes& attributes, const path& source,
                                             const path& destination)
{
    m_wrapped->postCopyAttributes(attributes, source, destination);
}

bool FileDriverDecorator::removeFile(const path& file)
{
    return m_wrapped->removeFile(file);
}

bool FileDriverDecorator::removeFolder(const path& folder)
{
    return m_wrapped->removeFolder(folder);
}

void FileDriverDecorator::createEmptyFile(const path& file)
{
    m_wrapped->createEmptyFile(file);
}

void FileDriverDecorator::createFolder(const path& folder)
{
    m_wrapped->createFolder(folder);
}

bool FileDriverDecorator::moveFile(const path& from, const path& to)
{
    return m_wrapped->moveFile(from, to);
}

bool FileDriverDecorator::moveNewFile(const path& from, const path& to)
{
    return m_wrapped->moveNewFile(from, to);
}

// The path returned is the wrapped driver's choice and, as with listDirectory, is not translated
// here.
FileDriverDecorator::path FileDriverDecorator::createUnnamedFile(const path& file)
{
    return m_wrapped->createUnnamedFile(file);
}

bool FileDriverDecorator::moveFolder(const path& from, const path& to)
{
    return m_wrapped->moveFolder(from, to);
}

std::shared_ptr<qx::drivers::ITransaction> FileDriverDecorator::makeTransaction() const
{
    return m_wrapped->makeTransaction();
}

} // namespace filedao
} // namespace qx
