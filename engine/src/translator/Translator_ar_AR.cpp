/*
 * Builds the ar_AR table in two steps: the base constructor copies the configuration, then the
 * loop offers each catalogue row, which fills only missing keys.
 */
#include "translator/Translator_ar_AR.h"

#include "translator/MessageCatalogue.h"

namespace qx {
namespace translator {

Translator_ar_AR::Translator_ar_AR(const KeyMap& configuration) : AbstractTranslator(L"ar_AR", configuration)
{
    const std::wstring& language = getLanguage();
    for (std::size_t row = 0; row < MessageCatalogue::size(); ++row) {
        add(MessageCatalogue::key(row), MessageCatalogue::text(language, row));
    }
}

Translator_ar_AR::~Translator_ar_AR() = default;

} // namespace translator
} // namespace qx
