/*
 * Adds the catalogue rows to the es_ES table at construction; rows run from 0 to size() - 1, the
 * range that key() and text() index.
 */
#include "translator/Translator_es_ES.h"

#include "translator/MessageCatalogue.h"

namespace qx {
namespace translator {

Translator_es_ES::Translator_es_ES(const KeyMap& configuration) : AbstractTranslator(L"es_ES", configuration)
{
    const std::wstring& language = getLanguage();
    for (std::size_t row = 0; row < MessageCatalogue::size(); ++row) {
        add(MessageCatalogue::key(row), MessageCatalogue::text(language, row));
    }
}

Translator_es_ES::~Translator_es_ES() = default;

} // namespace translator
} // namespace qx
