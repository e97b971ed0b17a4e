#pragma once

namespace qx {
namespace system {

enum SystemKeyId { LogicalVolumeAdded = 0, LogicalVolumeRemoved = 1 };

} // namespace system
} // namespace qx
