#pragma once
// Makes filters by their type word.

#include "options/IFilter.h"

#include <memory>
#include <string>

namespace qx {
namespace options {

class IFilterFactory {
public:
    virtual ~IFilterFactory() = default;
    // Never answers an empty pointer.
    virtual std::shared_ptr<IFilter> newFilter(const std::string& type) = 0;
};

} // namespace options
} // namespace qx
