#pragma once
// One row of the desktop profile catalogue: a profile's name and uid, the
// backup destination (the folder that holds the profile's folder), the
// constant identifier of the volume that held that destination, and whether
// it is the default profile. Plain value; any thread.

#include <string>

namespace qx {
namespace desktop {
namespace profile {

class DesktopProfileEntry {
  public:
    explicit DesktopProfileEntry(bool isDefault = false);
    DesktopProfileEntry(const std::wstring& name, const std::wstring& uid, const std::wstring& backupPath,
                        const std::wstring& diskSerial, bool isDefault);
    virtual ~DesktopProfileEntry();
    DesktopProfileEntry(const DesktopProfileEntry&) = default;
    DesktopProfileEntry& operator=(const DesktopProfileEntry&) = default;

    const std::wstring& getName() const { return name_; }
    const std::wstring& getUID() const { return uid_; }
    const std::wstring& getBackupPath() const { return backupPath_; }
    const std::wstring& getDiskSerial() const { return diskSerial_; }
    bool isDefaultProfile() const { return isDefault_; }

    void setName(const std::wstring& name) { name_ = name; }
    void setUID(const std::wstring& uid) { uid_ = uid; }
    void setBackupPath(const std::wstring& path) { backupPath_ = path; }
    void setDiskSerial(const std::wstring& serial) { diskSerial_ = serial; }
    void setDefaultProfile(const bool& isDefault) { isDefault_ = isDefault; }

    // Every field equal, texts character for character.
    bool operator==(const DesktopProfileEntry& other) const;
    bool operator!=(const DesktopProfileEntry& other) const { return !(*this == other); }

  private:
    std::wstring name_;
    std::wstring uid_;
    std::wstring backupPath_;
    std::wstring diskSerial_;
    bool isDefault_;
};

} // namespace profile
} // namespace desktop
} // namespace qx
