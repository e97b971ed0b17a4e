#pragma once
// What the running engine offers, as the exported interface reports it: the
// engine mode, whether live backup can work here, whether this edition has
// online storage, and the online storage provider the caller chose (none
// until one is chosen). A plain value, copied whole; the application holds
// one under its own mutex.

#include <cstdint>

namespace qx {
namespace app {

// 0 backup, 1 sync; any other value is reported as "unknown".
enum engineMode : std::int32_t { ENGINE_MODE_BACKUP = 0, ENGINE_MODE_SYNC = 1 };

// 1 or 2 as chosen by the caller; 3 for the product line "TALVOR"; 0 while
// none has been chosen.
enum online_provider_t : std::int32_t {
    ONLINE_PROVIDER_NONE = 0,
    ONLINE_PROVIDER_1 = 1,
    ONLINE_PROVIDER_2 = 2,
    ONLINE_PROVIDER_TALVOR = 3
};

struct ApplicationCapabilities {
    ApplicationCapabilities() = default;
    // Sets the first three fields and leaves the provider alone.
    ApplicationCapabilities(engineMode mode, bool supportLive, bool supportOnline)
        : mode(mode), supportLive(supportLive), supportOnline(supportOnline)
    {
    }

    engineMode mode = ENGINE_MODE_BACKUP;
    bool supportLive = false;
    bool supportOnline = true;
    online_provider_t provider = ONLINE_PROVIDER_NONE;
};

} // namespace app
} // namespace qx
