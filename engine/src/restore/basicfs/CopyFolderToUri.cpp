/*
 * Creates one folder of a restore at its target, or reports that it was already there. The parent
 * is opened first, and the look-up, the creation and the opening of the new folder all go through
 * that descriptor, so they act on the same parent even if its path changes meanwhile. An event is
 * pushed just for a folder that is present or made; failures leave as exceptions without one.
 */
#include "restore/basicfs/CopyFolderToUri.h"

#include "events/basicfs/FsEvent.h"
#include "filedao/Folder.h"
#include "filedao/IFileDao.h"
#include "platform/ErrorCodes.h"
#include "restore/TargetFileWriter.h"
#include "tools/FileException.h"
#include "tools/Strings.h"

#include <cerrno>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace qx {
namespace restore {
namespace basicfs {

using qx::events::basicfs::FsEvent;

namespace {

// Owns a descriptor and closes it on every way out; a negative one is left alone. Not to be
// copied, as both copies would close the same number.
struct Descriptor {
    int fd;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

CopyFolderToUri::CopyFolderToUri(std::shared_ptr<qx::events::EventQueue> events,
                                 std::shared_ptr<qx::dao::IBusinessObject> bo, std::shared_ptr<qx::dao::IDao> store,
                                 const std::string& to, const path& root)
    : AbstractCopyAction(std::move(events), std::move(bo), std::move(store), to, root)
{
}

CopyFolderToUri::~CopyFolderToUri() = default;

void CopyFolderToUri::execute()
{
    const auto fileDao = std::dynamic_pointer_cast<qx::filedao::IFileDao>(dao);
    const auto folder = std::dynamic_pointer_cast<qx::filedao::Folder>(item);
    if (!fileDao || !folder)
        throw std::runtime_error("Create Folder action requires File Dao");
    const path target = targetOf(folder->getId(), qx::tools::widenPath(fileDao->getRootPath().string()),
                                 folder->getUri(), folder->getName(), true);
    const path root = destinationRoot();
    if (target == root || target.filename().empty()) {
        // The destination itself: the user's folder, made when missing.
        struct stat st;
        // Asked before the next line, which makes a missing folder: afterwards the two cases could
        // not be told apart.
        const bool there = ::stat(root.c_str(), &st) == 0;
        Descriptor made{TargetFileWriter::openFolderBelow(root, root)};
        pushEvent(folder->getId(), there ? FsEvent::FOLDER_NOP : FsEvent::COPIED, target.string());
        return;
    }
    // Reached from the destination without following a link on the way.
    Descriptor parent{TargetFileWriter::openFolderBelow(root, target.parent_path())};
    const std::string name = target.filename().string();
    struct stat st;
    // Any failure of this look-up, not just a missing entry, goes on to mkdirat, whose own error
    // is then the one reported.
    if (::fstatat(parent.fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        // Whatever was there is left; a link there would lead the items
        // below it elsewhere: they fail, and this folder with them.
        if (S_ISLNK(st.st_mode))
            throw qx::tools::FileException("Failed to restore: a link stands in place of the folder",
                                           qx::tools::widen(target.string()), std::wstring(),
                                           qx::platform::ErrorCodes::kExists);
        pushEvent(folder->getId(), FsEvent::FOLDER_NOP, target.string());
        return;
    }
    const unsigned int mode = restoredMode(folder->getFullPath(), true);
    if (::mkdirat(parent.fd, name.c_str(), mode) != 0)
        throw qx::tools::FileException("Failed to create folder", qx::tools::widen(target.string()), std::wstring(),
                                       qx::platform::ErrorCodes::fromErrno(errno));
    // Bits the umask took away.
    Descriptor made{::openat(parent.fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)};
    // With a mode of 0775 and a umask of 022, mkdirat makes the folder 0755 and this brings it
    // back to 0775. It is best effort: if the opening or the change fails, the folder keeps the
    // narrower mode and still counts as copied.
    if (made.fd >= 0)
        ::fchmod(made.fd, mode);
    pushEvent(folder->getId(), FsEvent::COPIED, target.string());
}

} // namespace basicfs
} // namespace restore
} // namespace qx
