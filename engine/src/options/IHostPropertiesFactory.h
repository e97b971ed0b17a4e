#pragma once
// The properties of this computer for the options of a new profile.

#include "options/HostProperties.h"

#include <memory>

namespace qx {
namespace options {

class IHostPropertiesFactory {
public:
    virtual ~IHostPropertiesFactory() = default;
    virtual std::shared_ptr<HostProperties> createProperties() = 0;
};

} // namespace options
} // namespace qx
