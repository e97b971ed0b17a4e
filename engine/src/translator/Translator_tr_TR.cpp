/*
 * Completes the tr_TR table in its constructor, so translate() finds configured and catalogue keys
 * alike in one map from the first call on.
 */
#include "translator/Translator_tr_TR.h"

#include "translator/MessageCatalogue.h"

namespace qx {
namespace translator {

Translator_tr_TR::Translator_tr_TR(const KeyMap& configuration) : AbstractTranslator(L"tr_TR", configuration)
{
    const std::wstring& language = getLanguage();
    for (std::size_t row = 0; row < MessageCatalogue::size(); ++row) {
        add(MessageCatalogue::key(row), MessageCatalogue::text(language, row));
    }
}

Translator_tr_TR::~Translator_tr_TR() = default;

} // namespace translator
} // namespace qx
