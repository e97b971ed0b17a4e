/*
 * Sets up the nl_NL table while constructing, pairing key() and text() by the same row number so
 * each text lands under its own key.
 */
#include "translator/Translator_nl_NL.h"

#include "translator/MessageCatalogue.h"

namespace qx {
namespace translator {

Translator_nl_NL::Translator_nl_NL(const KeyMap& configuration) : AbstractTranslator(L"nl_NL", configuration)
{
    const std::wstring& language = getLanguage();
    for (std::size_t row = 0; row < MessageCatalogue::size(); ++row) {
        add(MessageCatalogue::key(row), MessageCatalogue::text(language, row));
    }
}

Translator_nl_NL::~Translator_nl_NL() = default;

} // namespace translator
} // namespace qx
