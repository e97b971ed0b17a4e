/*
 * Fills the da_DK table inside the constructor, after the base has stored the language code that
 * the loop reads back through getLanguage().
 */
#include "translator/Translator_da_DK.h"

#include "translator/MessageCatalogue.h"

namespace qx {
namespace translator {

Translator_da_DK::Translator_da_DK(const KeyMap& configuration) : AbstractTranslator(L"da_DK", configuration)
{
    const std::wstring& language = getLanguage();
    for (std::size_t row = 0; row < MessageCatalogue::size(); ++row) {
        add(MessageCatalogue::key(row), MessageCatalogue::text(language, row));
    }
}

Translator_da_DK::~Translator_da_DK() = default;

} // namespace translator
} // namespace qx
