#include "coreres/CoreResFixture.h"
#include "tools/SerializableException.h"

#include <cwctype>
#include <map>
#include <random>
#include <vector>

using qx::coreres::CoreRes;

namespace {

struct Case {
    const wchar_t* key;
    const wchar_t* expected;
};

} // namespace

// For one key a meta tag wins over a table row, and a row over a catalogue text.
TEST_F(CoreResTest, MetaTagOverRowOverCatalogue)
{
    EXPECT_EQ(tr(L"PLATFORM"), L"MAC");          // row
    EXPECT_EQ(tr(L"APP_BACKUP_PATH"), L"FILES"); // catalogue
    tag(L"PLATFORM", L"WIN32");
    tag(L"APP_BACKUP_PATH", L"TAGGED");
    EXPECT_EQ(tr(L"PLATFORM"), L"WIN32");
    EXPECT_EQ(tr(L"APP_BACKUP_PATH"), L"TAGGED");
    // The row keeps its place under a tag of another name.
    EXPECT_EQ(tr(L"UPLOADERNAME"), L"Uploader");

    // A row over a catalogue text of the same name, through the real catalogue classes.
    CoreRes::KeyMap keys = CoreRes::createDefaultKeys();
    keys[L"APP_SNAPSHOT_PATH"] = L"ROW";
    qx::translator::TranslatorFactory factory;
    EXPECT_EQ(factory.create(L"de_DE", keys)->translate(L"APP_SNAPSHOT_PATH"), L"ROW");

    // Removing the tag brings the row back.
    CoreRes::setMetaTag(L"PLATFORM", L"");
    EXPECT_EQ(tr(L"PLATFORM"), L"MAC");
}

TEST_F(CoreResTest, References)
{
    tag(L"QXT_B", L"b");
    tag(L"QXT_NEST", L"a-%QXT_B%-");
    tag(L"QXT_DEEP", L"<%QXT_NEST%|$(QXT_NEST)>");
    tag(L"QXT_SUFFIX", L"B");
    tag(L"QXT_P", L"p");
    const Case cases[] = {
        {L"QXT_NEST", L"a-b-"},
        {L"QXT_DEEP", L"<a-b-|a-b->"},
        {L"QXT_BUILT", L"b"},     // $(QXT_%QXT_SUFFIX%): percent first, then dollar
        {L"QXT_TWO", L"%QXT_Pb"}, // rightmost first: %QXT_P%QXT_B%
        {L"QXT_UNKNOWN", L"x @@__UNKNOWN__@@ y @@__UNKNOWN__@@"},
        {L"QXT_LOWER", L"[@@__UNKNOWN__@@]"}, // matched without case, looked up as written
        {L"QXT_EMPTY", L"[]"},                // ISQ9 is known and empty
        {L"QXT_BRANDING", L"MORVANEONLINE"},  // the tag set at load
        {L"QXT_PLACEHOLDERS", L"50% of %1 in %s: $HOME, $ and $(lone"},
        {L"QXT_MARKER_NAME", L"$(@@__UNKNOWN__@@_NAME)"}, // the marker breaks the outer name
    };
    tag(L"QXT_BUILT", L"$(QXT_%QXT_SUFFIX%)");
    tag(L"QXT_TWO", L"%QXT_P%QXT_B%");
    tag(L"QXT_UNKNOWN", L"x %QXT_NONE% y $(QXT_NONE)");
    tag(L"QXT_LOWER", L"[%qxt_b%]");
    tag(L"QXT_EMPTY", L"[%ISQ9%]");
    tag(L"QXT_BRANDING", L"%BRANDING%");
    tag(L"QXT_PLACEHOLDERS", L"50% of %1 in %s: $HOME, $ and $(lone");
    tag(L"QXT_MARKER_NAME", L"$(%QXT_NONE%_NAME)");
    for (const Case& c : cases) {
        EXPECT_EQ(tr(c.key), c.expected) << u8(c.key);
    }
}

TEST_F(CoreResTest, TemplateResolvesPercentThenDollar)
{
    tag(L"APPALIAS", L"BACKUP");
    EXPECT_EQ(tr(L"PRODUCTNAME"), L"Orbeli\u2122 Backup"); // BACKUP_PRODUCTNAME_MORVANEONLINE
    tag(L"QXT_T", L"$(%APPALIAS%_PRODUCTNAME_%BRANDING%)");
    EXPECT_EQ(tr(L"QXT_T"), L"Orbeli\u2122 Backup");
}

TEST_F(CoreResTest, UnsetTagsResolveToTheMarker)
{
    tag(L"QXT_CUSTOMER", L"by %CUSTOMERNAME%");
    tag(L"CUSTOMERNAME", L"Acme");
    EXPECT_EQ(tr(L"QXT_CUSTOMER"), L"by Acme");
    CoreRes::setMetaTag(L"CUSTOMERNAME", L"");
    EXPECT_EQ(CoreRes::getMetaTag(L"CUSTOMERNAME"), L"");
    EXPECT_EQ(tr(L"QXT_CUSTOMER"), L"by @@__UNKNOWN__@@");

    // Without APPALIAS the application name template cannot name a row.
    EXPECT_EQ(tr(L"APPLICATION_NAME"), L"$(@@__UNKNOWN__@@_NAME_MAC_MORVANEONLINE)");
}

TEST_F(CoreResTest, BrandingDefaultsButIsNotInTheMap)
{
    EXPECT_EQ(CoreRes::getBranding(), L"MORVANEONLINE");
    EXPECT_EQ(tr(L"BRANDING"), L"MORVANEONLINE");
    CoreRes::setBranding(L"NIMRA");
    EXPECT_EQ(CoreRes::getBranding(), L"NIMRA");
    EXPECT_EQ(CoreRes::getMetaTag(L"BRANDING"), L"NIMRA");
    CoreRes::setBranding(L"");
    EXPECT_EQ(CoreRes::getBranding(), L"MORVANEONLINE");
    EXPECT_EQ(CoreRes::getMetaTag(L"BRANDING"), L"");
    EXPECT_EQ(tr(L"BRANDING"), unknown());
}

// A value that names itself, directly, through another key, or by fanning
// out faster than it can ever finish, stops and is left unresolved.
TEST_F(CoreResTest, SelfReferenceTerminates)
{
    tag(L"QXT_SELF", L"x%QXT_SELF%");
    tag(L"QXT_PING", L"ping $(QXT_PONG)");
    tag(L"QXT_PONG", L"pong $(QXT_PING)");
    const int levels = 30; // below the depth limit: only the overall budget stops it
    for (int i = 0; i < levels; ++i) {
        const std::wstring next = L"QXT_FAN" + std::to_wstring(i + 1);
        tag(L"QXT_FAN" + std::to_wstring(i), L"%" + next + L"%%" + next + L"%");
    }
    tag(L"QXT_FAN" + std::to_wstring(levels), L"leaf");
    tag(L"QXT_OUTER", L"%QXT_B% and %QXT_SELF%");
    tag(L"QXT_B", L"b");

    EXPECT_EQ(tr(L"QXT_SELF"), L"x%QXT_SELF%");
    const std::wstring ping = tr(L"QXT_PING");
    EXPECT_EQ(ping.compare(0, 5, L"ping "), 0) << u8(ping);
    EXPECT_NE(ping.find(L"$(QXT_P"), std::wstring::npos) << u8(ping);
    EXPECT_NE(tr(L"QXT_FAN0").find(L"%QXT_FAN"), std::wstring::npos);
    EXPECT_EQ(tr(L"QXT_OUTER"), L"%QXT_B% and %QXT_SELF%");
    // A later lookup starts with a fresh budget.
    EXPECT_EQ(tr(L"QXT_B"), L"b");
    EXPECT_EQ(tr(L"PLATFORM"), L"MAC");
}

TEST_F(CoreResTest, EnglishRetryResolvesInTheCurrentLanguage)
{
    auto factory = std::make_shared<ExtraTextsFactory>(ExtraTextsFactory::Extras{
        {L"en_US", {{L"QXT_ONLY_EN", L"english text in %QXT_WORD%"}, {L"QXT_WORD", L"English"}}},
        {L"fr_FR", {{L"QXT_WORD", L"fran\u00e7ais"}}},
    });
    CoreRes::setTranslatorFactory(factory);
    CoreRes::setLanguage(L"fr_FR");
    EXPECT_EQ(tr(L"QXT_WORD"), L"fran\u00e7ais");
    EXPECT_EQ(tr(L"QXT_ONLY_EN"), L"english text in fran\u00e7ais");
    EXPECT_EQ(tr(L"QXT_NOWHERE"), unknown());
    CoreRes::setLanguage(L"en_US");
    EXPECT_EQ(tr(L"QXT_ONLY_EN"), L"english text in English");

    // A factory without a translator for a language: the fixed answer, and
    // nothing cached, so the next lookup asks again.
    CoreRes::setLanguage(L"zz_ZZ");
    EXPECT_EQ(tr(L"PLATFORM"), L"@__NO_TRANSLATOR_DEFINED__@");
    EXPECT_EQ(tr(L"PLATFORM"), L"@__NO_TRANSLATOR_DEFINED__@");
    EXPECT_EQ(factory->created[L"zz_ZZ"], 2);
}

TEST_F(CoreResTest, UnknownLanguageUsesEnglishCachedUnderItsOwnName)
{
    // Count, but let the system factory decide which catalogue answers.
    struct Counting : qx::translator::ITranslatorFactory {
        std::map<std::wstring, int> created;
        std::shared_ptr<qx::translator::ITranslator> create(const std::wstring& l,
                                                            const CoreRes::KeyMap& m) override
        {
            ++created[l];
            return qx::translator::TranslatorFactory().create(l, m);
        }
    };
    auto factory = std::make_shared<Counting>();
    CoreRes::setTranslatorFactory(factory);
    CoreRes::setLanguage(L"de");
    EXPECT_EQ(CoreRes::getLanguage(), L"de");
    EXPECT_EQ(tr(L"APP_MYBACKUP_PATH"), L"My Backup");
    EXPECT_EQ(tr(L"QXT_NOWHERE"), unknown()); // retried in en_US
    EXPECT_EQ(tr(L"APP_OPTIONS_PATH"), L"qxOptions.xml");
    EXPECT_EQ(factory->created[L"de"], 1);
    EXPECT_EQ(factory->created[L"en_US"], 1);

    // The language does not empty the cache; a meta tag does.
    CoreRes::setLanguage(L"en_US");
    tr(L"PLATFORM");
    CoreRes::setLanguage(L"de");
    tr(L"PLATFORM");
    EXPECT_EQ(factory->created[L"de"], 1);
    tag(L"QXT_X", L"1");
    tr(L"PLATFORM");
    EXPECT_EQ(factory->created[L"de"], 2);
    // So does setting a tag to the value it has.
    CoreRes::setMetaTag(L"QXT_X", L"1");
    tr(L"PLATFORM");
    EXPECT_EQ(factory->created[L"de"], 3);
}

TEST_F(CoreResTest, TemporaryTagIsForOneLookupOnly)
{
    struct Counting : qx::translator::ITranslatorFactory {
        int created = 0;
        std::shared_ptr<qx::translator::ITranslator> create(const std::wstring& l,
                                                            const CoreRes::KeyMap& m) override
        {
            ++created;
            return qx::translator::TranslatorFactory().create(l, m);
        }
    };
    auto factory = std::make_shared<Counting>();
    CoreRes::setTranslatorFactory(factory);

    // APPALIAS unset: the manager's name for this lookup, unset again after.
    EXPECT_EQ(CoreRes::translate(L"APPLICATION_NAME", L"APPALIAS", L"MANAGER"),
              L"Morvane_Backup_Manager.app");
    EXPECT_EQ(CoreRes::getMetaTag(L"APPALIAS"), L"");

    tag(L"APPALIAS", L"BACKUP");
    EXPECT_EQ(tr(L"APPLICATION_NAME"), L"MorvaneBackup.app");
    const int built = factory->created;
    EXPECT_EQ(CoreRes::translate(L"APPLICATION_NAME", L"APPALIAS", L"DESKTOP"), L"MorvaneDesktopBackup.app");
    EXPECT_EQ(CoreRes::translate(L"QX_PRODUCT_ID", L"BRANDING", L"LOCKVANEBRELLON"), L"70");
    // The empty value unsets the tag for the lookup.
    EXPECT_EQ(CoreRes::translate(L"PRODUCTNAME", L"APPALIAS", L""),
              L"$(@@__UNKNOWN__@@_PRODUCTNAME_MORVANEONLINE)");
    EXPECT_EQ(CoreRes::getMetaTag(L"APPALIAS"), L"BACKUP");
    EXPECT_EQ(CoreRes::getBranding(), L"MORVANEONLINE");
    EXPECT_EQ(factory->created, built + 3); // one private translator per overlay lookup

    // The shared translators were left alone, and a value equal to the
    // current one is an ordinary cached lookup.
    EXPECT_EQ(tr(L"APPLICATION_NAME"), L"MorvaneBackup.app");
    EXPECT_EQ(CoreRes::translate(L"APPLICATION_NAME", L"APPALIAS", L"BACKUP"), L"MorvaneBackup.app");
    EXPECT_EQ(factory->created, built + 3);
}

TEST_F(CoreResTest, LocalizedPath)
{
    tag(L"QXT_PATH", L"/a//b c/d/");
    tag(L"QXT_SLASHES", L"///");
    const struct {
        const wchar_t* key;
        const char* path;
    } cases[] = {
        {L"APP_REVISIONS_PATH", ".FILES"},
        {L"APP_MYBACKUP_PATH", "My Backup"},
        {L"QXT_PATH", "a/b c/d"},
        {L"QXT_SLASHES", ""},
        {L"QXT_NOWHERE", "@@__UNKNOWN__@@"},
    };
    for (const auto& c : cases) {
        const boost::filesystem::path path = CoreRes::getLocalizedPath(c.key);
        EXPECT_EQ(path.string(), c.path) << u8(c.key);
        EXPECT_FALSE(path.is_absolute());
    }
    const boost::filesystem::path pieces = CoreRes::getLocalizedPath(L"QXT_PATH");
    EXPECT_EQ(std::distance(pieces.begin(), pieces.end()), 3);
}

TEST_F(CoreResTest, DefaultItemCode)
{
    const struct {
        const wchar_t* branding;
        const char* code;
    } cases[] = {
        {L"NIMRA", "I1001337"},       {L"NIMRAONLINE", "I1001337"}, {L"HEXMOORONLINEMOBILE", "I1001338"},
        {L"MORVANETEST", "I1001188"}, {L"MORVANEONLINE", ""},       {L"LOCKVANEBRELLON", ""},
        {L"NOSUCHLINE", ""}, // no simplified line: the template cannot name a row
    };
    for (const auto& c : cases) {
        CoreRes::setBranding(c.branding);
        EXPECT_EQ(CoreRes::getDefaultItemCode(), c.code) << u8(c.branding);
    }
}

TEST_F(CoreResTest, TrademarkSigns)
{
    const std::wstring both = L"A\u2122 B\u00ae \u2122\u2122C\u00ae";
    EXPECT_EQ(CoreRes::removeTrademark(both), L"A B\u00ae C\u00ae");
    EXPECT_EQ(CoreRes::removeRegistered(both), L"A\u2122 B \u2122\u2122C");
    EXPECT_EQ(CoreRes::removeTrademark(L""), L"");
    tag(L"QXT_SIGNS", both);
    EXPECT_EQ(tr(L"QXT_SIGNS"), both); // translate leaves both signs
}

TEST_F(CoreResTest, UnknownValueAndDefaultKeys)
{
    EXPECT_EQ(CoreRes::getUnknownValue(), L"@@__UNKNOWN__@@");
    CoreRes::setLanguage(L"ja_JP");
    EXPECT_EQ(CoreRes::getUnknownValue(), L"@@__UNKNOWN__@@");

    // With only the tag set at load the map holds the table and BRANDING.
    CoreRes::KeyMap keys = CoreRes::createDefaultKeys();
    EXPECT_EQ(keys.size(), 494u);
    EXPECT_EQ(keys[L"BRANDING"], L"MORVANEONLINE");
    EXPECT_EQ(keys[L"PLATFORM"], L"MAC");

    tag(L"PLATFORM", L"LINUX");
    tag(L"QXT_NEW", L"v");
    keys = CoreRes::createDefaultKeys();
    EXPECT_EQ(keys.size(), 495u);
    EXPECT_EQ(keys[L"PLATFORM"], L"LINUX");
}

namespace {

// The resolution as it is defined: match the whole text against
// "(.*)%([A-Z0-9_]+)%(.*)" (case-insensitive, greedy, so the reference that
// starts furthest right), put in the referenced value and match the whole
// new text again; then the same for "$(NAME)".
std::wstring modelResolve(const std::map<std::wstring, std::wstring>& values, const std::wstring& text);

std::wstring modelPass(const std::map<std::wstring, std::wstring>& values, std::wstring text, bool dollar)
{
    auto nameChar = [](wchar_t c) { return std::iswalnum(c) && c < 128 ? true : c == L'_'; };
    for (;;) {
        bool found = false;
        for (std::size_t p = text.size(); p-- > 0 && !found;) {
            std::size_t q = p + (dollar ? 2 : 1);
            if (text[p] != (dollar ? L'$' : L'%') || (dollar && (p + 1 >= text.size() || text[p + 1] != L'(')))
                continue;
            const std::size_t start = q;
            while (q < text.size() && nameChar(text[q]))
                ++q;
            if (q == start || q >= text.size() || text[q] != (dollar ? L')' : L'%'))
                continue;
            const std::wstring name = text.substr(start, q - start);
            const auto it = values.find(name);
            const std::wstring value =
                it == values.end() ? std::wstring(L"@@__UNKNOWN__@@") : modelResolve(values, it->second);
            text = text.substr(0, p) + value + text.substr(q + 1);
            found = true;
        }
        if (!found)
            return text;
    }
}

std::wstring modelResolve(const std::map<std::wstring, std::wstring>& values, const std::wstring& text)
{
    return modelPass(values, modelPass(values, text, false), true);
}

} // namespace

// Values whose insertion forms new references with the text around them
// (a "%" that closes a name begun outside, a name continued across the
// boundary) resolve exactly as the definition says.
TEST_F(CoreResTest, ResolutionMatchesTheDefinitionAcrossInsertedValues)
{
    const std::vector<std::wstring> pieces = {L"%", L"%", L"$", L"(", L")", L"QXT_A", L"QXT_B", L"QXT_C",
                                              L"_",  L"x", L"A", L"%QXT_C%", L"$(QXT_C)", L"\n", L"%qxt_c%"};
    std::mt19937 random(4242);
    auto randomText = [&](int pieceCount) {
        std::wstring text;
        for (int i = 0; i < pieceCount; ++i)
            text += pieces[random() % pieces.size()];
        return text;
    };
    for (int round = 0; round < 3000; ++round) {
        // Only lower keys are named by higher ones, so nothing runs forever:
        // QXT_C names nothing, QXT_B only QXT_C, QXT_A both.
        std::map<std::wstring, std::wstring> values;
        std::wstring c = randomText(3);
        for (const wchar_t* name : {L"QXT_A", L"QXT_B", L"QXT_C"}) {
            for (std::size_t at; (at = c.find(name)) != std::wstring::npos;)
                c.replace(at, std::wcslen(name), L"y");
        }
        std::wstring b = randomText(4);
        for (const wchar_t* name : {L"QXT_A", L"QXT_B"}) {
            for (std::size_t at; (at = b.find(name)) != std::wstring::npos;)
                b.replace(at, std::wcslen(name), L"y");
        }
        std::wstring a = randomText(6);
        for (std::size_t at; (at = a.find(L"QXT_A")) != std::wstring::npos;)
            a.replace(at, 5, L"y");
        values[L"QXT_A"] = a;
        values[L"QXT_B"] = b;
        values[L"QXT_C"] = c;
        tag(L"QXT_A", a);
        tag(L"QXT_B", b);
        tag(L"QXT_C", c);
        const std::wstring top = randomText(8);
        tag(L"QXT_TOP", top);
        ASSERT_EQ(tr(L"QXT_TOP"), modelResolve(values, top))
            << "top " << u8(top) << " A " << u8(a) << " B " << u8(b) << " C " << u8(c);
    }
}

// A resolution may make at most 1 MiB of text; past it the lookup fails
// with a clear error rather than growing on.
TEST_F(CoreResTest, ResolvedTextIsBoundedToOneMebibyte)
{
    const std::size_t limit = CoreRes::kMaxResolvedLength;
    ASSERT_EQ(limit, 1u << 20);
    tag(L"QXT_BIG", std::wstring(100000, L'v'));
    auto references = [](std::size_t count, const wchar_t* reference) {
        std::wstring text;
        for (std::size_t i = 0; i < count; ++i)
            text += reference;
        return text;
    };
    // 300 references to 100,000 characters: refused.
    tag(L"QXT_MANY", references(300, L"%QXT_BIG%"));
    try {
        tr(L"QXT_MANY");
        ADD_FAILURE() << "no error";
    } catch (const qx::tools::SerializableException& e) {
        EXPECT_EQ(e.getErrorCode(), 5);
        EXPECT_NE(std::string(e.what()).find("more than 1048576 characters"), std::string::npos) << e.what();
    }
    // Ten of them, and up to the limit exactly, still resolve.
    tag(L"QXT_TEN", references(10, L"$(QXT_BIG)"));
    EXPECT_EQ(tr(L"QXT_TEN"), std::wstring(1000000, L'v'));
    tag(L"QXT_REST", std::wstring(limit - 1000000, L'r'));
    tag(L"QXT_EXACT", references(10, L"%QXT_BIG%") + L"%QXT_REST%");
    EXPECT_EQ(tr(L"QXT_EXACT").size(), limit);
    tag(L"QXT_OVER", L"!" + references(10, L"%QXT_BIG%") + L"%QXT_REST%");
    EXPECT_THROW(tr(L"QXT_OVER"), qx::tools::SerializableException);
    // Doubling at every level: refused as soon as the text passes the limit.
    for (int i = 0; i < 10; ++i) {
        const std::wstring next = L"QXT_DOUBLE" + std::to_wstring(i + 1);
        tag(L"QXT_DOUBLE" + std::to_wstring(i), L"%" + next + L"%%" + next + L"%");
    }
    tag(L"QXT_DOUBLE10", std::wstring(100000, L'd'));
    EXPECT_THROW(tr(L"QXT_DOUBLE0"), qx::tools::SerializableException);
    // Other lookups are not affected.
    EXPECT_EQ(tr(L"PLATFORM"), L"MAC");
}
