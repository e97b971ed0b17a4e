#pragma once
// Restores a file together with the revisions the backup keeps for it (the
// "CUBEFORGE" line): each revision, in the file's revision order (newest
// first), goes to
//     <folder of the file's target>/<name>-revisions/<UTC time>/<file name>
// the time being the revision's UTC modification time written
// "%Y-%m-%d_%Hh%Mm%Ss" (2010-03-04_12h05m09s), whatever the computer's time
// zone; two revisions of the same second share a folder and the later copy
// replaces the earlier. Each revision is written through a temporary
// renamed over its target (TargetFileWriter), takes its own times and is
// reported "COPIED" under its id. Then the current content is restored as
// CopyFileToUri does, inside this action.
//
// Copy method of a revision: reading stream when the driver streams but
// cannot copy directly, else the stored revision file's bytes.
// A failed revision (any exception) is "FILE_NOT_FOUND" with its target and
// ends the action there (the later revisions and the file itself are not
// restored); the error goes to the worker. A file that is not a
// VirtualFile has no revisions. Runs on the restore's worker.

#include "actions/ActionQueue.h"
#include "restore/AbstractCopyAction.h"

#include <memory>

namespace qx {
namespace restore {
namespace basicfs {

class CopyFileAndRevisionsToUri : public AbstractCopyAction {
  public:
    CopyFileAndRevisionsToUri(std::shared_ptr<qx::actions::ActionQueue> actionQueue,
                              std::shared_ptr<qx::events::EventQueue> eventQueue,
                              std::shared_ptr<qx::dao::IBusinessObject> item, std::shared_ptr<qx::dao::IDao> dao,
                              const std::string& destination, const path& sourceRoot);
    ~CopyFileAndRevisionsToUri() override;

    void execute() override;

    // "20100304T120509" -> "2010-03-04_12h05m09s"; std::invalid_argument for
    // a text that is not such a time.
    static std::string folderNameOf(const std::string& isoTime);

  private:
    std::shared_ptr<qx::actions::ActionQueue> actionQueue;
};

} // namespace basicfs
} // namespace restore
} // namespace qx
