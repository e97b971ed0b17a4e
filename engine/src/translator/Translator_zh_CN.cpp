/*
 * Fills the zh_CN table at construction; the catalogue's wide-character pointers become strings of
 * the table's own when add() receives them.
 */
#include "translator/Translator_zh_CN.h"

#include "translator/MessageCatalogue.h"

namespace qx {
namespace translator {

Translator_zh_CN::Translator_zh_CN(const KeyMap& configuration) : AbstractTranslator(L"zh_CN", configuration)
{
    const std::wstring& language = getLanguage();
    for (std::size_t row = 0; row < MessageCatalogue::size(); ++row) {
        add(MessageCatalogue::key(row), MessageCatalogue::text(language, row));
    }
}

Translator_zh_CN::~Translator_zh_CN() = default;

} // namespace translator
} // namespace qx
