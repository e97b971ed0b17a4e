#pragma once
// Engine strings: wide (32-bit, one code point per character) inside the
// engine, UTF-8 at every edge. narrow/widen are the one conversion between
// the two; both are strict and answer "???" for text that cannot be
// converted, and both stop at an embedded U+0000.

#include <string>

namespace qx {
namespace tools {

std::string narrow(const std::wstring& text);
std::wstring widen(const std::string& text);

// Path forms of the two conversions for everything that reaches a system
// call or comes back from one. Unlike narrow/widen they never hand out the
// replacement text: a wide path that is not valid text, or a byte name that
// is not valid UTF-8, is refused with a FileException (code 5) naming the
// path, so "???" can never be created, opened or deleted by mistake.
std::string narrowPath(const std::wstring& path);
std::wstring widenPath(const std::string& path);

} // namespace tools
} // namespace qx
