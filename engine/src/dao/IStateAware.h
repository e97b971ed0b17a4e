#pragma once
// Something that caches state loaded from elsewhere and can be told that the
// state is stale.

namespace qx {
namespace dao {

class IStateAware {
public:
    virtual ~IStateAware() = default;
    // The next read of the cached state loads it again.
    virtual void forceDirty() = 0;
};

} // namespace dao
} // namespace qx
