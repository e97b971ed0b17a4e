#pragma once
// Lists the mounted volumes that are drives, from the platform's volume
// service (platform::VolumesEnv), as Drive records in the code-point order of
// their mount paths. A volume whose mount path is empty or is not valid UTF-8
// is left out; of two volumes on one mount path the first is kept.
//
// Any thread; one enumeration at a time (the enumerator's mutex is held for
// the whole of it). Errors of the volume service pass to the caller.

#include "tools/Drive.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace qx {
namespace tools {

class DriveEnumerator {
public:
    std::vector<Drive> enumerate() const;

private:
    static std::mutex mutex_;
    // Mount path as UTF-8 bytes -> drive, of the enumeration in progress.
    static std::map<std::string, Drive> driveList_;
};

} // namespace tools
} // namespace qx
