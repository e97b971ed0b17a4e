#pragma once
// New properties holding exactly one property, "systemDiskId", whose value
// is the identity of this computer. The identity is given by the caller
// (the host-identity service), so this class never asks the system itself.

#include "options/IHostPropertiesFactory.h"

#include <string>

namespace qx {
namespace options {

class HostPropertiesFactory : public IHostPropertiesFactory {
public:
    explicit HostPropertiesFactory(const std::wstring& systemDiskId);
    ~HostPropertiesFactory() override;
    std::shared_ptr<HostProperties> createProperties() override;

private:
    std::wstring m_systemDiskId;
};

} // namespace options
} // namespace qx
