/*
 * Zeroes the numbers, which would otherwise be indeterminate, and derives both comparisons from
 * one test.
 */
#include "drivers/FileAttributes.h"

namespace qx {
namespace drivers {

FileAttributes::FileAttributes() : lastWriteTime(0), lastAccessTime(0), creationTime(0), size(0) {}

bool FileAttributes::operator==(const FileAttributes& other) const
{
    // Two 10-byte records with the same modification second are equal even if their md5 differs.
    return size == other.size && lastWriteTime == other.lastWriteTime;
}

bool FileAttributes::operator!=(const FileAttributes& other) const
{
    return !(*this == other);
}

} // namespace drivers
} // namespace qx
