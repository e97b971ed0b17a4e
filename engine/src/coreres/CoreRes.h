#pragma once
// The engine's one lookup for configuration values and texts. A key is
// answered for the current product line (meta tag BRANDING), platform,
// application (meta tag APPALIAS) and language by the translator of that
// language, whose table is the configuration map (meta tags first, then the
// configuration key table) followed by the message catalogue: for one key a
// meta tag wins over a table row, and a row over a catalogue text. Values may
// name other keys as %KEY% or $(KEY); every %KEY% is resolved first, then
// every $(KEY), the rightmost reference first, each replaced by the fully
// resolved value of the key in the current language ("@@__UNKNOWN__@@" for a
// key nobody holds).
//
// Threads: every operation may be called from any thread. One plain mutex
// guards the state (language, meta tags, factory, translator cache); it is
// held only to read or change that state, never while a translator is built
// or a text is resolved, and nothing called under it calls back here. A
// lookup works on one consistent snapshot of the state taken when it starts.
// A lookup with a temporary tag resolves on a private overlay of the meta
// tags: other threads never see the temporary value.
//
// Static members only; the state lives from library load to process end.

#include "translator/ITranslatorFactory.h"

#include <boost/filesystem/path.hpp>

#include <cstddef>
#include <map>
#include <memory>
#include <string>

namespace qx {
namespace coreres {

class CoreRes {
  public:
    typedef translator::KeyMap KeyMap;

    // The current language, in the catalogue's locale form ("en_US" at load).
    static std::wstring getLanguage();
    // Stores convertLanguageToLocale(language); the translator cache is kept.
    static void setLanguage(const std::wstring& language);

    // The tag's value, or "" when the tag is not set.
    static std::wstring getMetaTag(const std::wstring& tag);
    // Sets the tag; "" removes it. Empties the translator cache.
    static void setMetaTag(const std::wstring& tag, const std::wstring& value);
    // The meta tag BRANDING; "" removes it.
    static void setBranding(const std::wstring& productLine);
    // The meta tag BRANDING, or "MORVANEONLINE" when it is not set.
    static std::wstring getBranding();

    // Installs the factory (an empty pointer installs a TranslatorFactory)
    // and empties the translator cache.
    static void setTranslatorFactory(const std::shared_ptr<translator::ITranslatorFactory>& factory);

    // The configuration map: a copy of the meta tags, then every entry of the
    // configuration key table whose key is not a meta tag.
    static KeyMap createDefaultKeys();
    // The unknown marker of a translator made for this call for the current
    // language (the cache is neither used nor filled).
    static std::wstring getUnknownValue();

    // The resolved text of the key in the current language; a key unknown in
    // that language is looked up again in "en_US". Throws
    // tools::SerializableException when the text grows past
    // kMaxResolvedLength.
    static std::wstring translate(const std::wstring& key);
    // The same with the meta tag `tag` set to `value` ("" means unset) for
    // this one lookup only.
    static std::wstring translate(const std::wstring& key, const std::wstring& tag,
                                  const std::wstring& value);
    // The same with two meta tags set for this one lookup only (for example
    // a product line and an application alias asked about together).
    static std::wstring translate(const std::wstring& key, const std::wstring& tag1, const std::wstring& value1,
                                  const std::wstring& tag2, const std::wstring& value2);

    // DEFAULT_ITEM_CODE as UTF-8, or "" when the product line has none (the
    // text is or holds the unknown marker).
    static std::string getDefaultItemCode();
    // translate(key) split at "/" into a relative path of its non-empty
    // pieces. A text that is not valid Unicode is refused with a
    // tools::FileException (code 5), so a replacement text never becomes a
    // path.
    static boost::filesystem::path getLocalizedPath(const std::wstring& key);

    // The text without "™" (U+2122) / without "®" (U+00AE).
    static std::wstring removeTrademark(const std::wstring& text);
    static std::wstring removeRegistered(const std::wstring& text);

    // Short code in any case ("GE", "sc") to locale code ("de_DE", "zh_CN");
    // any other text comes back unchanged.
    static std::wstring convertLanguageToLocale(const std::wstring& language);
    // Hyphenated locale code ("en-US", exact case) to three-letter code
    // ("ENG"); any other text comes back unchanged.
    static std::wstring convertLanguageToISO(const std::wstring& locale);

    // How deep references may nest, and how many a lookup may replace in
    // all, before the rest is left unresolved (a value that names itself).
    static const int kMaxReferenceDepth = 32;
    static const std::size_t kMaxReferences = 10000;
    // The longest text a lookup may make (1 MiB of characters): a longer
    // one, at any step of its resolution, makes translate throw a
    // tools::SerializableException (code 5) instead of growing on. A
    // resolution takes time in proportion to the text it makes.
    static const std::size_t kMaxResolvedLength = 1u << 20;

  private:
    struct Lookup;

    static Lookup beginLookup();
    // Puts the tag's temporary value on the lookup's private copy of the tags.
    static void overlay(Lookup& lookup, const std::wstring& tag, const std::wstring& value);
    static std::shared_ptr<translator::ITranslator> translatorFor(Lookup& lookup,
                                                                  const std::wstring& language);
    static std::wstring translate_wrapped(Lookup& lookup, const std::wstring& language,
                                          const std::wstring& key);
    static std::wstring computePercentKey(Lookup& lookup, std::wstring text);
    static std::wstring computeDollarKey(Lookup& lookup, std::wstring text);
    static std::wstring computeKey(Lookup& lookup, std::wstring text, bool dollar);
    static void checkResolvedSize(std::size_t size);
    static void setMetaTag_wrapped(const std::wstring& tag, const std::wstring& value);
    static KeyMap createDefaultKeys(const KeyMap& tags);

    // Never set by the engine; kept so the trademark sign can be stripped
    // from every answer in one place.
    static const bool removeTM_ = false;
};

} // namespace coreres
} // namespace qx
