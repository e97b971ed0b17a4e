#pragma once
// The one gate for texts that enter the options, whether set by a caller or
// read from a document: what the options hold is always text that a save
// writes and a load reads back unchanged.
//
// accept(text, field) answers the text with leading and trailing white
// space removed (as a load reads it) and throws std::invalid_argument
// "<field> is not valid Unicode text" when it is not: a narrow text that is
// not valid UTF-8 (a stray byte would make the saved document unreadable,
// losing every rule with it), a wide text holding a code point that is no
// character (a surrogate, a value above U+10FFFF), or either holding
// U+0000 (the conversions stop there). Pure functions; any thread.

#include <string>

namespace qx {
namespace options {

class OptionText {
public:
    OptionText() = delete;

    static std::string accept(const std::string& text, const char* field);
    static std::wstring accept(const std::wstring& text, const char* field);
    // Whether the text would be accepted (before trimming).
    static bool isValid(const std::string& text);
    static bool isValid(const std::wstring& text);
};

} // namespace options
} // namespace qx
