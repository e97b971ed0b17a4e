/*
 * Loads the ru_RU table once, in the constructor; a later change to the caller's configuration map
 * does not reach it, because the base holds a copy.
 */
#include "translator/Translator_ru_RU.h"

#include "translator/MessageCatalogue.h"

namespace qx {
namespace translator {

Translator_ru_RU::Translator_ru_RU(const KeyMap& configuration) : AbstractTranslator(L"ru_RU", configuration)
{
    const std::wstring& language = getLanguage();
    for (std::size_t row = 0; row < MessageCatalogue::size(); ++row) {
        add(MessageCatalogue::key(row), MessageCatalogue::text(language, row));
    }
}

Translator_ru_RU::~Translator_ru_RU() = default;

} // namespace translator
} // namespace qx
