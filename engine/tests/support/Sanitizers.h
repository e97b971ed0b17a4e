#pragma once
// Whether this test program is built with a sanitizer, for the few checks of
// memory or time whose numbers a sanitizer changes: the address sanitizer
// keeps freed blocks in a quarantine before their memory is used again, and
// the thread sanitizer makes every memory access several times slower.

namespace qxtest {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif

#if defined(__SANITIZE_THREAD__)
constexpr bool kThreadSanitizer = true;
#else
constexpr bool kThreadSanitizer = false;
#endif

} // namespace qxtest
