#include "diskfiledao/DiskFileDriver.h"

#include "dao/DigestAside.h"
#include "dao/EvpDigest.h"
#include "dbg/Log.h"
#include "diskfiledao/DeviceFolders.h"
#include "diskfiledao/InputDiskFileStream.h"
#include "diskfiledao/OutputDiskFileStream.h"
#include "drivers/DirectoryListingException.h"
#include "drivers/DriverCapabilities.h"
#include "platform/Env.h"
#include "platform/ErrorCodes.h"
#include "platform/FileSystem.h"
#include "tools/FileException.h"
#include "tools/FileName.h"
#include "tools/DigestContext.h"
#include "tools/FileSystemTools.h"
#include "tools/InitWpath.h"
#include "tools/ListedStatus.h"
#include "tools/Md5.h"
#include "tools/Sha256.h"
#include "tools/Strings.h"
#include "tools/TargetablePathManager.h"

#include <boost/filesystem.hpp>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <memory>
#include <optional>
#include <stdexcept>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>

namespace qx {
namespace diskfiledao {

namespace fs = boost::filesystem;
using qx::drivers::FileAttributes;
using qx::tools::FileSystemTools;

namespace {

// Wide paths given by callers convert as UTF-8 whatever the locale.
const qx::tools::InitWpath initWpath;

// The wide form that FileSystemTools takes; a byte name that is not UTF-8 is
// refused (FileException) rather than replaced.
std::wstring wide(const fs::path& p)
{
    return qx::tools::widenPath(p.string());
}

} // namespace

DiskFileDriver::TargetableRule DiskFileDriver::defaultTargetableRule()
{
    return [](const path& p) {
        return qx::tools::TargetablePathManager::getInstance()->isSystemPathTargetable(p);
    };
}

DiskFileDriver::DiskFileDriver()
    : DiskFileDriver(false)
{
}

DiskFileDriver::DiskFileDriver(bool computeMd5)
    : DiskFileDriver(computeMd5, defaultTargetableRule())
{
}

DiskFileDriver::DiskFileDriver(bool computeMd5, TargetableRule rule)
    : DiskFileDriver(computeMd5, std::move(rule), true)
{
}

DiskFileDriver::DiskFileDriver(bool computeMd5, TargetableRule rule, bool listLinks)
    : m_computeMd5(computeMd5)
    , m_listLinks(listLinks)
    , m_targetable(rule ? std::move(rule) : defaultTargetableRule())
    , m_interrupted(false)
{
}

DiskFileDriver::~DiskFileDriver()
{
    dropCreated();
    // A file never named goes with its last descriptor.
    for (const auto& unnamed : m_unnamed)
        ::close(unnamed.second.fd);
}

void DiskFileDriver::dropCreated()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (m_created >= 0)
        ::close(m_created);
    m_created = -1;
    m_createdPath.clear();
}

std::shared_ptr<qx::drivers::DriverCapabilities> DiskFileDriver::getCapabilities() const
{
    // One record for every driver of the process: copies ask it several
    // times per file, and nobody changes it (a decorator that would, copies).
    static const std::shared_ptr<qx::drivers::DriverCapabilities> capabilities = [] {
        auto made = std::make_shared<qx::drivers::DriverCapabilities>(true, true, false, false);
        made->setStreamsDescribed(true);
        return made;
    }();
    return capabilities;
}

void DiskFileDriver::directCopy(const path& source, const path& destination)
{
    QX_LOG_FUNCTION(log);
    dropCreated();
    const std::wstring from = wide(source);
    if (isInterrupted())
        throw qx::tools::FileException("operation stopped", from, wide(destination),
                                       qx::platform::ErrorCodes::kInterrupted);
    struct stat st;
    if (::stat(source.c_str(), &st) != 0)
        throw qx::tools::FileException("Failed to copy file", from, wide(destination),
                                       qx::platform::ErrorCodes::fromErrno(errno));
    if (!S_ISREG(st.st_mode))
        throw qx::tools::FileException("Failed to copy file: not a regular file", from, wide(destination),
                                       qx::platform::ErrorCodes::kIo);
    FileSystemTools::copy_file(from, wide(destination), prepareParent(destination));
}

std::shared_ptr<qx::dao::IInputStream> DiskFileDriver::newInputStream(const path& file)
{
    return std::make_shared<InputDiskFileStream>(file);
}

std::shared_ptr<qx::dao::IOutputStream> DiskFileDriver::newOutputStream(const path& file, unsigned long size,
                                                                      bool verify)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const std::string& name = file.string();
    std::shared_ptr<OutputDiskFileStream> stream;
    if (m_created >= 0 && m_createdPath == name) {
        // A temporary renamed by its path once written needs no look at that
        // path while the device's mounts stay as they were when it was last
        // seen there: a device gone meanwhile fails the rename.
        std::function<bool()> lookAgain;
        if (m_createdRenamed && m_folders) {
            const std::shared_ptr<DeviceFolders> folders = m_folders;
            lookAgain = [folders] { return !folders->isMountTableAsLooked(); };
        }
        // A file with no name is looked for by the folder it goes into.
        const auto unnamed = m_unnamed.find(name);
        stream = std::make_shared<OutputDiskFileStream>(file, verify, m_created, std::move(lookAgain),
                                                        unnamed == m_unnamed.end() ? path() : path(unnamed->second.folder));
        m_created = -1;
        m_createdPath.clear();
    } else {
        dropCreated();
        stream = std::make_shared<OutputDiskFileStream>(file, verify);
    }
    stream->expectSize(size);
    if (!m_timesPath.empty() && m_timesPath == name) {
        stream->setTimesOnClose(m_times[0], m_times[1]);
        m_timedPath = name;
    }
    m_timesPath.clear();
    m_currentOutput = stream;
    // A stop that came between two streams holds for the next one too.
    if (m_interrupted)
        stream->stop();
    return stream;
}

void DiskFileDriver::readFromInputStream(const path&, std::shared_ptr<qx::dao::IInputStream>)
{
    throw std::logic_error("DiskFileDriver does not support readFromInputStream");
}

void DiskFileDriver::writeToOutputStream(const path&, std::shared_ptr<qx::dao::IOutputStream>)
{
    throw std::logic_error("DiskFileDriver does not support writeToOutputStream");
}

bool DiskFileDriver::find(const path& file) const
{
    boost::system::error_code ec;
    return fs::exists(file, ec);
}

void DiskFileDriver::stop()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    dropCreated();
    if (const std::shared_ptr<qx::dao::IOutputStream> current = m_currentOutput.lock())
        current->stop();
    m_interrupted = true;
}

void DiskFileDriver::clearStop()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_interrupted = false;
}

bool DiskFileDriver::isInterrupted() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_interrupted;
}

namespace {

// Reads the open file to its end into the digest's buffers, each filled
// whole but the last, past the page cache while `direct` holds and the file
// system takes it (FileSystem::setDirect).
void readEachDirect(int fd, bool direct, const boost::filesystem::path& file, qx::dao::DigestAside& aside)
{
    const std::shared_ptr<qx::platform::FileSystem> fileSystem = qx::platform::Env::fileSystem();
    direct = direct && fileSystem->setDirect(fd, true) == 0;
    for (bool ended = false; !ended;) {
        char* const block = aside.next();
        const std::size_t size = aside.blockSize();
        std::size_t got = 0;
        while (got < size) {
            const ssize_t n = ::read(fd, block + got, size - got);
            if (n > 0) {
                got += static_cast<std::size_t>(n);
                continue;
            }
            if (n == 0) {
                ended = true;
                break;
            }
            if (errno == EINTR)
                continue;
            // Taken as a flag but refused for the transfer: read on through
            // the cache (which holds none of the file's pages now).
            if (direct && errno == EINVAL && fileSystem->setDirect(fd, false) == 0) {
                direct = false;
                continue;
            }
            throw qx::tools::FileException("Failed to read file", qx::tools::widen(file.string()), std::wstring(),
                                           qx::platform::ErrorCodes::fromErrno(errno));
        }
        aside.digest(got);
    }
}

} // namespace

std::string DiskFileDriver::getSHA256(const path& file, bool uncached) const
{
    const std::shared_ptr<boost::iostreams::file_descriptor_source> stream =
        FileSystemTools::getInStream(wide(file), uncached);
    struct stat st;
    const std::uint64_t size =
        ::fstat(stream->handle(), &st) == 0 && S_ISREG(st.st_mode) ? static_cast<std::uint64_t>(st.st_size) : 0;
    const bool direct = uncached && size >= qx::platform::FileSystem::kDirectFrom;
    if (!direct && !qx::dao::DigestAside::wouldRunAside(size)) {
        const std::string text = qx::tools::Sha256::compute(*stream);
        stream->close();
        return text;
    }
    // A large file (a read-back from the device) is digested on another core
    // while the next blocks are read, straight into the digest's buffers; a
    // very large one past the page cache as well, where the file system
    // allows (its pages were written out and dropped already: what is read
    // comes from the device either way).
    qx::dao::EvpDigest digest = qx::dao::EvpDigest::sha256();
    qx::dao::DigestAside aside([&digest](const char* data, std::size_t n) { digest.update(data, n); }, size,
                               qx::dao::DigestAside::kFrom,
                               direct ? qx::platform::FileSystem::kDirectBlock : qx::dao::DigestAside::kBlock);
    readEachDirect(stream->handle(), direct, file, aside);
    aside.finish();
    stream->close();
    return digest.finish();
}

// Two groups, each ended by its first error, which is swallowed: what was
// read stays, the rest stays 0 (a missing file gives a record of zeros).
FileAttributes DiskFileDriver::getFileAttributes(const path& file) const
{
    FileAttributes attributes = getFileStatus(file);
    try {
        attributes.md5 = getFileMD5(file);
    } catch (const std::exception&) {
    }
    return attributes;
}

FileAttributes DiskFileDriver::getFileStatus(const path& file) const
{
    FileAttributes attributes;
    // The three times and a file's size in one status read: walks read
    // every file's attributes.
    qx::platform::FileTimes times;
    bool sized = false;
    if (qx::platform::Env::fileSystem()->readTimes(file.string(), times) == 0) {
        attributes.lastWriteTime = static_cast<long>(times.modified);
        attributes.lastAccessTime = static_cast<long>(times.accessed);
        attributes.creationTime = static_cast<long>(times.created);
        if (times.size >= 0) {
            attributes.size = static_cast<decltype(attributes.size)>(times.size);
            sized = true;
        }
    }
    try {
        if (!sized)
            attributes.size = fs::file_size(file);
    } catch (const std::exception&) {
    }
    return attributes;
}

// Applies the times in order and answers what was applied; the first error
// ends the sequence silently.
FileAttributes DiskFileDriver::setFileAttributes(const path& file, const FileAttributes& attributes)
{
    FileAttributes applied;
    try {
        const std::wstring w = wide(file);
        FileSystemTools::setFileLastWriteTime(w, attributes.lastWriteTime);
        applied.lastWriteTime = attributes.lastWriteTime;
        FileSystemTools::setFileLastAccessTime(w, attributes.lastAccessTime);
        applied.lastAccessTime = attributes.lastAccessTime;
        FileSystemTools::setFileCreationTime(w, attributes.creationTime);
        applied.creationTime = attributes.creationTime;
        applied.md5 = attributes.md5;
    } catch (const std::exception&) {
    }
    return applied;
}

std::string DiskFileDriver::getFileMD5(const path& file) const
{
    return m_computeMd5 ? qx::tools::Md5::compute(wide(file)) : std::string();
}

std::list<FileSystemTools::LogicalDrive> DiskFileDriver::getLogicalDrives() const
{
    const std::vector<FileSystemTools::LogicalDrive> drives = FileSystemTools::getDriveNodes();
    return std::list<FileSystemTools::LogicalDrive>(drives.begin(), drives.end());
}

bool DiskFileDriver::isDirectory(const path& file) const
{
    return fs::is_directory(file);
}

std::list<DiskFileDriver::path> DiskFileDriver::listDirectory(const path& folder) const
{
    std::list<path> paths;
    for (qx::drivers::ListedEntry& entry : listEntries(folder))
        paths.push_back(std::move(entry.path));
    return paths;
}

namespace {

// The kind of a listed entry from its folder's record, without a status
// read where the file system tells it there.
fs::file_type typeOfRecord(unsigned char recordType)
{
    switch (recordType) {
    case DT_DIR:
        return fs::directory_file;
    case DT_REG:
        return fs::regular_file;
    case DT_LNK:
        return fs::symlink_file;
    case DT_UNKNOWN:
        return fs::status_error;
    default:
        return fs::type_unknown; // pipes, sockets, devices
    }
}

// A folder open for listing: its records are read with getdents64 into a
// buffer kept by the thread, not into the one opendir allocates per folder
// (a large allocation each time, which made the allocator sort all its
// freed small blocks at every folder).
class FolderRecords {
  public:
    explicit FolderRecords(const char* folder)
        : m_fd(::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC)), m_buffer(std::move(spare()))
    {
        if (!m_buffer)
            m_buffer.reset(new Block);
    }
    ~FolderRecords()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        if (!spare())
            spare() = std::move(m_buffer);
    }
    FolderRecords(const FolderRecords&) = delete;
    FolderRecords& operator=(const FolderRecords&) = delete;
    bool isOpen() const { return m_fd >= 0; }
    int fd() const { return m_fd; }
    // The next record, or none at the end; errno tells a failure (0 at the end).
    const struct dirent64* next()
    {
        if (m_at >= m_filled) {
            errno = 0;
            const ssize_t read = ::getdents64(m_fd, m_buffer->bytes, sizeof m_buffer->bytes);
            if (read <= 0)
                return nullptr;
            m_filled = static_cast<std::size_t>(read);
            m_at = 0;
        }
        const auto* record = reinterpret_cast<const struct dirent64*>(m_buffer->bytes + m_at);
        m_at += record->d_reclen;
        return record;
    }

  private:
    struct Block {
        alignas(struct dirent64) char bytes[32 << 10];
    };
    // The buffer the thread's last listing left (a listing inside another
    // makes its own).
    static std::unique_ptr<Block>& spare()
    {
        static thread_local std::unique_ptr<Block> kept;
        return kept;
    }
    int m_fd;
    std::unique_ptr<Block> m_buffer;
    std::size_t m_at = 0, m_filled = 0;
};

} // namespace

namespace {

// The entry's own status through its folder (no walk of the whole path),
// the creation time where the file system keeps one.
bool ownStatusIn(int folder, const char* name, struct stat& status, long& created)
{
    struct statx sx;
    if (::statx(folder, name, AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0)
        return false;
    status = {};
    status.st_dev = makedev(sx.stx_dev_major, sx.stx_dev_minor);
    status.st_ino = sx.stx_ino;
    status.st_mode = sx.stx_mode;
    status.st_nlink = sx.stx_nlink;
    status.st_uid = sx.stx_uid;
    status.st_gid = sx.stx_gid;
    status.st_size = static_cast<off_t>(sx.stx_size);
    status.st_atim.tv_sec = sx.stx_atime.tv_sec;
    status.st_atim.tv_nsec = sx.stx_atime.tv_nsec;
    status.st_mtim.tv_sec = sx.stx_mtime.tv_sec;
    status.st_mtim.tv_nsec = sx.stx_mtime.tv_nsec;
    status.st_ctim.tv_sec = sx.stx_ctime.tv_sec;
    status.st_ctim.tv_nsec = sx.stx_ctime.tv_nsec;
    created = (sx.stx_mask & STATX_BTIME) ? static_cast<long>(sx.stx_btime.tv_sec) : 0;
    return true;
}

} // namespace

std::list<qx::drivers::ListedEntry> DiskFileDriver::listEntries(const path& folder) const
{
    std::list<qx::drivers::ListedEntry> entries;
    FolderRecords listing(folder.c_str());
    if (!listing.isOpen())
        throw qx::drivers::DirectoryListingException("Failed to iterate path",
                                                     qx::platform::ErrorCodes::fromErrno(errno));
    const int folderFd = listing.fd();
    // Each entry's path is the folder's text, "/" and the name: what "/"
    // gives for a folder that does not end with one, made without its parse.
    const std::string& folderText = folder.native();
    const bool joinAsText = !folderText.empty() && folderText.back() != '/';
    for (;;) {
        if (isInterrupted())
            break;
        const struct dirent64* record = listing.next();
        if (!record) {
            if (errno != 0)
                throw qx::drivers::DirectoryListingException("Failed to iterate path",
                                                             qx::platform::ErrorCodes::fromErrno(errno));
            break;
        }
        const char* name = record->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        path entry;
        if (joinAsText) {
            std::string text;
            const std::size_t nameSize = std::strlen(name);
            text.reserve(folderText.size() + 1 + nameSize);
            text.append(folderText).push_back('/');
            text.append(name, nameSize);
            entry = path(std::move(text));
        } else {
            entry = folder / name;
        }
        qx::drivers::ListedEntry::Kind kind = qx::drivers::ListedEntry::kUnknown;
        // Folders and files (and entries of unknown kind) are read once here,
        // for the rule and, for a file, its attributes; a status that cannot
        // be read leaves the rule to read it itself, as for links.
        struct stat own;
        long created = 0;
        const bool known = (record->d_type == DT_REG || record->d_type == DT_DIR || record->d_type == DT_UNKNOWN) &&
                           ownStatusIn(folderFd, name, own, created);
        if (isListable(entry, typeOfRecord(record->d_type), known ? &own : nullptr, kind)) {
            entries.emplace_back();
            qx::drivers::ListedEntry& listed = entries.back();
            listed.path = std::move(entry);
            listed.kind = kind;
            if (known && kind == qx::drivers::ListedEntry::kFile && !m_computeMd5) {
                listed.hasAttributes = true;
                listed.attributes.lastWriteTime = static_cast<long>(own.st_mtim.tv_sec);
                listed.attributes.lastAccessTime = static_cast<long>(own.st_atim.tv_sec);
                listed.attributes.creationTime = created;
                listed.attributes.size = static_cast<std::uint64_t>(own.st_size);
            }
        }
    }
    return entries;
}

// Each entry is judged by what it is itself, not by what a link points to:
// a folder or a regular file goes to the targetable rule; a link goes to it
// only when it points to a regular file (a link is never descended into, and
// a loop or a dangling link is nothing); pipes, sockets and devices are
// nothing. A name that is not UTF-8 is passed on without asking the rule
// (which cannot take it), so that the DAO shows it as refused instead of the
// listing failing; so is an entry whose rule fails, for the DAO to show as
// unreadable. `read`, when given, is the entry's own status, lent to the rule.
bool DiskFileDriver::isListable(const path& p, fs::file_type recorded, const struct stat* read,
                                qx::drivers::ListedEntry::Kind& kind) const
{
    kind = qx::drivers::ListedEntry::kUnknown;
    boost::system::error_code ec;
    // The folder's record tells the kind on most file systems; the rule
    // reads the entry's status itself.
    fs::file_status own;
    if (read)
        own = fs::file_status(S_ISDIR(read->st_mode)   ? fs::directory_file
                              : S_ISREG(read->st_mode) ? fs::regular_file
                              : S_ISLNK(read->st_mode) ? fs::symlink_file
                                                       : fs::type_unknown);
    else
        own = recorded == fs::status_error ? fs::symlink_status(p, ec) : fs::file_status(recorded);
    if (ec)
        return false;
    if (fs::is_symlink(own)) {
        if (!m_listLinks)
            return false;
        const fs::file_status target = fs::status(p, ec);
        if (ec || !fs::is_regular_file(target))
            return false;
    } else if (!fs::is_directory(own) && !fs::is_regular_file(own)) {
        return false;
    }
    const std::string name = qx::tools::fileNameOf(p);
    // A name of plain ASCII always converts (most do): only the others are
    // tried.
    bool ascii = true;
    for (const char c : name)
        if (static_cast<unsigned char>(c) >= 0x80 || c == 0) {
            ascii = false;
            break;
        }
    if (!ascii && qx::tools::widen(name) == L"???" && name != "???")
        return !fs::is_symlink(own);
    try {
        std::optional<qx::tools::ListedStatus> lent;
        if (read)
            lent.emplace(p, *read);
        if (!m_targetable(p))
            return false;
    } catch (const std::exception&) {
        return true;
    }
    if (!fs::is_symlink(own))
        kind = fs::is_directory(own) ? qx::drivers::ListedEntry::kFolder : qx::drivers::ListedEntry::kFile;
    return true;
}

bool DiskFileDriver::isEmpty(const path& file) const
{
    try {
        return fs::is_empty(file);
    } catch (const std::exception&) {
        return true;
    }
}

bool DiskFileDriver::isPathEquivalent(const path& first, const path& second) const
{
    try {
        return fs::equivalent(first, second);
    } catch (const std::exception&) {
        return false;
    }
}

bool DiskFileDriver::isPathTargetable(const path& file) const
{
    // A folder that cannot be listed fails here with the file system's error
    // rather than later, half-way through a walk. Opening it for reading is
    // what a listing is refused at; its records are read once, by the
    // listing itself (a probe that read them cost a second read of every
    // folder of a walk).
    if (fs::is_directory(file)) {
        const int fd = ::open(file.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) {
            const boost::system::error_code refused(errno, boost::system::system_category());
            throw fs::filesystem_error("boost::filesystem::directory_iterator::construct", file, refused);
        }
        ::close(fd);
    }
    return m_targetable(file);
}

namespace {

// The access and modification times of the source's attributes as the
// operator read them once for this copy (a source changed since then is
// caught by the copy's own check); this system keeps no creation time to set.
void timesOf(const FileAttributes& attributes, struct timespec (&times)[2])
{
    times[0].tv_sec = static_cast<time_t>(attributes.lastAccessTime);
    times[0].tv_nsec = 0;
    times[1].tv_sec = static_cast<time_t>(attributes.lastWriteTime);
    times[1].tv_nsec = 0;
}

} // namespace

void DiskFileDriver::preCopyAttributes(const FileAttributes& attributes, const path&, const path& destination)
{
    // Handed to the output stream of this destination, which sets them on
    // its descriptor.
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    timesOf(attributes, m_times);
    m_timesPath = destination.string();
    m_timedPath.clear();
}

void DiskFileDriver::postCopyAttributes(const FileAttributes& attributes, const path& source,
                                        const path& destination)
{
    // The source's permission bits, set-id bits dropped, and always the
    // owner's read and write (the backup reads its copies back): the copy
    // was made 0600, so it is never readable by more users than its source. A volume
    // that keeps no modes (FAT) refuses; the copy stays as it is.
    struct stat st;
    if (!source.empty() && ::stat(source.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        ::chmod(destination.c_str(), (st.st_mode & 07777 & ~static_cast<mode_t>(S_ISUID | S_ISGID)) | 0600);
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        m_timesPath.clear();
        const bool setByStream = !m_timedPath.empty() && m_timedPath == destination.string();
        m_timedPath.clear();
        if (setByStream)
            return;
    }
    // Both times in one call; a failure leaves the copy's own times, as
    // setFileAttributes would.
    struct timespec times[2];
    timesOf(attributes, times);
    ::utimensat(AT_FDCWD, destination.c_str(), times, 0);
}

bool DiskFileDriver::removeFile(const path& file)
{
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        if (m_created >= 0 && m_createdPath == file.string())
            dropCreated();
        const auto unnamed = m_unnamed.find(file.string());
        if (unnamed != m_unnamed.end()) {
            ::close(unnamed->second.fd);
            m_unnamed.erase(unnamed);
            return true;
        }
    }
    return FileSystemTools::remove(wide(file));
}

bool DiskFileDriver::removeFolder(const path& folder)
{
    return FileSystemTools::remove(wide(folder));
}

bool DiskFileDriver::createExclusively(const path& file, bool renamedAfter)
{
    // A new file in one exclusive open (never through a link), kept open for
    // the copy's output stream; the folder is made only when it is missing.
    const std::string& name = file.string();
    if (!FileSystemTools::isOnMountedVolume(name))
        return false;
    // 0600 until the copy takes its source's mode (postCopyAttributes).
    const int flags = O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW;
    int fd = ::open(name.c_str(), flags, 0600);
    if (fd < 0 && errno == ENOENT && file.has_parent_path()) {
        try {
            makeFolders(file.parent_path());
            fd = ::open(name.c_str(), flags, 0600);
        } catch (const std::exception&) {
        }
    }
    if (fd < 0)
        return false;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    dropCreated();
    m_created = fd;
    m_createdPath = name;
    m_createdRenamed = renamedAfter;
    return true;
}

void DiskFileDriver::createByPath(const path& file)
{
    // Anything the exclusive open refused (a file in the way, a full or
    // read-only disk) comes here, which says it as designed.
    const path parent = file.parent_path();
    boost::system::error_code ec;
    if (!parent.empty() && !fs::exists(parent, ec))
        makeFolders(parent);
    FileSystemTools::createEmptyFile(wide(file));
}

void DiskFileDriver::createEmptyFile(const path& file)
{
    if (!createExclusively(file, false))
        createByPath(file);
}

bool DiskFileDriver::createNewFile(const path& file)
{
    // The exclusive open is the check that nothing lies there; only when it
    // refuses is the path asked, so the errors stay those of createEmptyFile.
    if (createExclusively(file, true))
        return true;
    // Anything there, a link too (even one that leads nowhere), is a file
    // in the way: the path is never written through.
    struct stat st;
    if (::lstat(file.c_str(), &st) == 0)
        return false;
    createByPath(file);
    return true;
}

namespace {

// The answers by which a file system (or an older kernel) says it cannot
// make a file with no name, rather than that this folder refused a write.
bool refusesUnnamed(int error)
{
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL || error == ENOSYS;
}

} // namespace

DiskFileDriver::path DiskFileDriver::createUnnamedFile(const path& file)
{
    const std::string& name = file.string();
    // Split once: every new file of the copy comes here.
    const path parent = file.parent_path();
    if (parent.empty() || !FileSystemTools::isOnMountedVolume(name))
        return path();
    const std::string& folder = parent.string();
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        if (folder == m_unnamedRefusedIn)
            return path();
    }
    const std::shared_ptr<qx::platform::FileSystem> fileSystem = qx::platform::Env::fileSystem();
    int fd = -1;
    int error = fileSystem->openUnnamed(AT_FDCWD, folder, fd);
    if (error == ENOENT) {
        try {
            makeFolders(parent);
            error = fileSystem->openUnnamed(AT_FDCWD, folder, fd);
        } catch (const std::exception&) {
        }
    }
    if (error != 0) {
        // Any other refusal goes the named way, which reports it as designed.
        if (refusesUnnamed(error)) {
            std::lock_guard<std::recursive_mutex> lock(m_mutex);
            m_unnamedRefusedIn = folder;
        }
        return path();
    }
    const std::string reached = fileSystem->unnamedPath(fd);
    // The copy's stream owns a descriptor of its own, closed as it ends; the
    // driver's keeps the file until it is named.
    const int forStream = reached.empty() ? -1 : ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (forStream < 0) {
        ::close(fd);
        return path();
    }
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    dropCreated();
    m_created = forStream;
    m_createdPath = reached;
    m_createdRenamed = true;
    m_unnamed[reached] = Unnamed{fd, folder};
    return path(reached);
}

void DiskFileDriver::createFolder(const path& folder)
{
    makeFolders(folder);
}

void DiskFileDriver::makeFolders(const path& folder)
{
    if (m_folders)
        m_folders->make(folder);
    else
        FileSystemTools::create_directories(wide(folder));
}

bool DiskFileDriver::prepareParent(const path& destination)
{
    if (!m_folders)
        return true;
    const path parent = destination.parent_path();
    boost::system::error_code ec;
    if (!parent.empty() && !fs::is_directory(parent, ec))
        m_folders->make(parent);
    return false;
}

bool DiskFileDriver::moveFile(const path& from, const path& to)
{
    boost::system::error_code ec;
    if (fs::is_directory(from, ec))
        throw std::invalid_argument("DiskFileDriver::moveFile Try to move a folder using moveFile");
    const bool makeParents = prepareParent(to);
    try {
        return FileSystemTools::move(wide(from), wide(to), makeParents);
    } catch (const std::exception&) {
        throw std::invalid_argument("DiskFileDriver::moveFile Invalid path");
    }
}

namespace {

// Some file systems stamp a renamed file with the present time (a FUSE FAT
// driver does): the times a copy was given are set again on its new name,
// else the next run would take the file for changed.
void keepTimes(const struct stat& before, const std::string& name)
{
    struct stat after;
    if (::lstat(name.c_str(), &after) != 0 || (after.st_mtim.tv_sec == before.st_mtim.tv_sec &&
                                                after.st_mtim.tv_nsec == before.st_mtim.tv_nsec))
        return;
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    ::utimensat(AT_FDCWD, name.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

// File systems known to keep a file's times through a rename (the kernel's
// own disk and memory file systems); on any other the times are checked.
bool renameKeepsTimes(const std::string& folder)
{
    struct statfs fs;
    if (::statfs(folder.empty() ? "." : folder.c_str(), &fs) != 0)
        return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case EXT4_SUPER_MAGIC: // also ext2 and ext3
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case TMPFS_MAGIC:
    case F2FS_SUPER_MAGIC:
        return true;
    default:
        return false;
    }
}

} // namespace

bool DiskFileDriver::renameStampsIn(const path& folder)
{
    // Asked once per folder: the copies of one folder follow each other.
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (folder.string() != m_renameFolder) {
        m_renameFolder = folder.string();
        m_renameStamps = !renameKeepsTimes(m_renameFolder);
    }
    return m_renameStamps;
}

bool DiskFileDriver::moveNewFile(const path& from, const path& to)
{
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        const auto unnamed = m_unnamed.find(from.string());
        if (unnamed != m_unnamed.end()) {
            // A link keeps the file's times: nothing to set again.
            const int error =
                qx::platform::Env::fileSystem()->linkUnnamed(unnamed->second.fd, AT_FDCWD, to.string());
            if (error == EEXIST)
                return false;
            if (error != 0)
                throw qx::tools::FileException("Failed to move", wide(from), wide(to),
                                               qx::platform::ErrorCodes::fromErrno(error));
            ::close(unnamed->second.fd);
            m_unnamed.erase(unnamed);
            return true;
        }
    }
    struct stat before;
    const bool timed = renameStampsIn(to.parent_path()) && ::lstat(from.c_str(), &before) == 0;
    const bool moved = renameNew(from, to);
    if (moved && timed)
        keepTimes(before, to.string());
    return moved;
}

bool DiskFileDriver::renameNew(const path& from, const path& to)
{
    const auto failed = [&](int error) {
        return qx::tools::FileException("Failed to move", wide(from), wide(to),
                                        qx::platform::ErrorCodes::fromErrno(error));
    };
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno == EEXIST)
        return false;
    if (errno != EINVAL && errno != ENOSYS)
        throw failed(errno);
    // A file system that cannot rename without replacing: a second name,
    // which is never made over another, then the first goes.
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return true;
    }
    if (errno == EEXIST)
        return false;
    if (errno != EPERM && errno != EOPNOTSUPP && errno != EMLINK)
        throw failed(errno);
    // No links either: nothing may be there now.
    struct stat st;
    if (::lstat(to.c_str(), &st) == 0)
        return false;
    if (::rename(from.c_str(), to.c_str()) != 0)
        throw failed(errno);
    return true;
}

bool DiskFileDriver::moveFolder(const path& from, const path& to)
{
    boost::system::error_code ec;
    if (!fs::is_directory(from, ec))
        throw std::invalid_argument("DiskFileDriver::moveFolder Try to move a file using moveFolder");
    const bool makeParents = prepareParent(to);
    try {
        return FileSystemTools::move(wide(from), wide(to), makeParents);
    } catch (const std::exception&) {
        throw std::invalid_argument("Invalid path");
    }
}

std::shared_ptr<qx::drivers::ITransaction> DiskFileDriver::makeTransaction() const
{
    throw std::logic_error("Transaction not supported, bad driver");
}

} // namespace diskfiledao
} // namespace qx
