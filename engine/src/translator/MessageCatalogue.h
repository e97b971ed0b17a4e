#pragma once

#include <cstddef>
#include <string>

namespace qx {
namespace translator {

// The message catalogue: every text key of the system with its text in each of
// the 19 languages. The rows are compiled into the library from
// engine/data/messages.tsv; nothing is read at run time.
//
// Promises: the rows are in catalogue order, which is the order in which the
// translators add them; every language has the same keys in the same order;
// the keys are distinct and ASCII; no English text is empty. A language that
// does not translate a row answers the English text for it, so every language
// answers every row. Returned pointers are to constant, NUL-terminated
// storage that lives as long as the library.
//
// Threads: any thread, without a lock (the tables are constant).
class MessageCatalogue {
  public:
    // Number of rows; the same for every language, in catalogue order.
    static std::size_t size();
    // Key of a row (ASCII). Requires row < size(); throws std::out_of_range
    // otherwise.
    static const wchar_t* key(std::size_t row);
    // Text of a row in the language "xx_YY" (one of the 19 codes); a language
    // whose own text is missing gets the English text. Unknown language: English.
    // Requires row < size(); throws std::out_of_range otherwise.
    static const wchar_t* text(const std::wstring& language, std::size_t row);
};

} // namespace translator
} // namespace qx
