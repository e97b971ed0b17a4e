/*
 * Checks that the factory turns a language code into the matching translator class and that the
 * first text supplied for a key wins. The kCatalogues table pairs codes with expected classes and
 * drives most of the loops, so a new language is covered only once it has a row there. Translators
 * are used through their interface; the class is read with typeid and the language through a
 * checked downcast. A lookup gives the configuration's text if there is one, then that of the
 * earliest catalogue row with the key, and otherwise a shared marker.
 */
#include "translator/AbstractTranslator.h"
#include "translator/MessageCatalogue.h"
#include "translator/TranslatorFactory.h"
#include "translator/Translator_ar_AR.h"
#include "translator/Translator_cs_CS.h"
#include "translator/Translator_da_DK.h"
#include "translator/Translator_de_DE.h"
#include "translator/Translator_en_US.h"
#include "translator/Translator_es_ES.h"
#include "translator/Translator_fr_FR.h"
#include "translator/Translator_it_IT.h"
#include "translator/Translator_ja_JP.h"
#include "translator/Translator_ko_KR.h"
#include "translator/Translator_nl_NL.h"
#include "translator/Translator_no_NO.h"
#include "translator/Translator_pl_PL.h"
#include "translator/Translator_pt_PT.h"
#include "translator/Translator_ru_RU.h"
#include "translator/Translator_sv_SV.h"
#include "translator/Translator_tr_TR.h"
#include "translator/Translator_zh_CN.h"
#include "translator/Translator_zh_TW.h"

#include "tools/Strings.h"

#include <gtest/gtest.h>

#include <typeindex>
#include <typeinfo>

using namespace qx::translator;

namespace {

// The class is held as a type_index because type_info itself can't be copied into a table.
struct Catalogue {
    const wchar_t* code;
    std::type_index type;
};

// The codes are matched literally and aren't all usual locale names: cs_CS and sv_SV have
// catalogues, while cs_CZ and sv_SE fall back to English in a test below.
const Catalogue kCatalogues[] = {
    {L"en_US", typeid(Translator_en_US)}, {L"ar_AR", typeid(Translator_ar_AR)},
    {L"cs_CS", typeid(Translator_cs_CS)}, {L"da_DK", typeid(Translator_da_DK)},
    {L"nl_NL", typeid(Translator_nl_NL)}, {L"fr_FR", typeid(Translator_fr_FR)},
    {L"de_DE", typeid(Translator_de_DE)}, {L"it_IT", typeid(Translator_it_IT)},
    {L"ja_JP", typeid(Translator_ja_JP)}, {L"ko_KR", typeid(Translator_ko_KR)},
    {L"no_NO", typeid(Translator_no_NO)}, {L"pl_PL", typeid(Translator_pl_PL)},
    {L"pt_PT", typeid(Translator_pt_PT)}, {L"ru_RU", typeid(Translator_ru_RU)},
    {L"zh_CN", typeid(Translator_zh_CN)}, {L"es_ES", typeid(Translator_es_ES)},
    {L"sv_SV", typeid(Translator_sv_SV)}, {L"zh_TW", typeid(Translator_zh_TW)},
    {L"tr_TR", typeid(Translator_tr_TR)},
};

// The returned reference doesn't keep the translator alive, so it is valid only while the caller
// holds the pointer.
const AbstractTranslator& asAbstract(const std::shared_ptr<ITranslator>& translator)
{
    // Casting a null pointer gives null as well, so an empty translator ends in the same exception
    // as one of another class.
    const auto* abstract = dynamic_cast<const AbstractTranslator*>(translator.get());
    if (abstract == nullptr) {
        throw std::logic_error("not an AbstractTranslator");
    }
    return *abstract;
}

} // namespace

TEST(TranslatorFactory, EachCodeMakesItsOwnCatalogueClass)
{
    TranslatorFactory factory;
    for (const Catalogue& c : kCatalogues) {
        SCOPED_TRACE(qx::tools::narrow(c.code));
        std::shared_ptr<ITranslator> translator = factory.create(c.code, KeyMap());
        // Stops the test on an empty pointer, which the next line would dereference.
        ASSERT_TRUE(translator);
        // Dereferencing matters: typeid of the object gives its dynamic class, whereas typeid of
        // the pointer would name the interface.
        EXPECT_EQ(std::type_index(typeid(*translator)), c.type);
        EXPECT_EQ(asAbstract(translator).getLanguage(), c.code);
    }
}

// Matching is exact, so a change of case, a trailing space, a hyphen or a bare language such as
// "de" is enough to miss. The translator then reports en_US, not the text that was asked for.
TEST(TranslatorFactory, AnyOtherTextGetsEnglish)
{
    const wchar_t* const others[] = {L"cs_CZ", L"sv_SE", L"EN_US",  L"en",   L"de",
                                     L"GE",    L"",      L"fr_FR ", L"en-US"};
    TranslatorFactory factory;
    for (const wchar_t* language : others) {
        SCOPED_TRACE(qx::tools::narrow(language));
        std::shared_ptr<ITranslator> translator = factory.create(language, KeyMap());
        ASSERT_TRUE(translator);
        EXPECT_EQ(std::type_index(typeid(*translator)), std::type_index(typeid(Translator_en_US)));
        EXPECT_EQ(asAbstract(translator).getLanguage(), L"en_US");
    }
}

TEST(AbstractTranslator, AbsentKeyGivesTheSharedMarker)
{
    AbstractTranslator translator(L"xx_XX", KeyMap{{L"A", L"a"}});
    const std::wstring& unknown = translator.translate(L"B");
    EXPECT_EQ(unknown, L"@@__UNKNOWN__@@");
    // Comparing addresses shows that translate returns the one shared marker and no copy, so a
    // caller can detect an absent key by identity.
    EXPECT_EQ(&unknown, &translator.getUnknownValue());
    EXPECT_EQ(&unknown, &AbstractTranslator::getUnknownValueStatic());
    EXPECT_EQ(translator.translate(L"A"), L"a");
    EXPECT_EQ(translator.getLanguage(), L"xx_XX");
}

TEST(AbstractTranslator, AddKeepsTheFirstValue)
{
    // The map given to the constructor counts as the first value, so a later add can't override
    // the configuration.
    AbstractTranslator translator(L"en_US", KeyMap{{L"K", L"configuration"}});
    translator.add(L"K", L"catalogue");
    translator.add(L"N", L"first");
    translator.add(L"N", L"second");
    translator.add(L"E", L"");
    translator.add(L"E", L"later");
    EXPECT_EQ(translator.translate(L"K"), L"configuration");
    EXPECT_EQ(translator.translate(L"N"), L"first");
    EXPECT_EQ(translator.translate(L"E"), L""); // an empty text is a text
}

// Every catalogue class holds the configuration map unchanged and, for every
// other key, the first catalogue text of its own language.
TEST(CatalogueTranslators, ConfigurationFirstThenTheirCatalogueInOrder)
{
    // APP_BACKUP_PATH is a catalogue key too, with the text FILES, so this entry shows the
    // configuration winning over it.
    const KeyMap configuration{{L"APP_BACKUP_PATH", L"from the configuration"}, {L"PLATFORM", L"MAC"}};
    TranslatorFactory factory;
    for (const Catalogue& c : kCatalogues) {
        SCOPED_TRACE(qx::tools::narrow(c.code));
        std::shared_ptr<ITranslator> translator = factory.create(c.code, configuration);
        KeyMap expected(configuration);
        for (std::size_t row = 0; row < MessageCatalogue::size(); ++row) {
            // emplace leaves an existing key alone. Starting from the configuration and taking
            // rows in ascending order therefore builds the same precedence that is expected of the
            // translator.
            expected.emplace(MessageCatalogue::key(row), MessageCatalogue::text(c.code, row));
        }
        for (const auto& entry : expected) {
            ASSERT_EQ(translator->translate(entry.first), entry.second) << qx::tools::narrow(entry.first);
        }
        EXPECT_EQ(translator->translate(L"NOT_A_KEY"), L"@@__UNKNOWN__@@");
    }
}

// These texts name files and folders, so they must be identical in each language; a translated one
// would point to another place after a change of language. The configuration is empty, so the
// values can come only from the catalogue.
TEST(CatalogueTranslators, DeviceLayoutEntriesInEveryLanguage)
{
    const struct {
        const wchar_t* key;
        const wchar_t* value;
    } entries[] = {
        {L"APP_BACKUP_PATH", L"FILES"},
        {L"APP_SNAPSHOT_PATH", L"FILES"},
        {L"APP_REVISIONS_PATH", L".FILES"},
        {L"APP_MYBACKUP_PATH", L"My Backup"},
        {L"APP_OPTIONS_PATH", L"qxOptions.xml"},
        {L"APP_SQL_CATALOG_PATH", L"database.db"},
        {L"APP_DEFAULT_PROFILE_NAME", L"Default"},
    };
    TranslatorFactory factory;
    for (const Catalogue& c : kCatalogues) {
        std::shared_ptr<ITranslator> translator = factory.create(c.code, KeyMap());
        for (const auto& e : entries) {
            EXPECT_EQ(translator->translate(e.key), e.value) << qx::tools::narrow(c.code);
        }
    }
}
