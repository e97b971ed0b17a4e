#pragma once
// The process-wide mapper between paths that name a volume and paths that
// name a disk serial, chosen for the product line. For every product line
// this platform supports the mapping is the identity; "CUBEFORGE" has none.
//
// getInstance and dispose run under one process-wide mutex; holders use
// their shared pointer without a lock (the mappers have no state).

#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace qx {
namespace tools {

class VolumeToSerialManager {
public:
    // Made again when the product line (BrandingSource) changed since the
    // kept instance was made. Errors of setBranding pass out; the instance
    // kept before stays.
    static std::shared_ptr<VolumeToSerialManager> getInstance();
    static void dispose();

    // std::runtime_error "VolumeToSerialManager : Could not find branding"
    // for an empty line, std::logic_error "unsupported platform" for
    // "CUBEFORGE".
    void setBranding(const std::wstring& productLine);

    // Whether both replacements answer every path unchanged (callers may
    // then skip them).
    bool isIdentity() const { return identity_; }
    std::wstring replaceVolumeNameBySerial(const std::wstring& path) const;
    std::wstring replaceSerialByVolumeName(const std::wstring& path) const;

    std::wstring morvaneVolumeNameToSerialPath(const std::wstring& path);
    std::wstring morvaneSerialToVolumeNamePath(const std::wstring& path);

private:
    VolumeToSerialManager();

    std::function<std::wstring(const std::wstring&)> volumeToSerial_;
    std::function<std::wstring(const std::wstring&)> serialToVolume_;
    bool identity_ = false;

    static std::mutex mutex_;
    static std::shared_ptr<VolumeToSerialManager> instance_;
    static std::wstring branding_;
};

} // namespace tools
} // namespace qx
