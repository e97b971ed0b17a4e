#pragma once
// Engine strings: wide (32-bit, one code point per character) inside the
// engine, UTF-8 at every edge. narrow/widen are the one conversion between
// the two; both are strict and answer "???" for text that cannot be
// converted (as a whole: never a partial text), and both stop at an embedded
// U+0000. No byte order mark is added, removed or interpreted.
//
// Every function here is a pure function of its arguments: any thread, no
// locks (escapeRegEx builds its character set once, under the runtime's
// one-time guard).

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

// True when both texts are canonically equivalent (a precomposed letter
// equals the letter followed by its combining mark); case-sensitive. Text
// that narrow cannot convert compares as "???".
bool isEqual(const std::wstring& a, const std::wstring& b);

// A backslash before each of \ . [ { ( ) * + ? | ^ $ (not before ] or }).
std::wstring escapeRegEx(const std::wstring& text);

// Lowercase hexadecimal, at least four digits; a negative value gives its
// 32-bit two's-complement pattern ("ffffffff" for -1).
std::string intToHexaString(int value);

// Two lowercase hexadecimal digits per byte.
std::string stringToHexa(const std::string& bytes);

// The inverse of stringToHexa (either letter case). Answers an empty string
// for an odd length or for any character that is not a hexadecimal digit.
std::string hexaToString(const std::string& hexa);

// Value of one hexadecimal digit (either letter case), or -1.
int hexDigitValue(char c);

// Decodes %XX escapes into bytes. Strict: a '%' not followed by two
// hexadecimal digits makes the answer false (out then holds no meaning).
// Lenient: such a '%' is kept as it stands and the answer is true.
bool percentDecode(const std::string& text, std::string& out, bool lenient = false);

// Which bytes percentEncode leaves as they are.
enum class PercentKeep {
    Unreserved,  // RFC 3986 unreserved: A-Z a-z 0-9 - . _ ~
    Alphanumeric // A-Z a-z 0-9 only (the stricter form some service fields are designed with)
};

// The one escaper for values put into an address: every byte that is not
// kept becomes "%" and two upper-case hexadecimal digits, so no value can
// add, end or split a parameter. Plain values come back byte for byte.
std::string percentEncode(const std::string& bytes, PercentKeep keep = PercentKeep::Unreserved);

} // namespace tools
} // namespace qx
