/*
 * Builds a new set of properties holding the given identity on each call, so callers do not share
 * one object. Text that is refused throws from createProperties, not from the constructor.
 */
#include "options/HostPropertiesFactory.h"

namespace qx {
namespace options {

HostPropertiesFactory::HostPropertiesFactory(const std::wstring& systemDiskId) : m_systemDiskId(systemDiskId)
{
}

HostPropertiesFactory::~HostPropertiesFactory() = default;

std::shared_ptr<HostProperties> HostPropertiesFactory::createProperties()
{
    auto properties = std::make_shared<HostProperties>();
    properties->setProperty("systemDiskId", m_systemDiskId);
    return properties;
}

} // namespace options
} // namespace qx
