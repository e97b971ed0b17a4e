#pragma once
// The message catalogue: one table of text keys with their texts in each of
// the 19 languages. Every language has the same keys in the same order.
//
// Contract: the data is constant and compiled in; every operation may be
// called from any thread, takes no lock and never fails. Returned pointers
// stay valid for the life of the process.

#include <cstddef>
#include <string>

namespace qx {
namespace translator {

class MessageCatalogue {
  public:
    // Number of rows; the same for every language, in catalogue order.
    static std::size_t size();
    // Key of a row (ASCII).
    static const wchar_t* key(std::size_t row);
    // Text of a row in the language "xx_YY" (one of the 19 codes); a language
    // whose own text is missing gets the English text. Unknown language: English.
    static const wchar_t* text(const std::wstring& language, std::size_t row);
};

} // namespace translator
} // namespace qx
