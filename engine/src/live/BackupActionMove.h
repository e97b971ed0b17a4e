#pragma once
// Moves the backup's copy of an item that moved on the computer, with its
// revisions, instead of copying it again: the backup item at the old place
// goes into the backup's folder of the new parent under the new name.
// Reports "MOVING" for the old item, then "MOVED" for the new one. The
// new one gets "ERROR" (never "MOVED") when the backup has no folder for the
// new parent (checked first: then without "MOVING"), or when it refuses the
// move (it never replaces a file) or the move fails (the exception then goes
// on to the action queue's worker).
// Without a backup item at the old place, or without a computer item at the
// new place, nothing is moved and nothing reported: a file of the computer
// is never moved.

#include "live/AbstractActionMove.h"

namespace qx {
namespace live {

class BackupActionMove : public AbstractActionMove {
  public:
    using AbstractActionMove::AbstractActionMove;
    ~BackupActionMove() override;

    void execute() override;
};

} // namespace live
} // namespace qx
