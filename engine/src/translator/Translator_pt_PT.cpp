/*
 * Merges configuration and catalogue into the pt_PT table; a configured APP_BACKUP_PATH survives
 * the loop, while an absent one becomes "FILES".
 */
#include "translator/Translator_pt_PT.h"

#include "translator/MessageCatalogue.h"

namespace qx {
namespace translator {

Translator_pt_PT::Translator_pt_PT(const KeyMap& configuration) : AbstractTranslator(L"pt_PT", configuration)
{
    const std::wstring& language = getLanguage();
    for (std::size_t row = 0; row < MessageCatalogue::size(); ++row) {
        add(MessageCatalogue::key(row), MessageCatalogue::text(language, row));
    }
}

Translator_pt_PT::~Translator_pt_PT() = default;

} // namespace translator
} // namespace qx
