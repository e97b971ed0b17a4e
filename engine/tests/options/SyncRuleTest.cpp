// unity-build: off
#include "options/EmptyTargetfactory.h"
#include "options/FilterFactory.h"
#include "options/IncludeExtensionFilter.h"
#include "options/SmallerThanSizeFilter.h"
#include "options/SyncRule.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

using namespace qx::options;

namespace {

// Returns a copy of a list chosen by the test. The other options test has a class of the same name
// in its own unnamed namespace, so the two files must be compiled as separate translation units.
class FixedTargets : public ITargetFactory {
public:
    explicit FixedTargets(std::list<Target> targets) : m_targets(std::move(targets)) {}
    std::list<Target> createTargets() const override { return m_targets; }

private:
    std::list<Target> m_targets;
};

// The two inner folders are covered by /home/u, so a rule made from this list holds that one
// target. Desktop does not appear as an exclusion, despite its flag.
std::shared_ptr<ITargetFactory> userFolders()
{
    // Include flags of default targets are not looked at.
    return std::make_shared<FixedTargets>(std::list<Target>{
        Target(L"/home/u", true), Target(L"/home/u/Desktop", false), Target(L"/home/u/Documents", true)});
}

// Turns each target into one text, "+" for included and "-" for excluded, so that flags, paths and
// order are compared in a single check.
std::vector<std::wstring> uris(const SyncRule& rule)
{
    std::vector<std::wstring> result;
    for (const auto& target : rule.getTargets()) {
        result.push_back((target->isInclude() ? L"+" : L"-") + target->getUri());
    }
    return result;
}

std::string print(const TiXmlElement& element)
{
    TiXmlPrinter printer;
    element.Accept(&printer);
    return printer.Str();
}

} // namespace

TEST(SyncRule, StartsWithTheFactoryTargetsIncluded)
{
    SyncRule rule(MAILER, userFolders(), std::make_shared<FilterFactory>(), ONLINE);
    EXPECT_EQ(rule.getType(), MAILER);
    EXPECT_EQ(rule.getLocation(), ONLINE);
    EXPECT_EQ(uris(rule), std::vector<std::wstring>{L"+/home/u"});
    EXPECT_TRUE(rule.getFilters().empty());

    // A null filter factory is accepted, and an empty target list gives a rule without targets.
    SyncRule empty(SyncRuleType::FILE, std::make_shared<EmptyTargetfactory>(), nullptr, LOCAL);
    EXPECT_TRUE(empty.getTargets().empty());
}

TEST(SyncRule, WordsOfTypeAndLocation)
{
    EXPECT_EQ(Type2Str(SyncRuleType::FILE), "FILE");
    EXPECT_EQ(Type2Str(MAILER), "MAILER");
    // A value outside the enumeration falls back to the first word, FILE here and LOCAL below, so
    // a saved rule always has a readable type and location.
    EXPECT_EQ(Type2Str(static_cast<SyncRuleType>(7)), "FILE");
    EXPECT_EQ(LocationToString(LOCAL), "LOCAL");
    EXPECT_EQ(LocationToString(ONLINE), "ONLINE");
    EXPECT_EQ(LocationToString(static_cast<SyncRuleLocation>(7)), "LOCAL");
}

TEST(SyncRule, LoadReadsWhatTheElementHolds)
{
    // Type and location are trimmed but matched with their case: " MAILER " is read as MAILER,
    // while "mailer" falls back to FILE. An empty "targets" element clears the targets, whereas a
    // missing one leaves those from the factory.
    const struct {
        const char* xml;
        SyncRuleType type;
        SyncRuleLocation location;
        std::vector<std::wstring> targets;
        std::size_t filters;
    } cases[] = {
        // no "targets": the rule keeps the targets it was made with;
        // no "filters": it has none
        {"<syncRule type=\" MAILER \" location=\"ONLINE\"/>", MAILER, ONLINE, {L"+/home/u"}, 0},
        {"<syncRule type=\"mailer\" location=\"online\"><targets/><filters/></syncRule>", SyncRuleType::FILE, LOCAL, {}, 0},
        {"<syncRule><targets><target>/data</target></targets>"
         "<filters><filter type=\"MAX_SIZE\">10</filter><filter type=\"NEW\">x</filter></filters></syncRule>",
         SyncRuleType::FILE,
         LOCAL,
         {L"+/data"},
         2},
    };
    for (const auto& c : cases) {
        TiXmlDocument doc;
        doc.Parse(c.xml);
        ASSERT_FALSE(doc.Error()) << c.xml;
        SyncRule rule(SyncRuleType::FILE, userFolders(), std::make_shared<FilterFactory>(), LOCAL);
        // Added before the load so that the first row, which expects no filters, proves that
        // loading removes old ones. For the same reason the last row counts 2 filters and not 3.
        rule.addFilter(std::make_shared<SmallerThanSizeFilter>());
        rule.load(*doc.RootElement());
        EXPECT_EQ(rule.getType(), c.type) << c.xml;
        EXPECT_EQ(rule.getLocation(), c.location) << c.xml;
        EXPECT_EQ(uris(rule), c.targets) << c.xml;
        EXPECT_EQ(rule.getFilters().size(), c.filters) << c.xml;
    }
}

TEST(SyncRule, XmlRoundTrip)
{
    SyncRule rule(MAILER, userFolders(), std::make_shared<FilterFactory>(), ONLINE);
    // Music lies below the included /home/u, so it is kept as an exclusion of its own and saved
    // with include="false". Included targets are written without that attribute.
    rule.getTargetCollection()->excludeUri(L"/home/u/Music");
    rule.addFilter(std::make_shared<IncludeExtensionFilter>(L"PDF"));
    auto size = std::make_shared<SmallerThanSizeFilter>();
    size->setValue(L"1048576");
    rule.addFilter(size);

    TiXmlElement saved("syncRule");
    rule.save(saved);
    const std::string expected = "<syncRule type=\"MAILER\" location=\"ONLINE\">\n"
                                 "    <targets>\n"
                                 "        <target>/home/u</target>\n"
                                 "        <target include=\"false\">/home/u/Music</target>\n"
                                 "    </targets>\n"
                                 "    <filters>\n"
                                 "        <filter type=\"EXTENSION\">pdf</filter>\n"
                                 "        <filter type=\"MAX_SIZE\">1048576</filter>\n"
                                 "    </filters>\n"
                                 "</syncRule>\n";
    EXPECT_EQ(print(saved), expected);

    // This constructor gets only the element and no factories, yet targets and filters must come
    // back in full, so the second save has to equal the first.
    SyncRule loaded(saved);
    TiXmlElement again("syncRule");
    loaded.save(again);
    EXPECT_EQ(print(again), expected);

    // Both elements are written even when they are empty. Without "targets" in the XML, a later
    // load would keep the factory's targets instead of none.
    SyncRule empty(SyncRuleType::FILE, nullptr, nullptr, LOCAL);
    TiXmlElement bare("syncRule");
    empty.save(bare);
    EXPECT_EQ(print(bare), "<syncRule type=\"FILE\" location=\"LOCAL\">\n"
                           "    <targets />\n"
                           "    <filters />\n"
                           "</syncRule>\n");
}

TEST(SyncRule, AddingAFilterOfAKnownTypeExtendsIt)
{
    SyncRule rule(SyncRuleType::FILE, nullptr, std::make_shared<FilterFactory>(), LOCAL);
    rule.addFilter(std::make_shared<IncludeExtensionFilter>(L"pdf"));
    // A second filter of the same type is merged into the first. The result reads "doc,pdf"
    // although "pdf" was added first, so the value does not follow the order of adding.
    rule.addFilter(std::make_shared<IncludeExtensionFilter>(L"doc"));
    ASSERT_EQ(rule.getFilters().size(), 1u);
    EXPECT_EQ(rule.getFilters().front()->getValue(), L"doc,pdf");

    rule.addFilter(std::make_shared<SmallerThanSizeFilter>());
    ASSERT_EQ(rule.getFilters().size(), 2u);
    EXPECT_EQ(rule.getFilters().back()->getType(), "MAX_SIZE");

    rule.removeFilter("EXTENSION");
    ASSERT_EQ(rule.getFilters().size(), 1u);
    EXPECT_EQ(rule.getFilters().front()->getType(), "MAX_SIZE");
    // Removing a type that is no longer there does nothing and raises no error.
    rule.removeFilter("EXTENSION");
    EXPECT_EQ(rule.getFilters().size(), 1u);
}

TEST(SyncRule, CopyOwnsTargetsAndRemakesFilters)
{
    TiXmlDocument doc;
    doc.Parse("<syncRule type=\"MAILER\" location=\"ONLINE\"><targets><target>/a</target></targets>"
              "<filters><filter type=\"MAX_SIZE\">10</filter><filter type=\"NEW\">x y</filter></filters>"
              "</syncRule>");
    // Loaded straight from XML, so the original holds a filter of the unknown type "NEW" for the
    // copy to deal with.
    SyncRule original(*doc.RootElement());
    SyncRule copy(original);
    EXPECT_EQ(copy.getType(), MAILER);
    EXPECT_EQ(copy.getLocation(), ONLINE);
    EXPECT_EQ(uris(copy), uris(original));
    // Changes the copy only. If the two rules shared one target collection, the exclusion would
    // show up in the original as well.
    copy.getTargetCollection()->excludeUri(L"/a/b");
    EXPECT_EQ(uris(original), std::vector<std::wstring>{L"+/a"});

    ASSERT_EQ(copy.getFilters().size(), 2u);
    // The filters are distinct objects with equal type and value, so setting a value in one rule
    // cannot alter the other.
    EXPECT_NE(copy.getFilters().front(), original.getFilters().front());
    EXPECT_EQ(copy.getFilters().front()->getType(), "MAX_SIZE");
    EXPECT_EQ(copy.getFilters().front()->getValue(), L"10");
    // The factory does not know "NEW": the copy's filter is a pass-all one
    // with the same value.
    EXPECT_EQ(copy.getFilters().back()->getType(), "NOP");
    EXPECT_EQ(copy.getFilters().back()->getValue(), L"x y");
}
