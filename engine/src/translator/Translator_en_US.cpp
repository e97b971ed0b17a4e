/*
 * Builds the en_US table, which TranslatorFactory also hands out for unmatched codes; catalogue
 * rows go in behind the configuration and leave its entries alone.
 */
#include "translator/Translator_en_US.h"

#include "translator/MessageCatalogue.h"

namespace qx {
namespace translator {

Translator_en_US::Translator_en_US(const KeyMap& configuration) : AbstractTranslator(L"en_US", configuration)
{
    const std::wstring& language = getLanguage();
    for (std::size_t row = 0; row < MessageCatalogue::size(); ++row) {
        add(MessageCatalogue::key(row), MessageCatalogue::text(language, row));
    }
}

Translator_en_US::~Translator_en_US() = default;

} // namespace translator
} // namespace qx
