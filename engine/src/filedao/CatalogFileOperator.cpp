#include "filedao/CatalogFileOperator.h"

#include "dao/ContentDigest.h"
#include "dao/Conveyor.h"
#include "dao/IOutputStream.h"
#include "dao/SourceChangedException.h"
#include "dbg/Log.h"
#include "diskfiledao/SQLFileDriver.h"
#include "drivers/IFileDriver.h"
#include "filedao/CatalogContentDriver.h"
#include "filedao/EncyptionDecorator.h"
#include "filedao/PartialFileName.h"
#include "platform/ErrorCodes.h"
#include "tools/FileException.h"
#include "tools/FileSystemTools.h"
#include "tools/Strings.h"

#include <boost/filesystem/directory.hpp>
#include <boost/filesystem/operations.hpp>
#include <boost/thread/exceptions.hpp>

#include <algorithm>
#include <limits>
#include <cerrno>
#include <cstdio>
#include <stdexcept>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace qx {
namespace filedao {

using qx::drivers::FileAttributes;
using qx::platform::ErrorCodes;
using qx::tools::FileException;

namespace {

std::shared_ptr<IFileOperator> catalogSourceOperatorOf(const std::shared_ptr<qx::dao::Conveyor>& conveyor)
{
    std::shared_ptr<IFileOperator> source =
        conveyor ? std::dynamic_pointer_cast<IFileOperator>(conveyor->getSourceDriver()) : nullptr;
    if (!source)
        throw std::invalid_argument("CatalogFileOperator needs a conveyor whose source is a file operator");
    return source;
}

bool isDecimal(const std::string& text)
{
    if (text.empty() || text.size() > 9)
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// A stop on request or an interrupted worker is never tried again; nor is a
// source that changed while it was copied: a copy through a temporary would
// take whatever the changing file held at another moment, and the item
// would pass for stored. It ends as a failed item, and the next run takes
// it up again.
bool isNotRetried(const std::exception& e)
{
    if (qx::dao::Conveyor::changedWhileCopied(e))
        return true;
    const auto* file = dynamic_cast<const FileException*>(&e);
    return file && file->getErrorCode() == ErrorCodes::kInterrupted;
}

// The row is written from the source's attributes, the stored form's header
// announces the length the copy read: both speak of one content only when
// the source's own file (a plain file, or another store's stored form) did
// not change from before the attributes were read until the copy was made.
struct SourceStamp {
    bool read = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    struct timespec modified {};
    struct timespec changed {};
    bool operator==(const SourceStamp& o) const
    {
        return read && o.read && device == o.device && inode == o.inode && size == o.size &&
               modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec &&
               changed.tv_sec == o.changed.tv_sec && changed.tv_nsec == o.changed.tv_nsec;
    }
};

SourceStamp stampFrom(const struct stat& st)
{
    return SourceStamp{true, st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
}

SourceStamp stampOf(const boost::filesystem::path& source)
{
    struct stat st;
    return ::stat(source.c_str(), &st) == 0 ? stampFrom(st) : SourceStamp();
}

// A source whose status could not be read before is left to the copy's own
// checks (it fails to open, or the conveyor counts its bytes).
void checkUnchangedSince(const SourceStamp& before, const boost::filesystem::path& source,
                         const boost::filesystem::path& stored)
{
    if (!before.read || stampOf(source) == before)
        return;
    throw qx::dao::SourceChangedException("The source changed while it was copied",
                                          qx::tools::widen(source.string()), qx::tools::widen(stored.string()));
}

int fileCodeOf(const std::exception& e)
{
    const auto* file = dynamic_cast<const FileException*>(&e);
    return file ? file->getErrorCode() : -1;
}

// A folder of numbered contents is the store's own: closed to other users
// (0700) where the file system keeps modes, as the mirror folder it lies in.
void closeToOthers(const boost::filesystem::path& folder)
{
    struct stat st;
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
        (st.st_mode & 077) == 0)
        return;
    if (::chmod(folder.c_str(), st.st_mode & 0700) != 0) {
        qx::dbg::Log log("CatalogFileOperator::closeToOthers");
        log << "mode not changed: " << errno;
    }
}

// A private temporary file that is removed when the guard goes.
class TemporaryCopy {
  public:
    TemporaryCopy()
        : m_path(boost::filesystem::path(qx::tools::FileSystemTools::getTempPath()) /
                 boost::filesystem::unique_path("qxcat-%%%%-%%%%-%%%%-%%%%"))
    {
    }
    ~TemporaryCopy()
    {
        boost::system::error_code ec;
        boost::filesystem::remove(m_path, ec);
        if (ec) {
            qx::dbg::Log log("TemporaryCopy::~TemporaryCopy");
            log << "temporary copy not removed: " << ec.value();
        }
    }
    const boost::filesystem::path& path() const { return m_path; }

  private:
    boost::filesystem::path m_path;
};

} // namespace

CatalogFileOperator::CatalogFileOperator(std::shared_ptr<qx::drivers::IFileDriver> physicalDriver,
                                         std::shared_ptr<qx::drivers::IFileDriver> catalogueDriver,
                                         const path& root, const path& temporaryFolder)
    : m_physical(std::move(physicalDriver)), m_catalogue(std::move(catalogueDriver)), m_root(root),
      m_temporaryFolder(temporaryFolder)
{
    if (!m_physical || !m_catalogue)
        throw std::invalid_argument("CatalogFileOperator needs a physical and a catalogue driver");
    m_sql = std::dynamic_pointer_cast<qx::diskfiledao::SQLFileDriver>(m_catalogue);
    m_enciphering = std::dynamic_pointer_cast<EncyptionDecorator>(m_physical);
    m_content = std::make_shared<CatalogContentDriver>(m_physical, m_sql, m_root);
    if (m_sql) {
        // A rollback of the catalogue's batch takes the contents written
        // for its rows along (only those).
        const std::shared_ptr<qx::drivers::IFileDriver> physical = m_physical;
        m_sql->setContentRemover([physical](const path& stored) { physical->removeFile(stored); });
    }
    boost::system::error_code ec;
    if (!m_root.empty() && !boost::filesystem::exists(m_root, ec))
        qx::tools::FileSystemTools::create_directories(qx::tools::widen(m_root.string()));
}

CatalogFileOperator::~CatalogFileOperator() = default;

std::shared_ptr<qx::drivers::IDriver> CatalogFileOperator::getDriver() const
{
    return m_content;
}

CatalogFileOperator::path CatalogFileOperator::getPhysicalPathFromCatalogID(const path& root, unsigned int id)
{
    char folder[16];
    std::snprintf(folder, sizeof folder, "%08u", id / kIdsPerFolder);
    return root / folder / std::to_string(id % kIdsPerFolder);
}

unsigned int CatalogFileOperator::getCatalogIDFromPhysicalPath(const path& file)
{
    const std::string name = file.filename().string();
    const std::string folder = file.parent_path().filename().string();
    if (!isDecimal(name) || !isDecimal(folder))
        throw std::invalid_argument("Not a numbered content path");
    return static_cast<unsigned int>(std::stoul(folder)) * kIdsPerFolder +
           static_cast<unsigned int>(std::stoul(name));
}

CatalogFileOperator::path CatalogFileOperator::getPhysicalPathFromCatalogID(unsigned int id) const
{
    return getPhysicalPathFromCatalogID(m_root, id);
}

unsigned int CatalogFileOperator::catalogIdOf(const path& file) const
{
    // The row's id is all that is asked: its look-up, not the whole row.
    if (m_sql) {
        const long long row = m_sql->getFileId(file);
        if (row <= 0)
            throw std::invalid_argument("Path doesn't exist");
        if (row > static_cast<long long>(std::numeric_limits<unsigned int>::max()))
            throw FileException("Catalogue: a row has no usable id", std::wstring(), std::wstring(), ErrorCodes::kIo);
        return static_cast<unsigned int>(row);
    }
    const std::string id = m_catalogue->getFileAttributes(file).catalogID;
    if (!isDecimal(id))
        throw FileException("Catalogue: a row has no usable id", std::wstring(), std::wstring(), ErrorCodes::kIo);
    return static_cast<unsigned int>(std::stoul(id));
}

CatalogFileOperator::path CatalogFileOperator::getPhysicalPathFromLogicalPath(const path& file) const
{
    if (m_catalogue->isDirectory(file))
        return file;
    return getPhysicalPathFromCatalogID(catalogIdOf(file));
}

long long CatalogFileOperator::largestStoredId(const path& root)
{
    namespace fs = boost::filesystem;
    boost::system::error_code ec;
    if (!fs::exists(root, ec)) {
        if (ec && ec != boost::system::errc::no_such_file_or_directory)
            throw FileException("The numbered contents cannot be looked at", qx::tools::widen(root.string()),
                                std::wstring(), ErrorCodes::fromErrno(ec.value()));
        return -1;
    }
    // The folders by number, the highest first: the first that holds a
    // numbered name holds the largest id.
    std::vector<unsigned long> folders;
    fs::directory_iterator it(root, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (isDecimal(name))
            folders.push_back(std::stoul(name));
    }
    if (ec)
        throw FileException("The numbered contents cannot be looked at", qx::tools::widen(root.string()),
                            std::wstring(), ErrorCodes::fromErrno(ec.value()));
    std::sort(folders.rbegin(), folders.rend());
    for (unsigned long folder : folders) {
        char name[16];
        std::snprintf(name, sizeof name, "%08lu", folder);
        long long largest = -1;
        for (fs::directory_iterator entry(root / name, ec); !ec && entry != end; entry.increment(ec)) {
            // A content, or what an interrupted write of one left (its
            // number, a dot, ...): the number is taken either way.
            std::string leaf = entry->path().filename().string();
            const std::string::size_type dot = leaf.find('.');
            if (dot != std::string::npos)
                leaf = leaf.substr(0, dot);
            if (isDecimal(leaf))
                largest = std::max(largest, std::stoll(leaf));
        }
        if (ec)
            throw FileException("The numbered contents cannot be looked at", qx::tools::widen(root.string()),
                                std::wstring(), ErrorCodes::fromErrno(ec.value()));
        if (largest >= 0)
            return static_cast<long long>(folder) * kIdsPerFolder + largest;
    }
    return -1;
}

bool CatalogFileOperator::holdsNumberedContent(const path& root)
{
    try {
        return largestStoredId(root) >= 0;
    } catch (const std::exception&) {
        return true; // what cannot be looked at may hold contents
    }
}

long long CatalogFileOperator::storedFloor()
{
    if (!m_floorKnown) {
        m_floor = std::max(m_floor, largestStoredId(m_root));
        m_floorKnown = true;
    }
    return m_floor;
}

CatalogFileOperator::path CatalogFileOperator::newContentFor(const path& stored)
{
    const path unnamed = m_physical->createUnnamedFile(stored);
    if (unnamed.empty()) {
        m_unnamedRefused = true;
        return m_physical->createNewFile(stored) ? stored : path();
    }
    // Named at the end where nothing lies (the link never replaces); what
    // lies there already makes the caller take another number at once.
    struct stat st;
    if (::lstat(stored.c_str(), &st) == 0) {
        m_physical->removeFile(unnamed);
        return path();
    }
    return unnamed;
}

void CatalogFileOperator::nameContent(const path& written, const path& stored)
{
    if (written == stored)
        return;
    if (!m_physical->moveNewFile(written, stored))
        throw FileException("The content's number was taken meanwhile", std::wstring(), std::wstring(),
                            ErrorCodes::kExists);
}

CatalogFileOperator::path CatalogFileOperator::newRowAndContent(const path& file, path* written)
{
    QX_LOG_FUNCTION(log);
    for (int attempt = 0;; ++attempt) {
        const long long floor = storedFloor();
        if (m_sql)
            m_sql->createEmptyFileAbove(file, floor);
        else
            m_catalogue->createEmptyFile(file);
        unsigned int id = 0;
        path stored;
        bool made = false;
        try {
            id = catalogIdOf(file);
            m_floor = std::max(m_floor, static_cast<long long>(id));
            stored = getPhysicalPathFromCatalogID(id);
            if (!m_physical->find(stored.parent_path())) {
                m_physical->createFolder(stored.parent_path());
                closeToOthers(stored.parent_path());
            }
            // Never over what lies there: it may be the only copy of a file
            // whose row was lost.
            if (written) {
                *written = newContentFor(stored);
                made = !written->empty();
            } else {
                made = m_physical->createNewFile(stored);
            }
        } catch (...) {
            try {
                m_catalogue->removeFile(file);
            } catch (const std::exception& e) {
                log << "row not removed: code " << fileCodeOf(e);
            }
            throw;
        }
        if (made) {
            log << "catalogue id " << id;
            // A content given to a writer is noted once it is written.
            if (m_sql && !written)
                m_sql->noteCreatedContent(stored);
            return stored;
        }
        log << "catalogue id " << id << " names a content that lies there already: a number above it";
        m_catalogue->removeFile(file);
        m_floorKnown = false;
        if (attempt == 7)
            throw FileException("No free number for a new content", std::wstring(), std::wstring(),
                                ErrorCodes::kExists);
    }
}

void CatalogFileOperator::removeQuietly(const path& stored)
{
    if (stored.empty())
        return;
    try {
        if (m_physical->find(stored))
            m_physical->removeFile(stored);
    } catch (const std::exception& e) {
        qx::dbg::Log log("CatalogFileOperator::removeQuietly");
        log << "content not removed: code " << fileCodeOf(e);
    }
}

FileAttributes CatalogFileOperator::conveyThroughTemporary(const std::shared_ptr<qx::dao::Conveyor>& conveyor,
                                                           const std::shared_ptr<IFileOperator>& sourceOperator,
                                                           const path& source, const path& written,
                                                           const path& stored)
{
    // On the computer, in the private temporary folder: a plain copy of the
    // source never reaches the device.
    TemporaryCopy temporary;
    const path real = sourceOperator->getRealUri(source);
    const SourceStamp before = stampOf(real);
    const FileAttributes attributes = sourceOperator->getFileStatus(source);
    qx::tools::FileSystemTools::copy_file(qx::tools::widen(real.string()),
                                          qx::tools::widen(temporary.path().string()));
    // The temporary is what gets stored: the row speaks for it only when
    // the source did not change while it was copied there.
    checkUnchangedSince(before, real, stored);
    conveyor->conveyToRename(temporary.path(), written, stored);
    return attributes;
}

void CatalogFileOperator::offerPrepared(std::unique_ptr<AddReadAhead::Prepared> prepared)
{
    m_offered = std::move(prepared);
}

bool CatalogFileOperator::takesPrepared() const
{
    return !m_unnamedRefused && m_enciphering != nullptr;
}

void CatalogFileOperator::writePrepared(const AddReadAhead::Prepared& prepared, const path& written)
{
    // Below the encipherer: the bytes are its form already. The stream is
    // the driver's current one, so a stop reaches it as it reaches a copy.
    const qx::dao::HeldBytes& bytes = prepared.stored;
    const std::uint64_t size = bytes.size();
    const std::shared_ptr<qx::dao::IOutputStream> out =
        m_enciphering->getWrappedDriver()->newOutputStream(written, static_cast<unsigned long>(size), false);
    // Mode and times on the descriptor as it closes: no look at the source
    // and no time set by path.
    const bool kept = out->keepSourceStatus(prepared.opened);
    // Written in the conveyor's blocks, gathered from the held ones (the
    // stored form is enciphered: the copy needs no wiping).
    std::vector<char>& block = m_preparedBlock;
    block.resize(qx::dao::Conveyor::kBlockSize);
    const std::uint64_t header = size - prepared.plainSize;
    for (std::uint64_t at = 0; at < size;) {
        const std::size_t n = bytes.copy(at, block.data(), block.size());
        out->write(block.data(), static_cast<int>(n));
        at += n;
        qx::dao::Conveyor::blockCopied(prepared.source, at > header ? at - header : 0);
    }
    if (!kept)
        keepSourceMode(prepared.attributes, prepared.source, written);
}

void CatalogFileOperator::keepSourceMode(const FileAttributes& attributes, const path& source, const path& stored)
{
    // The stored file takes its source's permission bits (and times), so a
    // restore gives them back where the device keeps modes; a failure only
    // leaves it as made.
    try {
        m_physical->postCopyAttributes(attributes, source, stored);
    } catch (const std::exception& e) {
        qx::dbg::Log log("CatalogFileOperator::keepSourceMode");
        log << "not kept: code " << fileCodeOf(e);
    }
}

std::string CatalogFileOperator::storedMd5(const path& written, const std::function<std::string()>& known) const
{
    const std::string md5 = m_content->writtenMd5(written);
    return qx::dao::ContentDigest::keptForm(contentDigest().get(), md5.empty() ? known() : md5);
}

std::shared_ptr<const qx::dao::ContentDigest> CatalogFileOperator::contentDigest() const
{
    const auto catalogue = std::dynamic_pointer_cast<qx::diskfiledao::SQLFileDriver>(m_catalogue);
    return catalogue ? catalogue->getContentDigest() : nullptr;
}

std::shared_ptr<void> CatalogFileOperator::holdReads() const
{
    return m_sql ? m_sql->holdReads() : nullptr;
}

void CatalogFileOperator::writeRowFromSource(const path& destination, const FileAttributes& source,
                                             const path& stored, const std::string& md5)
{
    FileAttributes row = m_catalogue->getFileAttributes(destination);
    row.externUri = stored;
    row.size = source.size;
    row.lastWriteTime = source.lastWriteTime;
    row.lastAccessTime = source.lastAccessTime;
    row.creationTime = source.creationTime;
    row.md5 = md5;
    m_catalogue->setFileAttributes(destination, row);
}

void CatalogFileOperator::createFile(std::shared_ptr<qx::dao::Conveyor> conveyor, const path& source,
                                     const path& destination)
{
    QX_LOG_FUNCTION(log);
    const std::shared_ptr<IFileOperator> sourceOperator = catalogSourceOperatorOf(conveyor);
    const path real = sourceOperator->getRealUri(source);
    std::unique_ptr<AddReadAhead::Prepared> prepared = std::move(m_offered);
    if (prepared && prepared->source != real)
        prepared.reset();
    // Where the device can, the content is written with no name and takes
    // its number only once whole: a crash meanwhile leaves no half content.
    path written;
    const path stored = newRowAndContent(destination, &written);
    bool named = written == stored;
    try {
        try {
            FileAttributes attributes;
            std::string md5;
            if (prepared && !named && m_enciphering) {
                // Read ahead: the same checks, the copy's own made there.
                if (prepared->failure)
                    std::rethrow_exception(prepared->failure);
                writePrepared(*prepared, written);
                checkUnchangedSince(stampFrom(prepared->before), real, stored);
                attributes = prepared->attributes;
                md5 = qx::dao::ContentDigest::keptForm(contentDigest().get(), prepared->md5);
                prepared.reset();
            } else {
                const SourceStamp before = stampOf(real);
                // The copy digests what it writes: the source is read for its
                // digest only where the copy gave none.
                attributes = sourceOperator->getFileStatus(source);
                // A read-back left for later reads the content by its number.
                conveyor->conveyToRename(real, written, stored);
                checkUnchangedSince(before, real, stored);
                keepSourceMode(attributes, real, written);
                md5 = storedMd5(written, [&] { return sourceOperator->getFileAttributes(source).md5; });
            }
            nameContent(written, stored);
            named = true;
            writeRowFromSource(destination, attributes, stored, md5);
        } catch (const std::exception& e) {
            prepared.reset();
            if (isNotRetried(e))
                throw;
            log << "second attempt after code " << fileCodeOf(e);
            removeQuietly(named ? stored : written);
            // The number is this row's: made again, still only where
            // nothing lies.
            written = newContentFor(stored);
            named = written == stored;
            if (written.empty())
                throw FileException("The content's number was taken meanwhile", std::wstring(), std::wstring(),
                                    ErrorCodes::kExists);
            const FileAttributes attributes =
                conveyThroughTemporary(conveyor, sourceOperator, source, written, stored);
            const std::string md5 = storedMd5(written, [] { return std::string(); });
            nameContent(written, stored);
            named = true;
            writeRowFromSource(destination, attributes, stored, md5);
        }
        if (m_sql)
            m_sql->noteCreatedContent(stored);
    } catch (...) {
        // Only what this row made: a content with no name yet, or the one
        // at its number; never what took the number meanwhile.
        if (!written.empty())
            removeQuietly(named ? stored : written);
        if (m_sql)
            m_sql->forgetCreatedContent(stored);
        try {
            m_catalogue->removeFile(destination);
        } catch (const std::exception& e) {
            log << "row not removed: code " << fileCodeOf(e);
        }
        throw;
    }
}

void CatalogFileOperator::updateFile(std::shared_ptr<File>, std::shared_ptr<File>,
                                     std::shared_ptr<qx::dao::Conveyor> conveyor, const path& source,
                                     const path& destination)
{
    QX_LOG_FUNCTION(log);
    const std::shared_ptr<IFileOperator> sourceOperator = catalogSourceOperatorOf(conveyor);
    const unsigned int id = catalogIdOf(destination);
    log << "catalogue id " << id;
    const path stored = getPhysicalPathFromCatalogID(id);
    path partial;
    for (int attempt = 0; attempt < 8 && partial.empty(); ++attempt) {
        const path candidate = PartialFileName::make(stored);
        if (!m_physical->find(candidate))
            partial = candidate;
    }
    if (partial.empty())
        throw FileException("No free temporary name beside the content", std::wstring(), std::wstring(),
                            ErrorCodes::kExists);
    try {
        const path real = sourceOperator->getRealUri(source);
        FileAttributes attributes;
        try {
            const SourceStamp before = stampOf(real);
            // The row keeps the digest of what was written, never the
            // source's: its status alone is read.
            attributes = sourceOperator->getFileStatus(source);
            conveyor->convey(real, partial);
            checkUnchangedSince(before, real, partial);
        } catch (const std::exception& e) {
            if (isNotRetried(e))
                throw;
            log << "second attempt after code " << fileCodeOf(e);
            removeQuietly(partial);
            attributes = conveyThroughTemporary(conveyor, sourceOperator, source, partial, partial);
        }
        keepSourceMode(attributes, real, partial);
        const std::string md5 = storedMd5(partial, [] { return std::string(); });
        if (!m_physical->moveFile(partial, stored))
            throw FileException("The new content could not replace the old one", std::wstring(), std::wstring(),
                                ErrorCodes::kIo);
        writeRowFromSource(destination, attributes, stored, md5);
    } catch (...) {
        removeQuietly(partial);
        throw;
    }
}

void CatalogFileOperator::copyFile(const path& from, const path& to)
{
    QX_LOG_FUNCTION(log);
    const FileAttributes source = m_catalogue->getFileAttributes(from);
    const path sourceStored = getPhysicalPathFromCatalogID(catalogIdOf(from));
    const path stored = newRowAndContent(to);
    try {
        // The enciphered bytes as they are: same key, same content; they
        // replace the empty file made for them.
        m_physical->directCopy(sourceStored, stored);
        writeRowFromSource(to, source, stored, source.md5);
    } catch (...) {
        removeQuietly(stored);
        if (m_sql)
            m_sql->forgetCreatedContent(stored);
        try {
            m_catalogue->removeFile(to);
        } catch (const std::exception& e) {
            log << "row not removed: code " << fileCodeOf(e);
        }
        throw;
    }
}

FileAttributes CatalogFileOperator::getFileAttributes(const path& file) const
{
    return m_catalogue->getFileAttributes(file);
}

FileAttributes CatalogFileOperator::setFileAttributes(const path& file, const FileAttributes& attributes)
{
    return m_catalogue->setFileAttributes(file, attributes);
}

void CatalogFileOperator::createFolder(const path&, const path& destination)
{
    m_catalogue->createFolder(destination);
}

bool CatalogFileOperator::removeFile(const path& file)
{
    QX_LOG_FUNCTION(log);
    const path stored = getPhysicalPathFromCatalogID(catalogIdOf(file));
    // The row goes only with its content: a row without content would be a
    // file that cannot be restored.
    if (m_physical->find(stored) && !m_physical->removeFile(stored)) {
        log << "content not removed";
        return false;
    }
    return m_catalogue->removeFile(file);
}

bool CatalogFileOperator::removeTree(const path& folder)
{
    for (const path& entry : m_catalogue->listDirectory(folder)) {
        const bool removed = m_catalogue->isDirectory(entry) ? removeTree(entry) : removeFile(entry);
        if (!removed)
            return false;
    }
    return true;
}

bool CatalogFileOperator::removeFolder(const path& folder)
{
    if (!m_catalogue->find(folder))
        return false;
    if (!removeTree(folder))
        return false;
    return m_catalogue->removeFolder(folder);
}

bool CatalogFileOperator::moveFile(const path& from, const path& to)
{
    return m_catalogue->moveFile(from, to);
}

bool CatalogFileOperator::moveFolder(const path& from, const path& to)
{
    return m_catalogue->moveFolder(from, to);
}

std::list<CatalogFileOperator::path> CatalogFileOperator::listDirectory(const path& folder) const
{
    if (folder.empty())
        return std::list<path>();
    return m_catalogue->listDirectory(folder);
}

std::list<qx::drivers::ListedEntry> CatalogFileOperator::listEntries(const path& folder) const
{
    if (folder.empty())
        return std::list<qx::drivers::ListedEntry>();
    return m_catalogue->listEntries(folder);
}

bool CatalogFileOperator::isEmpty(const path& file) const
{
    return m_catalogue->isEmpty(file);
}

bool CatalogFileOperator::isDirectory(const path& file) const
{
    return m_catalogue->isDirectory(file);
}

bool CatalogFileOperator::find(const path& file) const
{
    return m_catalogue->find(file);
}

CatalogFileOperator::path CatalogFileOperator::getRealUri(const path& file) const
{
    return getPhysicalPathFromLogicalPath(file);
}

bool CatalogFileOperator::isPathTargetable(const path& file) const
{
    return m_catalogue->isPathTargetable(file);
}

bool CatalogFileOperator::isPathEquivalent(const path& first, const path& second) const
{
    return m_catalogue->isPathEquivalent(first, second);
}

std::list<qx::tools::FileSystemTools::LogicalDrive> CatalogFileOperator::getLogicalDrives() const
{
    return m_physical->getLogicalDrives();
}

} // namespace filedao
} // namespace qx
