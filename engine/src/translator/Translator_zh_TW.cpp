/*
 * Builds the zh_TW table from the configuration, then the catalogue; a configured
 * APP_DEFAULT_PROFILE_NAME stays as given, and a missing one becomes "Default".
 */
#include "translator/Translator_zh_TW.h"

#include "translator/MessageCatalogue.h"

namespace qx {
namespace translator {

Translator_zh_TW::Translator_zh_TW(const KeyMap& configuration) : AbstractTranslator(L"zh_TW", configuration)
{
    const std::wstring& language = getLanguage();
    for (std::size_t row = 0; row < MessageCatalogue::size(); ++row) {
        add(MessageCatalogue::key(row), MessageCatalogue::text(language, row));
    }
}

Translator_zh_TW::~Translator_zh_TW() = default;

} // namespace translator
} // namespace qx
