/*
 * Fills the it_IT table at construction; a configured key with an empty text still counts as
 * present, so the catalogue does not replace it.
 */
#include "translator/Translator_it_IT.h"

#include "translator/MessageCatalogue.h"

namespace qx {
namespace translator {

Translator_it_IT::Translator_it_IT(const KeyMap& configuration) : AbstractTranslator(L"it_IT", configuration)
{
    const std::wstring& language = getLanguage();
    for (std::size_t row = 0; row < MessageCatalogue::size(); ++row) {
        add(MessageCatalogue::key(row), MessageCatalogue::text(language, row));
    }
}

Translator_it_IT::~Translator_it_IT() = default;

} // namespace translator
} // namespace qx
