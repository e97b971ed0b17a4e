#include "coreres/CoreRes.h"

#include "coreres/ConfigurationTable.h"
#include "tools/SerializableException.h"
#include "tools/Strings.h"
#include "translator/AbstractTranslator.h"
#include "translator/TranslatorFactory.h"

#include <cstdint>
#include <locale>
#include <mutex>

namespace qx {
namespace coreres {

using translator::ITranslator;
using translator::ITranslatorFactory;

namespace {

const wchar_t* const kEnglish = L"en_US";
const wchar_t* const kDefaultBranding = L"MORVANEONLINE";
const wchar_t* const kNoTranslator = L"@__NO_TRANSLATOR_DEFINED__@";

typedef std::map<std::wstring, std::shared_ptr<ITranslator>> TranslatorCache;

// The process-wide state. The meta tags are replaced, never changed in
// place, so a lookup can keep the map it started with without the lock.
struct State {
    std::mutex mutex;
    std::wstring language{kEnglish};
    std::shared_ptr<const CoreRes::KeyMap> tags{
        std::make_shared<const CoreRes::KeyMap>(CoreRes::KeyMap{{L"BRANDING", kDefaultBranding}})};
    std::shared_ptr<ITranslatorFactory> factory{std::make_shared<translator::TranslatorFactory>()};
    TranslatorCache translators;
    // Counts every change that empties the cache, so a translator built from
    // older tags is never put into it.
    std::uint64_t generation = 0;
};

State& state()
{
    static State s;
    return s;
}

bool isNameCharacter(wchar_t c)
{
    // Names are matched without regard to case; the lookup itself is exact.
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9') || c == L'_';
}

// The text being resolved: a part not looked at yet (its end is looked at
// next) and a part in which no reference starts any more, kept reversed so
// that both grow and shrink at their ends. A reference found at the end of
// the first part may run on into the second; its value goes back onto the
// end of the first part, so that references the insertion forms are found
// as they would be in the whole text. Each character is so moved a bounded
// number of times: a resolution costs time in proportion to what it makes.
class ResolutionText {
  public:
    explicit ResolutionText(std::wstring text) : m_pending(std::move(text)) {}

    bool done() const { return m_pending.empty(); }
    std::size_t size() const { return m_pending.size() + m_doneReversed.size(); }

    // Whether a reference (%NAME% or $(NAME)) starts at the last pending
    // character; its name when it does.
    bool referenceAtEnd(bool dollar, std::wstring& name) const
    {
        const wchar_t open = dollar ? L'$' : L'%';
        const wchar_t close = dollar ? L')' : L'%';
        if (m_pending.back() != open)
            return false;
        // Everything after the opening character lies in the finished part.
        std::size_t i = m_doneReversed.size(); // characters not yet read from its front
        if (dollar) {
            if (i == 0 || m_doneReversed[i - 1] != L'(')
                return false;
            --i;
        }
        const std::size_t nameEnd = i;
        while (i > 0 && isNameCharacter(m_doneReversed[i - 1]))
            --i;
        if (i == nameEnd || i == 0 || m_doneReversed[i - 1] != close)
            return false;
        name.assign(m_doneReversed.rbegin() + static_cast<std::ptrdiff_t>(m_doneReversed.size() - nameEnd),
                    m_doneReversed.rbegin() + static_cast<std::ptrdiff_t>(m_doneReversed.size() - i));
        m_referenceLength = (dollar ? 2 : 1) + (nameEnd - i) + 1;
        return true;
    }

    // Replaces the reference just found by its value.
    void replaceReference(const std::wstring& value)
    {
        m_pending.pop_back();
        m_doneReversed.resize(m_doneReversed.size() - (m_referenceLength - 1));
        m_pending += value;
    }

    // No reference starts at the last pending character: it is finished,
    // and so is every character after the last opening one before it.
    void keepLast(bool dollar)
    {
        std::size_t from = 0;
        if (m_pending.size() >= 2) {
            const std::size_t open = m_pending.find_last_of(dollar ? L'$' : L'%', m_pending.size() - 2);
            if (open != std::wstring::npos) {
                from = open + 1;
            }
        }
        m_doneReversed.append(m_pending.rbegin(),
                              m_pending.rbegin() + static_cast<std::ptrdiff_t>(m_pending.size() - from));
        m_pending.resize(from);
    }

    std::wstring take()
    {
        std::wstring text = std::move(m_pending);
        text.append(m_doneReversed.rbegin(), m_doneReversed.rend());
        return text;
    }

  private:
    std::wstring m_pending;
    std::wstring m_doneReversed;
    mutable std::size_t m_referenceLength = 0;
};

std::wstring removeCharacter(const std::wstring& text, wchar_t c)
{
    std::wstring result;
    result.reserve(text.size());
    for (wchar_t t : text) {
        if (t != c) {
            result += t;
        }
    }
    return result;
}

struct LanguageRow {
    const wchar_t* shortCode;
    const wchar_t* locale;
    const wchar_t* hyphenated;
    const wchar_t* iso;
};

const LanguageRow kLanguages[] = {
    {L"EN", L"en_US", L"en-US", L"ENG"}, {L"GE", L"de_DE", L"de-DE", L"GER"},
    {L"ES", L"es_ES", L"es-ES", L"SPA"}, {L"FR", L"fr_FR", L"fr-FR", L"FRE"},
    {L"IT", L"it_IT", L"it-IT", L"ITA"}, {L"JP", L"ja_JP", L"ja-JP", L"JPN"},
    {L"KO", L"ko_KR", L"ko-KR", L"KOR"}, {L"PT", L"pt_PT", L"pt-PT", L"POR"},
    {L"RU", L"ru_RU", L"ru-RU", L"RUS"}, {L"SC", L"zh_CN", L"zh-CN", L"CHI"},
    {L"ZH", L"zh_TW", L"zh-TW", L"ZHO"}, {L"AR", L"ar_AR", L"ar-AR", L"ARA"},
    {L"DA", L"da_DK", L"da-DK", L"DAN"}, {L"NL", L"nl_NL", L"nl-NL", L"NLD"},
    {L"NO", L"no_NO", L"no-NO", L"NOR"}, {L"PL", L"pl_PL", L"pl-PL", L"POL"},
    {L"SV", L"sv_SV", L"sv-SV", L"SWE"}, {L"TR", L"tr_TR", L"tr-TR", L"TUR"},
    {L"CS", L"cs_CS", L"cs-CS", L"CSE"},
};

} // namespace

// One lookup: the state as it was when the lookup began, the translators it
// has used, and its budget against references that never end.
struct CoreRes::Lookup {
    std::wstring language;
    std::shared_ptr<const KeyMap> tags;
    std::shared_ptr<ITranslatorFactory> factory;
    std::uint64_t generation = 0;
    bool shared = true; // false on a temporary-tag overlay: the cache is not touched
    TranslatorCache translators;
    int depth = 0;
    std::size_t references = 0;
    bool exhausted = false;
};

CoreRes::Lookup CoreRes::beginLookup()
{
    State& s = state();
    Lookup lookup;
    std::lock_guard<std::mutex> lock(s.mutex);
    lookup.language = s.language;
    lookup.tags = s.tags;
    lookup.factory = s.factory;
    lookup.generation = s.generation;
    return lookup;
}

std::wstring CoreRes::getLanguage()
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.language;
}

void CoreRes::setLanguage(const std::wstring& language)
{
    const std::wstring locale = convertLanguageToLocale(language);
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.language = locale;
}

std::wstring CoreRes::getMetaTag(const std::wstring& tag)
{
    State& s = state();
    std::shared_ptr<const KeyMap> tags;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        tags = s.tags;
    }
    const auto it = tags->find(tag);
    return it == tags->end() ? std::wstring() : it->second;
}

void CoreRes::setMetaTag(const std::wstring& tag, const std::wstring& value)
{
    std::lock_guard<std::mutex> lock(state().mutex);
    setMetaTag_wrapped(tag, value);
}

void CoreRes::setMetaTag_wrapped(const std::wstring& tag, const std::wstring& value)
{
    State& s = state();
    auto tags = std::make_shared<KeyMap>(*s.tags);
    tags->erase(tag);
    if (!value.empty()) {
        (*tags)[tag] = value;
    }
    s.tags = tags;
    s.translators.clear();
    ++s.generation;
}

void CoreRes::setBranding(const std::wstring& productLine)
{
    setMetaTag(L"BRANDING", productLine);
}

std::wstring CoreRes::getBranding()
{
    const std::wstring branding = getMetaTag(L"BRANDING");
    return branding.empty() ? std::wstring(kDefaultBranding) : branding;
}

void CoreRes::setTranslatorFactory(const std::shared_ptr<ITranslatorFactory>& factory)
{
    std::shared_ptr<ITranslatorFactory> installed =
        factory ? factory : std::make_shared<translator::TranslatorFactory>();
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.factory = installed;
    s.translators.clear();
    ++s.generation;
}

CoreRes::KeyMap CoreRes::createDefaultKeys()
{
    return createDefaultKeys(*beginLookup().tags);
}

CoreRes::KeyMap CoreRes::createDefaultKeys(const KeyMap& tags)
{
    KeyMap keys(tags);
    const std::size_t count = ConfigurationTable::size();
    for (std::size_t i = 0; i < count; ++i) {
        const ConfigurationEntry& entry = ConfigurationTable::entry(i);
        keys.emplace(entry.key, entry.value);
    }
    return keys;
}

std::wstring CoreRes::getUnknownValue()
{
    Lookup lookup = beginLookup();
    std::shared_ptr<ITranslator> translator =
        lookup.factory->create(lookup.language, createDefaultKeys(*lookup.tags));
    return translator ? translator->getUnknownValue()
                      : translator::AbstractTranslator::getUnknownValueStatic();
}

std::shared_ptr<ITranslator> CoreRes::translatorFor(Lookup& lookup, const std::wstring& language)
{
    const auto mine = lookup.translators.find(language);
    if (mine != lookup.translators.end()) {
        return mine->second;
    }
    State& s = state();
    if (lookup.shared) {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (s.generation == lookup.generation) {
            const auto cached = s.translators.find(language);
            if (cached != s.translators.end()) {
                lookup.translators[language] = cached->second;
                return cached->second;
            }
        }
    }
    // Built without the lock: it is the expensive step, and the factory
    // never calls back here.
    std::shared_ptr<ITranslator> translator =
        lookup.factory->create(language, createDefaultKeys(*lookup.tags));
    if (!translator) {
        return translator;
    }
    if (lookup.shared) {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (s.generation == lookup.generation) {
            // Another thread may have built the same language meanwhile; keep one.
            translator = s.translators.emplace(language, translator).first->second;
        }
    }
    lookup.translators[language] = translator;
    return translator;
}

std::wstring CoreRes::translate(const std::wstring& key)
{
    Lookup lookup = beginLookup();
    const std::wstring language = lookup.language;
    std::wstring text = translate_wrapped(lookup, language, key);
    return removeTM_ ? removeTrademark(text) : text;
}

std::wstring CoreRes::translate(const std::wstring& key, const std::wstring& tag, const std::wstring& value)
{
    Lookup lookup = beginLookup();
    overlay(lookup, tag, value);
    const std::wstring language = lookup.language;
    std::wstring text = translate_wrapped(lookup, language, key);
    return removeTM_ ? removeTrademark(text) : text;
}

std::wstring CoreRes::translate(const std::wstring& key, const std::wstring& tag1, const std::wstring& value1,
                                const std::wstring& tag2, const std::wstring& value2)
{
    Lookup lookup = beginLookup();
    overlay(lookup, tag1, value1);
    overlay(lookup, tag2, value2);
    const std::wstring language = lookup.language;
    std::wstring text = translate_wrapped(lookup, language, key);
    return removeTM_ ? removeTrademark(text) : text;
}

void CoreRes::overlay(Lookup& lookup, const std::wstring& tag, const std::wstring& value)
{
    const auto current = lookup.tags->find(tag);
    const std::wstring old = current == lookup.tags->end() ? std::wstring() : current->second;
    if (value == old)
        return;
    auto tags = std::make_shared<KeyMap>(*lookup.tags);
    tags->erase(tag);
    if (!value.empty())
        (*tags)[tag] = value;
    lookup.tags = tags;
    lookup.shared = false;
}

std::wstring CoreRes::translate_wrapped(Lookup& lookup, const std::wstring& language, const std::wstring& key)
{
    std::shared_ptr<ITranslator> translator = translatorFor(lookup, language);
    if (!translator) {
        return kNoTranslator;
    }
    const std::wstring& text = translator->translate(key);
    if (language != kEnglish && text == translator->getUnknownValue()) {
        return translate_wrapped(lookup, kEnglish, key);
    }
    return computeDollarKey(lookup, computePercentKey(lookup, text));
}

std::wstring CoreRes::computePercentKey(Lookup& lookup, std::wstring text)
{
    return computeKey(lookup, std::move(text), false);
}

std::wstring CoreRes::computeDollarKey(Lookup& lookup, std::wstring text)
{
    return computeKey(lookup, std::move(text), true);
}

std::wstring CoreRes::computeKey(Lookup& lookup, std::wstring text, bool dollar)
{
    ResolutionText resolving(std::move(text));
    checkResolvedSize(resolving.size());
    std::wstring name;
    while (!lookup.exhausted && !resolving.done()) {
        if (!resolving.referenceAtEnd(dollar, name)) {
            resolving.keepLast(dollar);
            continue;
        }
        if (lookup.depth >= kMaxReferenceDepth || ++lookup.references > kMaxReferences) {
            // A value that names itself: stop here and leave the rest as it is.
            lookup.exhausted = true;
            break;
        }
        ++lookup.depth;
        const std::wstring value = translate_wrapped(lookup, lookup.language, name);
        --lookup.depth;
        if (lookup.exhausted) {
            break;
        }
        resolving.replaceReference(value);
        checkResolvedSize(resolving.size());
    }
    return resolving.take();
}

void CoreRes::checkResolvedSize(std::size_t size)
{
    if (size > kMaxResolvedLength) {
        throw tools::SerializableException("A text resolves to more than " + std::to_string(kMaxResolvedLength) +
                                               " characters",
                                           5);
    }
}

std::string CoreRes::getDefaultItemCode()
{
    const std::wstring text = translate(L"DEFAULT_ITEM_CODE");
    // A product line without a simplified row leaves the marker inside an
    // unresolved template; that is no item code either.
    return text.find(getUnknownValue()) != std::wstring::npos ? std::string() : tools::narrow(text);
}

boost::filesystem::path CoreRes::getLocalizedPath(const std::wstring& key)
{
    const std::wstring text = translate(key);
    boost::filesystem::path path;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t slash = text.find(L'/', start);
        if (slash == std::wstring::npos) {
            slash = text.size();
        }
        if (slash > start) {
            path /= tools::narrowPath(text.substr(start, slash - start));
        }
        start = slash + 1;
    }
    return path;
}

std::wstring CoreRes::removeTrademark(const std::wstring& text)
{
    return removeCharacter(text, L'\u2122');
}

std::wstring CoreRes::removeRegistered(const std::wstring& text)
{
    return removeCharacter(text, L'\u00AE');
}

std::wstring CoreRes::convertLanguageToLocale(const std::wstring& language)
{
    // Built once, safely against concurrent first calls; only read afterwards.
    static const std::map<std::wstring, std::wstring> shortToLocale = [] {
        std::map<std::wstring, std::wstring> table;
        for (const LanguageRow& row : kLanguages) {
            table.emplace(row.shortCode, row.locale);
        }
        return table;
    }();
    const std::locale locale;
    std::wstring upper(language);
    for (wchar_t& c : upper) {
        c = std::toupper(c, locale);
    }
    const auto it = shortToLocale.find(upper);
    return it == shortToLocale.end() ? language : it->second;
}

std::wstring CoreRes::convertLanguageToISO(const std::wstring& locale)
{
    for (const LanguageRow& row : kLanguages) {
        if (locale == row.hyphenated) {
            return row.iso;
        }
    }
    return locale;
}

} // namespace coreres
} // namespace qx
