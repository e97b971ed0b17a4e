#pragma once
// New rules start with no target.

#include "options/ITargetFactory.h"

namespace qx {
namespace options {

class EmptyTargetfactory : public ITargetFactory {
public:
    ~EmptyTargetfactory() override;
    std::list<Target> createTargets() const override;
};

} // namespace options
} // namespace qx
