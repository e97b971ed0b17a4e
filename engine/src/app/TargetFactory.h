#pragma once
// The default targets of a new sync rule in the backup editions: one included
// target per folder of the user (tools::UserFolders::getLogicalFolders: the
// home folder, then Desktop, Documents, Pictures, Music and Movies), in that
// order, each with the folder's path. Nothing is checked on the disk. The
// user-folder service's errors (no HOME) reach the caller.
//
// Stateless; any thread.

#include "options/ITargetFactory.h"

namespace qx {
namespace app {

class TargetFactory : public options::ITargetFactory {
  public:
    ~TargetFactory() override;
    std::list<options::Target> createTargets() const override;
};

} // namespace app
} // namespace qx
