#pragma once
// Base64 of RFC 4648 (standard alphabet, "=" padding, no line breaks) over
// caller buffers. Stateless: any thread.

#include <cstddef>

namespace qx {
namespace tools {

// Encodes n bytes into target and adds a terminating zero; answers the
// number of characters (without the zero), or -1 when target (size
// characters) is too small, in which case it holds a partial text without a
// terminating zero. 4 * ceil(n / 3) + 1 characters always suffice.
int b64_ntop(const unsigned char* source, std::size_t n, char* target, std::size_t size);

// Decodes at most `length` characters of the zero-terminated text, skipping
// white space; answers the number of bytes, or -1 for malformed text or a
// target too small (printing a one-line reason on standard output). With no
// target the bytes are only counted. A text ending in a padded group needs
// one byte of room more than the decoded data.
int b64_pton(const char* source, int length, unsigned char* target, std::size_t size);

} // namespace tools
} // namespace qx
