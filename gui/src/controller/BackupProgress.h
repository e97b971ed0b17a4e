#pragma once
// The counters of the running online backup, kept by the online account
// controller and read by the event log's online lines and the online
// progress views.
//
// processEvent(event, kind) is the only writer:
//   40 "online_pre_sync_begin"    every counter back to 0, no failure
//   41 "online_pre_sync_info"     maxToProcess = the integer text of the
//                                 child "count" (0 when missing or not a
//                                 number)
//   47 "online_backup_item_event" by the text of the child "status": the
//                                 in-progress states "BACKINGUP",
//                                 "UPDATING", "DELETING" and "MOVING"
//                                 count nothing; any other word (a missing
//                                 status included) is one more item
//                                 processed; "BACKEDUP" is one more backed
//                                 up; "ERROR" marks the run failed
//   any other kind                nothing
//
// Threads: the GUI thread only (a plain value).

#include "core/RequestResult.h"

class QDomElement;

namespace qx {
namespace controller {

class BackupProgress {
  public:
    int maxToProcessCount() const { return maxToProcess; }
    int processedCount() const { return processed; }
    int backedupCount() const { return backedUp; }
    bool hasError() const { return failed; }

    void processEvent(const QDomElement& event, core::lastRequestType_t kind);

  private:
    qint32 maxToProcess = 0;
    qint32 processed = 0;
    qint32 backedUp = 0;
    bool failed = false;
};

} // namespace controller
} // namespace qx
