/*
 * Looks keys up in a per-language map seeded from the configuration, and answers a shared marker
 * string for absent ones; subclasses fill the gaps through add() while constructing.
 */
#include "translator/AbstractTranslator.h"

namespace qx {
namespace translator {

AbstractTranslator::AbstractTranslator(const std::wstring& language, const KeyMap& configuration)
    : language_(language), table_(configuration)
{
}

AbstractTranslator::~AbstractTranslator() = default;

const std::wstring& AbstractTranslator::translate(const std::wstring& key) const
{
    // find() leaves the map untouched on a miss, which keeps concurrent reads free of writes;
    // operator[] would insert an empty text.
    const auto it = table_.find(key);
    return it == table_.end() ? getUnknownValueStatic() : it->second;
}

const std::wstring& AbstractTranslator::getUnknownValue() const
{
    return getUnknownValueStatic();
}

const std::wstring& AbstractTranslator::getLanguage() const
{
    return language_;
}

void AbstractTranslator::add(const std::wstring& key, const std::wstring& text)
{
    table_.emplace(key, text);
}

const std::wstring& AbstractTranslator::getUnknownValueStatic()
{
    static const std::wstring marker(L"@@__UNKNOWN__@@");
    return marker;
}

} // namespace translator
} // namespace qx
