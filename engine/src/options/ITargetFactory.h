#pragma once
// The default targets of a new sync rule.

#include "options/Target.h"

#include <list>

namespace qx {
namespace options {

class ITargetFactory {
public:
    virtual ~ITargetFactory() = default;
    virtual std::list<Target> createTargets() const = 0;
};

} // namespace options
} // namespace qx
