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

} // namespace tools
} // namespace qx
