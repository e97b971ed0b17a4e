/*
 * Keeps one shared mapper for the process and makes a new one when the current product line
 * differs from the recorded one. The constructor hands that line to setBranding, which installs
 * the two functions the replace methods forward to; both return the path unchanged.
 */
#include "tools/VolumeToSerialManager.h"

#include "tools/BrandingSource.h"

#include <stdexcept>

namespace qx {
namespace tools {

std::mutex VolumeToSerialManager::mutex_;
std::shared_ptr<VolumeToSerialManager> VolumeToSerialManager::instance_;
std::wstring VolumeToSerialManager::branding_;

// getInstance runs this with mutex_ held, so setBranding must not lock it: std::mutex is not
// recursive.
VolumeToSerialManager::VolumeToSerialManager() { setBranding(BrandingSource::current()); }

std::shared_ptr<VolumeToSerialManager> VolumeToSerialManager::getInstance()
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!instance_)
        instance_.reset(new VolumeToSerialManager());
    else if (BrandingSource::current() != branding_)
        instance_.reset(new VolumeToSerialManager());
    return instance_;
}

void VolumeToSerialManager::dispose()
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Drops only the reference kept here; holders of the pointer keep their object alive.
    instance_.reset();
}

void VolumeToSerialManager::setBranding(const std::wstring& productLine)
{
    branding_ = productLine;
    if (productLine.empty())
        throw std::runtime_error("VolumeToSerialManager : Could not find branding");
    if (productLine == L"CUBEFORGE")
        throw std::logic_error("unsupported platform");
    // Both functions capture this, so they are valid only while this object lives.
    volumeToSerial_ = [this](const std::wstring& p) { return morvaneVolumeNameToSerialPath(p); };
    serialToVolume_ = [this](const std::wstring& p) { return morvaneSerialToVolumeNamePath(p); };
    // Must become false if either mapper ever changes a path, since callers may skip the calls.
    identity_ = true;
}

std::wstring VolumeToSerialManager::replaceVolumeNameBySerial(const std::wstring& path) const
{
    return volumeToSerial_(path);
}

std::wstring VolumeToSerialManager::replaceSerialByVolumeName(const std::wstring& path) const
{
    return serialToVolume_(path);
}

std::wstring VolumeToSerialManager::morvaneVolumeNameToSerialPath(const std::wstring& path) { return path; }

std::wstring VolumeToSerialManager::morvaneSerialToVolumeNamePath(const std::wstring& path) { return path; }

} // namespace tools
} // namespace qx
