/*
 * Fills the pl_PL table at construction; the virtual add() called here resolves to the base
 * version, since no further derived part exists yet.
 */
#include "translator/Translator_pl_PL.h"

#include "translator/MessageCatalogue.h"

namespace qx {
namespace translator {

Translator_pl_PL::Translator_pl_PL(const KeyMap& configuration) : AbstractTranslator(L"pl_PL", configuration)
{
    const std::wstring& language = getLanguage();
    for (std::size_t row = 0; row < MessageCatalogue::size(); ++row) {
        add(MessageCatalogue::key(row), MessageCatalogue::text(language, row));
    }
}

Translator_pl_PL::~Translator_pl_PL() = default;

} // namespace translator
} // namespace qx
