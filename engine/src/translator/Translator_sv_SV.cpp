/*
 * Builds the sv_SV table at construction; the code given to the base is the one getLanguage()
 * returns and the loop uses to choose texts.
 */
#include "translator/Translator_sv_SV.h"

#include "translator/MessageCatalogue.h"

namespace qx {
namespace translator {

Translator_sv_SV::Translator_sv_SV(const KeyMap& configuration) : AbstractTranslator(L"sv_SV", configuration)
{
    const std::wstring& language = getLanguage();
    for (std::size_t row = 0; row < MessageCatalogue::size(); ++row) {
        add(MessageCatalogue::key(row), MessageCatalogue::text(language, row));
    }
}

Translator_sv_SV::~Translator_sv_SV() = default;

} // namespace translator
} // namespace qx
