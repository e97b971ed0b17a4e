/*
 * Fallback bodies for optional driver operations: copying and streaming throw std::logic_error
 * without looking at their arguments, while the digest queries return normally with an empty
 * string.
 */
#include "filedao/AbstractFileDriver.h"

#include <stdexcept>

namespace qx {
namespace filedao {

AbstractFileDriver::~AbstractFileDriver() = default;

void AbstractFileDriver::directCopy(const path&, const path&)
{
    throw std::logic_error("Direct copy not supported, bad driver");
}

std::shared_ptr<qx::dao::IInputStream> AbstractFileDriver::newInputStream(const path&)
{
    throw std::logic_error("Streaming not supported, bad driver");
}

// The throw comes before any stream exists, so size and verify have no effect here.
std::shared_ptr<qx::dao::IOutputStream> AbstractFileDriver::newOutputStream(const path&, unsigned long,
                                                                              bool)
{
    throw std::logic_error("Streaming not supported, bad driver");
}

void AbstractFileDriver::readFromInputStream(const path&, std::shared_ptr<qx::dao::IInputStream>)
{
    throw std::logic_error("StreamUser not supported, bad driver");
}

void AbstractFileDriver::writeToOutputStream(const path&, std::shared_ptr<qx::dao::IOutputStream>)
{
    throw std::logic_error("StreamUser not supported, bad driver");
}

// Does not open the file: a missing one gives the same empty answer as a readable one, so empty
// means "no digest known", not an error.
std::string AbstractFileDriver::getSHA256(const path&, bool) const
{
    return std::string();
}

std::string AbstractFileDriver::getFileMD5(const path&) const
{
    return std::string();
}

} // namespace filedao
} // namespace qx
