/*
 * Builds the catalogue's entries and compares them field by field.
 */
#include "desktop/profile/DesktopProfileEntry.h"

namespace qx {
namespace desktop {
namespace profile {

// The four texts start empty; the setters fill them in.
DesktopProfileEntry::DesktopProfileEntry(bool isDefault) : isDefault_(isDefault) {}

// The four texts share one type, so the compiler cannot catch a swapped pair: name and uid come
// first, then path before serial, unlike the table's columns.
DesktopProfileEntry::DesktopProfileEntry(const std::wstring& name, const std::wstring& uid,
                                         const std::wstring& backupPath, const std::wstring& diskSerial,
                                         bool isDefault)
    : name_(name), uid_(uid), backupPath_(backupPath), diskSerial_(diskSerial), isDefault_(isDefault)
{
}

DesktopProfileEntry::~DesktopProfileEntry() = default;

bool DesktopProfileEntry::operator==(const DesktopProfileEntry& other) const
{
    return name_ == other.name_ && uid_ == other.uid_ && diskSerial_ == other.diskSerial_ &&
           backupPath_ == other.backupPath_ && isDefault_ == other.isDefault_;
}

} // namespace profile
} // namespace desktop
} // namespace qx
