#pragma once
// Writes one restored file without ever leaving the user's file half
// replaced: the content goes into a new temporary file beside the target
// (a PartialFileName, so a crash's leftover is recognised and never backed
// up), which is renamed over the target only once complete.
//
// - Construction opens the target's folder below the destination (root)
//   without following a link (openFolderBelow: in one call where every
//   folder is there, else one component at a time from its parent's
//   descriptor, making the missing ones); a link, or anything but a folder,
//   on the way fails the item and nothing is written through it. Then it
//   creates the temporary in that folder (0600, never an existing file).
//   Where the folder's file system can, the temporary is a file with no
//   name (platform FileSystem::openUnnamed) instead, which a crash takes
//   with it.
//   A folder at the target is refused at commit (FileException) and left
//   alone; a symbolic link at the target is replaced by the file, never
//   written through.
// - commit gives the file its mode (the permission bits the backup kept,
//   set-id bits dropped; 0666 less the umask when the backup kept none),
//   so a restored file is never readable by more users than its source
//   was, or than a new file of the user's would be.
// - write / copyFrom / outputStream fill the temporary; setTimes gives it
//   its modification and access times (a time of -1 is left as it is).
// - commit: the temporary takes the target's name where nothing lies there
//   (a rename, or the unnamed file's link, that never replaces); when
//   something is there (the unnamed file is first linked under a temporary
//   name beside it), the data is
//   flushed to the device first (the old file must not be lost to a crash),
//   then the temporary is renamed over it.
// - Destruction without a commit (any failure) removes the temporary: the
//   user's file stays exactly as it was.
// - Given a TargetFolders (the restore's), the folder is reached through it:
//   the files of one folder, which follow each other, reach it once.
// Failures are qx::tools::FileException with the engine's code of the
// system error (28 disk full, 30 read-only, 13 access denied, 5 otherwise).
// One thread; no lock.

#include "dao/IOutputStream.h"

#include <boost/filesystem/path.hpp>
#include <cstdint>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>

namespace qx {
namespace restore {

// The folder a restore wrote into last, kept open (the descriptor
// openFolderBelow gives) while the files of that folder follow each other:
// each of them is created and renamed relative to it, never through a path
// again, so a folder replaced by a link meanwhile is not followed. Another
// folder, or forget, closes it; so does the end of the last holder (the
// restore's actions share one). Any thread.
class TargetFolders {
  public:
    typedef boost::filesystem::path path;

    TargetFolders() = default;
    TargetFolders(const TargetFolders&) = delete;
    TargetFolders& operator=(const TargetFolders&) = delete;
    ~TargetFolders();

    // The descriptor of `folder` below `root` (openFolderBelow), valid
    // while the answer is held.
    std::shared_ptr<const int> open(const path& root, const path& folder);
    // Drops the folder kept (its descriptor found no longer usable).
    void forget();

  private:
    std::mutex m_mutex;
    std::string m_root;
    std::string m_folder;
    std::shared_ptr<const int> m_fd;
};

class TargetFileWriter {
  public:
    typedef boost::filesystem::path path;

    // root: the restore's destination folder (the user's choice: a link
    // there is followed, and it is made when missing); target: a path below
    // it; mode: the permission bits to give the file.
    TargetFileWriter(const path& root, const path& target, unsigned int mode, TargetFolders* folders = nullptr);
    TargetFileWriter(const TargetFileWriter&) = delete;
    TargetFileWriter& operator=(const TargetFileWriter&) = delete;
    ~TargetFileWriter();

    void write(const char* data, std::size_t size);
    // The rest of the content of the file open as `in` (`source` names it in
    // a failure); the caller opens it (never through a link) and closes it.
    void copyFrom(int in, const path& source);
    // The bytes written so far.
    std::uint64_t written() const { return m_written; }
    // A sink for drivers that pour a stored file into a stream; valid while
    // this writer lives.
    std::shared_ptr<qx::dao::IOutputStream> outputStream();
    void setTimes(std::time_t modification, std::time_t access);
    void commit();

    const path& getTarget() const { return m_target; }
    // Empty while the content is written with no name.
    const path& getTemporary() const { return m_temporary; }

    // The descriptor (the caller closes it) of `folder`, which is `root` or
    // lies below it, reached as the construction above walks; folders are
    // made with `mode` (root's missing ancestors as the system's default).
    static int openFolderBelow(const path& root, const path& folder, unsigned int mode = 0777);
    // The permission bits a restored item may take from the backup.
    static unsigned int restorableMode(unsigned int mode);

  private:
    [[noreturn]] static void fail(const char* message, int error, const path& which);
    // Links the file with no name in as the target, committed, or, where
    // something lies there, under a temporary name (m_temporary).
    void nameUnnamed(const std::string& targetName);

    path m_target;
    path m_temporary;
    unsigned int m_mode;
    int m_folder = -1;
    // The restore's descriptor of the folder, when m_folder is it.
    std::shared_ptr<const int> m_heldFolder;
    int m_fd = -1;
    std::uint64_t m_written = 0;
    bool m_committed = false;
};

} // namespace restore
} // namespace qx
