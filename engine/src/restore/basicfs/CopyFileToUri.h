#pragma once
// Restores the current content of one file to its target (RestoreTarget):
// "fs_event" "COPYING", the copy, then "COPIED" (with the restored size).
//
// The copy method follows the DAO's driver (getOperator()->getDriver()):
// - reading stream, for a driver that streams but cannot copy directly
//   (an enciphered backup: the data are deciphered on the way):
//   newInputStream(getRealUri(file)) read in blocks of 128 KiB, or, with
//   the restore's read-ahead (setReadAhead), the content it read and
//   checked for this file (its error thrown where the opening would throw);
// - writing stream, for a driver that copies directly and is a stream user
//   (the online storage): the driver pours the stored file into a stream;
// - file copy otherwise (the plain disk): the stored file's bytes.
// Whatever the method, the content is written into a temporary beside the
// target and renamed over it once complete (TargetFileWriter), with 0666 &
// ~umask; the file takes its backed-up modification and access times
// before the rename (not with the writing stream, which brings none; a
// creation time cannot be set on Linux). A time that cannot be read or set
// is skipped. A file at the target is replaced without question, a link
// there is replaced rather than followed, a folder there fails the item.
//
// Failures, each after its event and then thrown on (the worker reports
// it; the restore goes on). The user's file is never touched by a failure:
// - a damaged stored content (tools::DamageException of the store
//   "content", whatever the method): "NOT_COPIED", then a DamageException
//   that names the user's item (its path below the backup's root, also as
//   its "item"), never the stored file: "The stored content of "<item>" is
//   damaged: it does not match its digest" (damage "digest", code 94) or
//   "...: it cannot be deciphered" (damage "cipher", code 92);
// - reading stream or file copy: FileException 28 "NOT_COPIED", another
//   FileException "FILE_NOT_FOUND", any other exception "NOT_COPIED";
// - writing stream: FileException 35, 6 or 13 "NOT_COPIED_WRITE_ERROR", 28
//   "NOT_COPIED_FULL", other codes "NOT_COPIED"; another
//   SerializableException 65 "NOT_COPIED_WRITE_ERROR", else "NOT_COPIED";
//   any other exception "NOT_COPIED";
// - a DAO or item of another kind: std::runtime_error "Copy File action
//   requires file DAO and file BO", before any event;
// - a refused target: "NOT_COPIED" and an error, before any write.
// An item that began ("COPYING") always gets its end status, a stop (the
// worker's interruption) included, and an exception that is not the
// engine's own (no SerializableException: its text may be a class's name)
// goes on as FileException code 5 "Failed to restore file" with the target.
// Runs on the restore's worker.

#include "restore/AbstractCopyAction.h"
#include "restore/ContentReadAhead.h"

#include <cstdint>
#include <memory>

namespace qx {
namespace filedao {
class File;
class IFileDao;
} // namespace filedao

namespace restore {
class TargetFileWriter;
class TargetFolders;
namespace basicfs {

class CopyFileToUri : public AbstractCopyAction {
  public:
    enum Method { READING_STREAM, WRITING_STREAM, FILE_COPY };

    CopyFileToUri(std::shared_ptr<qx::events::EventQueue> eventQueue, std::shared_ptr<qx::dao::IBusinessObject> item,
                  std::shared_ptr<qx::dao::IDao> dao, const std::string& destination, const path& sourceRoot);
    ~CopyFileToUri() override;

    void execute() override;
    // The restore's folders (see TargetFolders), shared by its actions;
    // without them each file reaches its folder on its own.
    void setTargetFolders(std::shared_ptr<TargetFolders> folders) { m_folders = std::move(folders); }
    // The restore's read-ahead (see ContentReadAhead), which noted this
    // file's stored content (at `stored`) under the ticket; a reading-stream
    // copy then takes its content from there.
    void setReadAhead(std::shared_ptr<ContentReadAhead> ahead, std::size_t ticket)
    {
        m_ahead = std::move(ahead);
        m_ticket = ticket;
    }

    // The method for a driver with these abilities.
    static Method methodFor(bool directCopy, bool streaming, bool streamUser);
    // Writes the stored content of `file` (a file of `dao`) at `target` by
    // the method, through a temporary renamed over the target; the times
    // come from `times` (skipped when empty), or, when `times` is the file
    // itself and its reading stream tells the content's status (a
    // catalogue's), from that status with the mode; the folder is reached through
    // `folders` when given. The bytes written.
    // With `ahead` ready (a reading stream read ahead), its content (or its
    // error, thrown where the opening threw) stands in for the opening of
    // the stored content at `stored`.
    static std::uint64_t restoreContent(qx::filedao::IFileDao& dao, const std::shared_ptr<qx::filedao::File>& file,
                                        Method method, const path& root, const path& target,
                                        const std::shared_ptr<qx::filedao::File>& times,
                                        TargetFolders* folders = nullptr,
                                        const ContentReadAhead::Taken* ahead = nullptr);

  private:
    std::shared_ptr<TargetFolders> m_folders;
    std::shared_ptr<ContentReadAhead> m_ahead;
    std::size_t m_ticket = 0;

    // Sets the times and renames the temporary over the target.
    static void finish(TargetFileWriter& writer, const std::shared_ptr<qx::filedao::File>& times);
};

} // namespace basicfs
} // namespace restore
} // namespace qx
