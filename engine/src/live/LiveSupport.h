#pragma once
// Whether live backup can work on this computer: whether the platform's
// file-system events service can watch folders (on Linux: whether an inotify
// instance can be made, asked once by the service and kept). The engine
// application asks once when it is made and reports the answer as its
// live-backup capability. Any thread.

namespace qx {
namespace live {

bool isLiveSupported();

} // namespace live
} // namespace qx
