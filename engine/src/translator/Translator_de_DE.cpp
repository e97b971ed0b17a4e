/*
 * Loads the de_DE texts while constructing; the base part is already complete by then, so
 * getLanguage() and add() work on initialised members.
 */
#include "translator/Translator_de_DE.h"

#include "translator/MessageCatalogue.h"

namespace qx {
namespace translator {

Translator_de_DE::Translator_de_DE(const KeyMap& configuration) : AbstractTranslator(L"de_DE", configuration)
{
    const std::wstring& language = getLanguage();
    for (std::size_t row = 0; row < MessageCatalogue::size(); ++row) {
        add(MessageCatalogue::key(row), MessageCatalogue::text(language, row));
    }
}

Translator_de_DE::~Translator_de_DE() = default;

} // namespace translator
} // namespace qx
