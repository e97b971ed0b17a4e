/*
 * Completes the cs_CS table during construction; a configured APP_OPTIONS_PATH keeps its text, and
 * without one the catalogue's "qxOptions.xml" goes in.
 */
#include "translator/Translator_cs_CS.h"

#include "translator/MessageCatalogue.h"

namespace qx {
namespace translator {

Translator_cs_CS::Translator_cs_CS(const KeyMap& configuration) : AbstractTranslator(L"cs_CS", configuration)
{
    const std::wstring& language = getLanguage();
    for (std::size_t row = 0; row < MessageCatalogue::size(); ++row) {
        add(MessageCatalogue::key(row), MessageCatalogue::text(language, row));
    }
}

Translator_cs_CS::~Translator_cs_CS() = default;

} // namespace translator
} // namespace qx
