#include "translator/MessageCatalogue.h"

#include "MessageCatalogueData.h"

#include <algorithm>
#include <stdexcept>

namespace qx {
namespace translator {

namespace {

void checkRow(std::size_t row)
{
    if (row >= catalogue::rowCount) {
        throw std::out_of_range("message catalogue has no row " + std::to_string(row));
    }
}

const catalogue::LanguageTable* findLanguage(const std::wstring& language)
{
    for (std::size_t i = 0; i < catalogue::languageCount; ++i) {
        if (language == catalogue::languages[i].code) {
            return &catalogue::languages[i];
        }
    }
    return nullptr;
}

} // namespace

std::size_t MessageCatalogue::size()
{
    return catalogue::rowCount;
}

const wchar_t* MessageCatalogue::key(std::size_t row)
{
    checkRow(row);
    return catalogue::keys[row];
}

const wchar_t* MessageCatalogue::text(const std::wstring& language, std::size_t row)
{
    checkRow(row);
    // English, and any code we do not know, is the base table itself. Other
    // languages hold only the rows they translate.
    const catalogue::LanguageTable* table = findLanguage(language);
    if (table != nullptr && table->overrideCount != 0) {
        const catalogue::Override* begin = table->overrides;
        const catalogue::Override* end = begin + table->overrideCount;
        const catalogue::Override* found = std::lower_bound(
            begin, end, row, [](const catalogue::Override& o, std::size_t r) { return o.row < r; });
        if (found != end && found->row == row) {
            return found->text;
        }
    }
    return catalogue::english[row];
}

} // namespace translator
} // namespace qx
