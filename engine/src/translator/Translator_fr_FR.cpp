/*
 * Constructs the fr_FR table from the configuration plus catalogue defaults; running the loop
 * after the base copy is what lets configured texts win.
 */
#include "translator/Translator_fr_FR.h"

#include "translator/MessageCatalogue.h"

namespace qx {
namespace translator {

Translator_fr_FR::Translator_fr_FR(const KeyMap& configuration) : AbstractTranslator(L"fr_FR", configuration)
{
    const std::wstring& language = getLanguage();
    for (std::size_t row = 0; row < MessageCatalogue::size(); ++row) {
        add(MessageCatalogue::key(row), MessageCatalogue::text(language, row));
    }
}

Translator_fr_FR::~Translator_fr_FR() = default;

} // namespace translator
} // namespace qx
