#pragma once
// What the program says of the platform it runs on. The logical platform is
// the one the system was designed for (platform code 2); underneath it runs
// on Linux x86_64.

namespace qx {
namespace tools {

// The platform code: 2, this platform (1 is linux and 3 windows in the
// numbering the profiles use; neither is ever returned).
int getOsType();

// The system version in the designed platform's numbering (version 10.x
// gives x - 1). Nothing on Linux maps onto it, so the program reports the
// constant kOsVersion: 5, that is 10.6.
int getOsVersion();
const int kOsVersion = 5;

// The size in bytes of a machine word and of a pointer: 8.
int getOsWordSize();

} // namespace tools
} // namespace qx
