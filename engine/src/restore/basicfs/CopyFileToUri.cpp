#include "restore/basicfs/CopyFileToUri.h"

#include "dao/IInputStream.h"
#include "dao/IOperator.h"
#include "dbg/Log.h"
#include "drivers/DriverCapabilities.h"
#include "drivers/IDriver.h"
#include "events/basicfs/FsEvent.h"
#include "filedao/File.h"
#include "filedao/FileDaoTools.h"
#include "filedao/IFileDao.h"
#include "platform/ErrorCodes.h"
#include "restore/TargetFileWriter.h"
#include "tools/DamageException.h"
#include "tools/FileException.h"
#include "tools/Strings.h"
#include "tools/TimeTools.h"

#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace qx {
namespace restore {
namespace basicfs {

using qx::events::basicfs::FsEvent;
using qx::platform::ErrorCodes;

namespace {

const int kBlock = 128 * 1024;

std::time_t timeOf(const std::function<std::string()>& read)
{
    try {
        const std::string text = read();
        // The plain form (every listed file's) is read without a stream.
        long long seconds = 0;
        if (qx::filedao::daotools::secondsOfIsoText(text, seconds))
            return static_cast<std::time_t>(seconds);
        return qx::tools::to_time_t(text);
    } catch (const std::exception&) {
        return static_cast<std::time_t>(-1);
    }
}

// The word of a failed writing-stream copy.
int writingStreamStatus(const std::exception& e)
{
    if (const auto file = dynamic_cast<const qx::tools::FileException*>(&e)) {
        const int code = file->getErrorCode();
        if (code == ErrorCodes::kAgain || code == ErrorCodes::kNoDevice || code == ErrorCodes::kAccess)
            return FsEvent::NOT_COPIED_WRITE_ERROR;
        return code == ErrorCodes::kNoSpace ? FsEvent::NOT_COPIED_FULL : FsEvent::NOT_COPIED;
    }
    if (const auto other = dynamic_cast<const qx::tools::SerializableException*>(&e))
        return other->getErrorCode() == ErrorCodes::kHostUnreachable ? FsEvent::NOT_COPIED_WRITE_ERROR
                                                                      : FsEvent::NOT_COPIED;
    return FsEvent::NOT_COPIED;
}

// The item as the user knows it: its path below the backup's root (the
// vault folder and what lies below it), never the stored file's.
std::string itemNameOf(qx::filedao::IFileDao& dao, const qx::filedao::File& file)
{
    const boost::filesystem::path root = dao.getRootPath();
    const boost::filesystem::path full = file.getFullPath();
    const boost::filesystem::path below = full.lexically_relative(root);
    if (below.empty() || *below.begin() == "..")
        return full.filename().string();
    return below.string();
}

} // namespace

CopyFileToUri::CopyFileToUri(std::shared_ptr<qx::events::EventQueue> events,
                             std::shared_ptr<qx::dao::IBusinessObject> bo, std::shared_ptr<qx::dao::IDao> store,
                             const std::string& to, const path& root)
    : AbstractCopyAction(std::move(events), std::move(bo), std::move(store), to, root)
{
}

CopyFileToUri::~CopyFileToUri() = default;

CopyFileToUri::Method CopyFileToUri::methodFor(bool directCopy, bool streaming, bool streamUser)
{
    if (!directCopy && streaming)
        return READING_STREAM;
    if (directCopy && streamUser)
        return WRITING_STREAM;
    return FILE_COPY;
}

std::uint64_t CopyFileToUri::restoreContent(qx::filedao::IFileDao& fileDao,
                                            const std::shared_ptr<qx::filedao::File>& file, Method method,
                                            const path& root, const path& target,
                                            const std::shared_ptr<qx::filedao::File>& times,
                                            TargetFolders* folders, const ContentReadAhead::Taken* ahead)
{
    const std::shared_ptr<qx::drivers::IDriver> driver = fileDao.getOperator()->getDriver();
    // The copy in the mirror, or the stored file of an enciphered one, keeps
    // the source's mode where the device keeps modes. Its look-up (in a
    // catalogue, a query) is made once.
    const path stored = method == FILE_COPY ? file->getFullPath()
                        : method == READING_STREAM ? (ahead && !ahead->stored.empty() ? ahead->stored
                                                                                      : fileDao.getRealUri(file))
                                                   : path();
    std::shared_ptr<qx::dao::IInputStream> input;
    if (method == READING_STREAM && ahead && ahead->ready) {
        if (ahead->failure)
            std::rethrow_exception(ahead->failure);
        input = ahead->stream;
    } else if (method == READING_STREAM) {
        input = driver->newInputStream(stored);
    }
    if (method == FILE_COPY) {
        // Opened once: its status gives the mode, and the copy reads it.
        const int in = ::open(stored.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY);
        if (in < 0)
            throw qx::tools::FileException("Failed to copy file", qx::tools::widen(stored.string()), std::wstring(),
                                           ErrorCodes::fromErrno(errno));
        struct Closer {
            int fd;
            ~Closer() { ::close(fd); }
        } closer{in};
        struct stat status;
        if (::fstat(in, &status) != 0)
            throw qx::tools::FileException("Failed to copy file", qx::tools::widen(stored.string()), std::wstring(),
                                           ErrorCodes::fromErrno(errno));
        TargetFileWriter writer(root, target, restoredMode(stored, status, false), folders);
        writer.copyFrom(in, stored);
        finish(writer, times);
        return writer.written();
    }
    // A stream that tells the content's status (a catalogue's: the row's
    // times, the stored file's mode) spares the mode's and the times' look-ups.
    const struct stat* const status =
        method == READING_STREAM && times == file ? input->openedStatus() : nullptr;
    TargetFileWriter writer(root, target, status ? restoredMode(stored, *status, false) : restoredMode(stored, false),
                            folders);
    if (method == READING_STREAM) {
        // One block per restoring thread: a fresh one per file was zeroed
        // and freed for every small file.
        static thread_local std::unique_ptr<char[]> buffer(new char[kBlock]);
        for (;;) {
            const int n = input->read(buffer.get(), kBlock);
            if (n <= 0)
                break;
            writer.write(buffer.get(), static_cast<std::size_t>(n));
        }
    } else {
        driver->writeToOutputStream(path(file->getUri()), writer.outputStream());
    }
    if (status) {
        writer.setTimes(status->st_mtim.tv_sec, status->st_atim.tv_sec);
        writer.commit();
        return writer.written();
    }
    finish(writer, times);
    return writer.written();
}

void CopyFileToUri::finish(TargetFileWriter& writer, const std::shared_ptr<qx::filedao::File>& times)
{
    if (times)
        writer.setTimes(timeOf([times] { return times->getLastModificationTime_UTC(); }),
                        timeOf([times] { return times->getLastAccessTime_UTC(); }));
    writer.commit();
}

void CopyFileToUri::execute()
{
    const auto fileDao = std::dynamic_pointer_cast<qx::filedao::IFileDao>(dao);
    const auto file = std::dynamic_pointer_cast<qx::filedao::File>(item);
    if (!fileDao || !file)
        throw std::runtime_error("Copy File action requires file DAO and file BO");
    const std::string id = file->getId();
    const path target =
        targetOf(id, qx::tools::widenPath(fileDao->getRootPath().string()), file->getUri(), file->getName(), false);
    const std::string text = target.string();
    pushEvent(id, FsEvent::COPYING, text);
    const std::shared_ptr<qx::drivers::DriverCapabilities> abilities =
        fileDao->getOperator()->getDriver()->getCapabilities();
    const Method method = methodFor(abilities->isDirectCopySupported(), abilities->isStreamingSupported(),
                                    abilities->isStreamUserSupported());
    std::uint64_t written = 0;
    try {
        ContentReadAhead::Taken ahead;
        if (method == READING_STREAM)
            ContentReadAhead::beforeContent(text);
        if (m_ahead && method == READING_STREAM)
            ahead = m_ahead->take(m_ticket);
        written = restoreContent(*fileDao, file, method, destinationRoot(), target,
                                 method == WRITING_STREAM ? nullptr : file, m_folders.get(), &ahead);
    } catch (const qx::tools::DamageException& e) {
        // The stored content is damaged: the item is not copied, and the
        // report names the user's item, not the stored file.
        qx::dbg::Log log("execute");
        log << "damaged stored content: " << e.getDamage();
        pushEvent(id, FsEvent::NOT_COPIED, text);
        if (e.getStore() != "content")
            throw;
        const std::string item = itemNameOf(*fileDao, *file);
        throw qx::tools::DamageException("The stored content of \"" + item + "\" is damaged: " +
                                             (e.getDamage() == "digest" ? "it does not match its digest"
                                                                        : "it cannot be deciphered"),
                                         "content", e.getDamage(), e.getErrorCode())
            .withItem(item);
    } catch (const std::exception& e) {
        // An item that began always ends, whatever stopped it.
        qx::dbg::Log log("execute");
        log << e.what();
        if (method == WRITING_STREAM) {
            pushEvent(id, writingStreamStatus(e), text);
        } else if (const auto failure = dynamic_cast<const qx::tools::FileException*>(&e)) {
            pushEvent(id, failure->getErrorCode() == ErrorCodes::kNoSpace ? FsEvent::NOT_COPIED
                                                                          : FsEvent::FILE_NOT_FOUND,
                      text);
        } else {
            pushEvent(id, FsEvent::NOT_COPIED, text);
        }
        if (dynamic_cast<const qx::tools::SerializableException*>(&e))
            throw;
        // Any other text is the engine's own (a class's name, a check's
        // words): the host is told which file failed, with a code it knows.
        throw qx::tools::FileException("Failed to restore file", qx::tools::widen(text), std::wstring(),
                                       ErrorCodes::kIo);
    } catch (...) {
        // A stop (the worker's interruption): the item still ends.
        pushEvent(id, FsEvent::NOT_COPIED, text);
        throw;
    }
    // The size written, not asked of the disk again.
    pushEvent(id, FsEvent::COPIED, text, written);
}

} // namespace basicfs
} // namespace restore
} // namespace qx
