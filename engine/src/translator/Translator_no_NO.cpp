/*
 * Builds the no_NO table from a copy of the configuration; catalogue rows added here stay in this
 * object and leave the caller's map unchanged.
 */
#include "translator/Translator_no_NO.h"

#include "translator/MessageCatalogue.h"

namespace qx {
namespace translator {

Translator_no_NO::Translator_no_NO(const KeyMap& configuration) : AbstractTranslator(L"no_NO", configuration)
{
    const std::wstring& language = getLanguage();
    for (std::size_t row = 0; row < MessageCatalogue::size(); ++row) {
        add(MessageCatalogue::key(row), MessageCatalogue::text(language, row));
    }
}

Translator_no_NO::~Translator_no_NO() = default;

} // namespace translator
} // namespace qx
