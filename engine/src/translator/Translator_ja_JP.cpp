/*
 * Builds the ja_JP table in the constructor; the base receives the code first, and the loop passes
 * that same code to text() for each row.
 */
#include "translator/Translator_ja_JP.h"

#include "translator/MessageCatalogue.h"

namespace qx {
namespace translator {

Translator_ja_JP::Translator_ja_JP(const KeyMap& configuration) : AbstractTranslator(L"ja_JP", configuration)
{
    const std::wstring& language = getLanguage();
    for (std::size_t row = 0; row < MessageCatalogue::size(); ++row) {
        add(MessageCatalogue::key(row), MessageCatalogue::text(language, row));
    }
}

Translator_ja_JP::~Translator_ja_JP() = default;

} // namespace translator
} // namespace qx
