#pragma once
// The base of the actions a restore queues, one per item: the event queue
// they report to, the item, the destination text (UTF-8, shared by every
// action of one restore), the DAO that holds the item, and the source root
// (the parent of the chosen item's path, the same for everything below
// that item). A restore that is stopped removes the queued actions of this
// kind.
//
// targetOf computes where the item goes (RestoreTarget). A refused target is
// reported as an "fs_event" "NOT_COPIED" with an empty URI and then thrown
// on, so the worker reports it and the restore goes on with the next item.
// Runs on the worker of the restore's action queue; no lock of its own.

#include "actions/IAction.h"
#include "dao/IBusinessObject.h"
#include "dao/IDao.h"
#include "events/EventQueue.h"

#include <boost/filesystem/path.hpp>
#include <memory>
#include <string>
#include <sys/stat.h>

namespace qx {
namespace restore {

class AbstractCopyAction : public qx::actions::IAction {
  public:
    typedef boost::filesystem::path path;

    AbstractCopyAction(std::shared_ptr<qx::events::EventQueue> eventQueue,
                       std::shared_ptr<qx::dao::IBusinessObject> item, std::shared_ptr<qx::dao::IDao> dao,
                       const std::string& destination, const path& sourceRoot);
    ~AbstractCopyAction() override;

    void execute() override = 0;

    const std::shared_ptr<qx::dao::IBusinessObject>& getItem() const { return item; }
    const std::string& getDestination() const { return *destination; }
    const path& getSourceRoot() const { return sourceRoot; }

  protected:
    // The target of an item of the DAO whose root is rootPath, as the
    // product line asks; on refusal pushes "NOT_COPIED" under `id` and
    // throws RestoreTarget::TargetRefused.
    path targetOf(const std::string& id, const std::wstring& rootPath, const std::string& uri,
                  const std::wstring& name, bool folder) const;
    void pushEvent(const std::string& id, int status, const std::string& uri) const;
    // The same for a file of `size` bytes just written at `uri`.
    void pushEvent(const std::string& id, int status, const std::string& uri, std::uint64_t size) const;
    // The destination folder the targets lie below ("/" for the original
    // place), walked without following links below it (TargetFileWriter).
    path destinationRoot() const;
    // The permission bits a restored item takes: those of its copy in the
    // backup (`stored`: the copy in the mirror, or an enciphered store's
    // numbered file; empty when there is none on this computer), set-id bits
    // dropped; when the backup keeps none (a catalogue's folder rows, a FAT
    // device), fallbackMode.
    static unsigned int restoredMode(const path& stored, bool folder);
    // 0666 for a file, 0777 for a folder, less the process's umask as it is
    // when asked.
    static unsigned int fallbackMode(bool folder);
    // The same from the stored item's status, already read (whether its
    // device keeps modes is asked once per device).
    static unsigned int restoredMode(const path& stored, const struct stat& status, bool folder);

    std::shared_ptr<qx::events::EventQueue> eventQueue;
    std::shared_ptr<qx::dao::IBusinessObject> item;
    std::shared_ptr<const std::string> destination;
    std::shared_ptr<qx::dao::IDao> dao;
    path sourceRoot;
};

} // namespace restore
} // namespace qx
