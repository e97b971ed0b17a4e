/*
 * Completes the ko_KR table at construction; with an empty configuration it holds just the
 * catalogue rows, and other keys answer the unknown marker.
 */
#include "translator/Translator_ko_KR.h"

#include "translator/MessageCatalogue.h"

namespace qx {
namespace translator {

Translator_ko_KR::Translator_ko_KR(const KeyMap& configuration) : AbstractTranslator(L"ko_KR", configuration)
{
    const std::wstring& language = getLanguage();
    for (std::size_t row = 0; row < MessageCatalogue::size(); ++row) {
        add(MessageCatalogue::key(row), MessageCatalogue::text(language, row));
    }
}

Translator_ko_KR::~Translator_ko_KR() = default;

} // namespace translator
} // namespace qx
