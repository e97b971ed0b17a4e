/*
 * Answers with two fixed numbers and the pointer size of the build.
 */
#include "tools/PlatformInfo.h"

namespace qx {
namespace tools {

int getOsType()
{
    return 2;
}

int getOsVersion()
{
    return kOsVersion;
}

int getOsWordSize()
{
    return static_cast<int>(sizeof(void*));
}

} // namespace tools
} // namespace qx
