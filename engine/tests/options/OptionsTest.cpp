/*
 * Exercises how a tree of options is read from XML, changed through setters and written back as
 * XML. Most tests build an options object on fixed targets, feed it XML text, then compare single
 * getters or the complete saved text. That saved text doubles as the equality check for whole
 * option sets: a round trip has to reproduce it, and a refused load or setter has to leave it as
 * it was. For this reason the full sample document is spelled exactly as the XML printer lays it
 * out, down to spaces and attribute order. The tests share only constants and helpers, so they can
 * run in any order.
 */
#include "options/Options.h"
#include "options/EmptyTargetfactory.h"
#include "options/FilterFactory.h"
#include "options/HostProperties.h"
#include "options/HostPropertiesFactory.h"
#include "options/IncludeExtensionFilter.h"
#include "options/SmallerThanSizeFilter.h"
#include "options/UnknownFilter.h"

#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>
#include <tinyxml.h>
#include <type_traits>

using namespace qx::options;

namespace {

// Answers every call with a copy of the same list, so a rule made late in a test starts from the
// same targets as one made early.
class FixedTargets : public ITargetFactory {
public:
    explicit FixedTargets(std::list<Target> targets) : m_targets(std::move(targets)) {}
    std::list<Target> createTargets() const override { return m_targets; }

private:
    std::list<Target> m_targets;
};

// The second folder lies inside the first, so a rule that starts from this list ends up with the
// single target /home/u. RulesByTypeAndLocation counts on that when it expects one target.
std::shared_ptr<ITargetFactory> homeTargets()
{
    return std::make_shared<FixedTargets>(
        std::list<Target>{Target(L"/home/u", true), Target(L"/home/u/Documents", true)});
}

// No host properties factory is passed, so a test that needs a host property has to load or set
// it. The branding matters only to the tests of the file verification defaults; the others leave
// it empty.
Options newOptions(const std::string& branding = "")
{
    return Options(homeTargets(), std::make_shared<FilterFactory>(), nullptr, branding);
}

// The root is named "options" so that the result can be compared directly with FULL, which has the
// same root. The text is returned by value because the printer that holds it is destroyed on
// return.
std::string save(const Options& options)
{
    TiXmlElement element("options");
    options.save(element);
    TiXmlPrinter printer;
    element.Accept(&printer);
    return printer.Str();
}

// ASSERT_FALSE can only be used in a function returning void, and on a parse error it leaves just
// this helper, so the calling test goes on with its options not loaded. The parsed document is
// destroyed on return, while the tests keep using the options afterwards; nothing in them may
// point into it.
void load(Options& options, const std::string& xml)
{
    TiXmlDocument doc;
    doc.Parse(xml.c_str());
    ASSERT_FALSE(doc.Error()) << xml;
    options.load(*doc.RootElement());
}

// Every element and attribute, none at its default.
const char* const FULL = "<options>\n"
                         "    <mainHost>\n"
                         "        <property key=\"systemDiskId\">disk-\xc3\xa9</property>\n"
                         "        <property key=\"name\">laptop</property>\n"
                         "        <property key=\"model\">x</property>\n"
                         "    </mainHost>\n"
                         "    <gui warnBeforeDeletion=\"true\" autoCheckForUpdate=\"false\" language=\"FR\" "
                         "version=\"2.1.0042\" />\n"
                         "    <marketing>\n"
                         "        <blacklist>\n"
                         "            <campaign>spring</campaign>\n"
                         "            <campaign>autumn</campaign>\n"
                         "        </blacklist>\n"
                         "        <tutorial show=\"false\" />\n"
                         "    </marketing>\n"
                         "    <engine isSetupDone=\"true\" doLiveSync=\"true\" doSyncInStart=\"false\" "
                         "s3Mode=\"false\" nbRevisionToKeep=\"7\">\n"
                         "        <uuid>0b7e-11</uuid>\n"
                         "        <fileverification enabled=\"true\" retry=\"5\" />\n"
                         "    </engine>\n"
                         "    <syncRules>\n"
                         "        <syncRule type=\"FILE\" location=\"LOCAL\">\n"
                         "            <targets>\n"
                         "                <target>/home/u</target>\n"
                         "                <target include=\"false\">/home/u/Music</target>\n"
                         "            </targets>\n"
                         "            <filters>\n"
                         "                <filter type=\"EXTENSION\">doc,pdf</filter>\n"
                         "                <filter type=\"MAX_SIZE\">1048576</filter>\n"
                         "                <filter type=\"FUTURE_KIND\">kept</filter>\n"
                         "            </filters>\n"
                         "        </syncRule>\n"
                         "        <syncRule type=\"MAILER\" location=\"ONLINE\">\n"
                         "            <targets />\n"
                         "            <filters />\n"
                         "        </syncRule>\n"
                         "    </syncRules>\n"
                         "</options>\n";

} // namespace

TEST(Options, NewOptionsHaveTheDocumentedDefaults)
{
    // This is the case with a host properties factory and no filter factory. The last check below
    // shows that a null filter factory is replaced by a usable one instead of being kept as null.
    Options options(homeTargets(), nullptr, std::make_shared<HostPropertiesFactory>(L"disk-1"), "");
    EXPECT_EQ(options.getMainHostProperties()->getProperty("systemDiskId"), L"disk-1");
    EXPECT_EQ(options.getMainHostProperties()->getProperty("absent"), L"");
    EXPECT_FALSE(options.getGui()->getWarnBeforeDeletion());
    EXPECT_TRUE(options.getGui()->getAutoCheckForUpdate());
    EXPECT_EQ(options.getGui()->getLanguage(), "");
    EXPECT_EQ(options.getGui()->getProductVersion(), "");
    const Engine& engine = *options.getEngine();
    EXPECT_FALSE(engine.getIsSetupDone());
    EXPECT_FALSE(engine.getIsS3Mode());
    EXPECT_FALSE(engine.getDoLiveSync());
    EXPECT_TRUE(engine.getDoSyncInStart());
    EXPECT_FALSE(engine.getFileVerification());
    // A new object keeps 3 revisions, whereas an "engine" element without the attribute gives 1.
    // The two defaults are separate, and AbsentPartsGiveTheirDefaults pins down both.
    EXPECT_EQ(engine.getNbRevisionToKeep(), 3u);
    EXPECT_EQ(engine.getFileVerificationRetries(), 0u);
    EXPECT_EQ(engine.getUuid(), "");
    EXPECT_TRUE(options.getMarketing()->getShowTutorial());
    EXPECT_TRUE(options.getMarketing()->getBlackList().empty());
    EXPECT_TRUE(options.getSyncRules().empty());
    EXPECT_TRUE(options.getFilterFactory());
}

TEST(Options, EveryElementRoundTrips)
{
    Options options = newOptions();
    load(options, FULL);

    // The two UTF-8 bytes c3 a9 in the XML become the single wide character U+00E9, so host
    // property values are decoded on load and encoded again on save.
    EXPECT_EQ(options.getMainHostProperties()->getProperty("systemDiskId"), L"disk-\u00e9");
    EXPECT_EQ(options.getMainHostProperties()->getProperties().size(), 3u);
    EXPECT_TRUE(options.getGui()->getWarnBeforeDeletion());
    EXPECT_FALSE(options.getGui()->getAutoCheckForUpdate());
    EXPECT_EQ(options.getGui()->getLanguage(), "FR");
    EXPECT_EQ(options.getGui()->getProductVersion(), "2.1.0042");
    EXPECT_TRUE(options.getMarketing()->isCampaignIdBlackListed("autumn"));
    // Campaign ids are compared with their case, so "Autumn" does not match the stored "autumn".
    EXPECT_FALSE(options.getMarketing()->isCampaignIdBlackListed("Autumn"));
    EXPECT_FALSE(options.getMarketing()->getShowTutorial());
    const Engine& engine = *options.getEngine();
    EXPECT_TRUE(engine.getIsSetupDone());
    EXPECT_TRUE(engine.getDoLiveSync());
    EXPECT_FALSE(engine.getDoSyncInStart());
    EXPECT_EQ(engine.getNbRevisionToKeep(), 7u);
    EXPECT_EQ(engine.getUuid(), "0b7e-11");
    EXPECT_TRUE(engine.getFileVerification());
    EXPECT_EQ(engine.getFileVerificationRetries(), 5u);
    ASSERT_EQ(options.getSyncRules().size(), 2u);
    std::shared_ptr<SyncRule> local = options.getSyncRule(SyncRuleType::FILE, LOCAL);
    ASSERT_TRUE(local);
    // Neither path is written in FULL. The first is included through its parent /home/u, the
    // second is excluded through /home/u/Music, so the nearest target above a path decides.
    EXPECT_TRUE(local->getTargetCollection()->isUriIncluded(L"/home/u/Documents"));
    EXPECT_FALSE(local->getTargetCollection()->isUriIncluded(L"/home/u/Music/a.mp3"));
    // The third filter has a type that the factory does not know. It still has to be kept with its
    // type and value, or saving would lose it and the text comparison at the end would fail.
    EXPECT_EQ(local->getFilters().size(), 3u);
    // An empty "targets" element means no target, not the factory's ones.
    EXPECT_TRUE(options.getSyncRule(MAILER, ONLINE)->getTargets().empty());

    // Comparing the whole text also fixes what the getters cannot show: the order of elements and
    // attributes, the empty "targets" and "filters" elements that are written out, and the
    // "include" attribute that appears only on excluded targets.
    EXPECT_EQ(save(options), FULL);
}

TEST(Options, ProfileOptionsWrittenAndReadBackUnchanged)
{
    // Starts from setters instead of XML, so that values which were never loaded also survive a
    // save and a load.
    Options options(homeTargets(), std::make_shared<FilterFactory>(),
                    std::make_shared<HostPropertiesFactory>(L"disk-42"), "");
    options.getGui()->setLanguage("DE");
    options.getGui()->setProductVersion("1.0.0001");
    options.getEngine()->setIsSetupDone(true).setNbRevisionToKeep(12).setFileVerification(true);
    options.getEngine()->setUuid("abc");
    options.getMarketing()->addBlackListedCampaignId("c1");
    std::shared_ptr<SyncRule> rule = options.setSyncRule(SyncRuleType::FILE, LOCAL);
    rule->addFilter(std::make_shared<IncludeExtensionFilter>(L"doc;xls;ppt;jpg"));
    rule->getTargetCollection()->excludeUri(L"/home/u/Documents/private");

    // As the profile store keeps it: the options inside the profile element.
    TiXmlDocument profile;
    // LinkEndChild hands the new node over to its parent and returns a pointer to it, so nothing
    // here is deleted by hand and the pointers stay valid while the profile lives.
    profile.LinkEndChild(new TiXmlDeclaration("1.0", "UTF-8", ""));
    TiXmlElement* root = profile.LinkEndChild(new TiXmlElement("profile"))->ToElement();
    root->LinkEndChild(new TiXmlElement("profileinfo"))->ToElement()->SetAttribute("name", "Home");
    options.save(*root->LinkEndChild(new TiXmlElement("options"))->ToElement());
    TiXmlPrinter first;
    profile.Accept(&first);

    TiXmlDocument reread;
    reread.Parse(first.CStr());
    ASSERT_FALSE(reread.Error());
    // The target factory is empty on purpose: the targets of the loaded rule can then come only
    // from the XML, and one that was not saved would show up as a difference.
    Options loaded(std::make_shared<EmptyTargetfactory>(), std::make_shared<FilterFactory>(), nullptr, "");
    loaded.load(*reread.RootElement()->FirstChildElement("options"));
    // RemoveChild deletes the old element. As "options" was the last child, the new one appended
    // below lands in the same place, and the two printed profiles differ only if the options
    // themselves do.
    root->RemoveChild(root->FirstChildElement("options"));
    loaded.save(*root->LinkEndChild(new TiXmlElement("options"))->ToElement());
    TiXmlPrinter second;
    profile.Accept(&second);
    EXPECT_EQ(second.Str(), first.Str());
}

TEST(Options, AbsentPartsGiveTheirDefaults)
{
    // Each row gives a branding, a document and the values expected after loading it. An absent
    // element and an empty one are different cases: "<options/>" leaves 3 revisions and no
    // language, while empty "gui" and "engine" elements give 1 revision and "EN". The branding
    // counts only when "engine" is present without "fileverification", and it must match exactly:
    // one more letter at its end gives no verification instead of 3 retries.
    const struct {
        const char* branding;
        const char* xml;
        const char* language;
        const char* version;
        unsigned long revisions;
        bool verification;
        unsigned retries;
    } cases[] = {
        // a whole element absent: the values of a new object, whatever the branding
        {"", "<options/>", "", "", 3, false, 0},
        {"OSTRIK", "<options/>", "", "", 3, false, 0},
        // present but empty: the attribute defaults, verification by branding
        {"", "<options><gui/><engine/></options>", "EN", "0.0.0000", 1, false, 0},
        {"OSTRIK", "<options><gui/><engine/></options>", "EN", "0.0.0000", 1, true, 3},
        {"OSTRIKA", "<options><gui/><engine/></options>", "EN", "0.0.0000", 1, false, 0},
        // a present "fileverification" wins
        {"OSTRIK", "<options><engine><fileverification/></engine></options>", "", "", 1, false, 0},
        {"", "<options><engine><fileverification enabled=\"true\" retry=\"2\"/></engine></options>", "", "",
         1, true, 2},
        // texts are trimmed, flags are true only for exactly "true"
        {"", "<options><gui language=\" it \" version=\"\"/><engine nbRevisionToKeep=\"0\"/></options>", "it",
         "", 0, false, 0},
    };
    for (const auto& c : cases) {
        Options options = newOptions(c.branding);
        // Put in before the load to show that loading replaces the host properties. No row has a
        // "mainHost" element, so the list must be empty afterwards, not still hold this key.
        options.getMainHostProperties()->setProperty("stale", L"x");
        load(options, c.xml);
        EXPECT_TRUE(options.getMainHostProperties()->getProperties().empty()) << c.xml;
        EXPECT_EQ(options.getGui()->getLanguage(), c.language) << c.xml;
        EXPECT_EQ(options.getGui()->getProductVersion(), c.version) << c.xml;
        EXPECT_EQ(options.getEngine()->getNbRevisionToKeep(), c.revisions) << c.branding << c.xml;
        EXPECT_EQ(options.getEngine()->getFileVerification(), c.verification) << c.branding << c.xml;
        EXPECT_EQ(options.getEngine()->getFileVerificationRetries(), c.retries) << c.branding << c.xml;
        // No row sets this flag or the tutorial flag, so both must come out true, by way of an
        // absent element as well as an absent attribute.
        EXPECT_TRUE(options.getEngine()->getDoSyncInStart()) << c.xml;
        EXPECT_TRUE(options.getMarketing()->getShowTutorial()) << c.xml;
        EXPECT_TRUE(options.getSyncRules().empty()) << c.xml;
    }

    // The flag doSyncInStart is true when absent, yet a present "1" turns it off: a word other
    // than "true" counts as false, whatever the default is.
    Options options = newOptions();
    load(options, "<options><engine isSetupDone=\"TRUE\" doSyncInStart=\"1\" s3Mode=\"true\"/></options>");
    EXPECT_FALSE(options.getEngine()->getIsSetupDone());
    EXPECT_FALSE(options.getEngine()->getDoSyncInStart());
    // Here the XML holds exactly "true" and the flag still reads false, and the save below writes
    // it as false. A load does not turn this mode on.
    EXPECT_FALSE(options.getEngine()->getIsS3Mode());
    EXPECT_NE(save(options).find("s3Mode=\"false\""), std::string::npos);
}

TEST(Options, HostPropertiesAndBlacklistKeepTheirOrder)
{
    Options options = newOptions();
    load(options, "<options><mainHost>"
                  "<property key=\"b\">1</property><property key=\"a\"> 2 </property>"
                  "<property key=\"b\">3</property><property>4</property>"
                  "</mainHost><marketing><blacklist>"
                  "<campaign>x</campaign><campaign> </campaign><campaign>x</campaign><campaign>y</campaign>"
                  "</blacklist></marketing></options>");
    // Copies keys and values into plain pairs, because the stored elements are pointers and
    // comparing those would compare addresses, not contents.
    std::vector<std::pair<std::string, std::wstring>> properties;
    for (const auto& property : options.getMainHostProperties()->getProperties()) {
        properties.emplace_back(property->getKey(), property->getValue());
    }
    // Four elements give three properties. The second "b" overwrites the value of the first but
    // keeps its place, so "b" holds 3 and still stands before "a". The value " 2 " is trimmed, and
    // a property without a key is stored under the empty key.
    EXPECT_EQ(properties, (std::vector<std::pair<std::string, std::wstring>>{
                              {"b", L"3"}, {"a", L"2"}, {"", L"4"}}));
    // Loading drops the blank campaign but keeps the repeated "x" as it stands in the document.
    EXPECT_EQ(options.getMarketing()->getBlackList(), (std::list<std::string>{"x", "x", "y"}));
    // Adding an id that is already listed changes nothing, unlike loading a repeated one. A new id
    // such as "z" goes to the end.
    options.getMarketing()->addBlackListedCampaignId("y");
    options.getMarketing()->addBlackListedCampaignId("z");
    EXPECT_EQ(options.getMarketing()->getBlackList(), (std::list<std::string>{"x", "x", "y", "z"}));
}

TEST(Options, ABadIntegerKeepsThePreviousOptions)
{
    // Covers letters, a leading space, a minus sign, an overflow and an empty text. 4294967296 is
    // one more than a 32-bit unsigned number can hold. An empty attribute is an error, although an
    // absent one gives the default.
    const char* bad[] = {
        "nbRevisionToKeep=\"abc\"", "nbRevisionToKeep=\" 5\"", "nbRevisionToKeep=\"-1\"",
        "nbRevisionToKeep=\"4294967296\"", "nbRevisionToKeep=\"\"",
    };
    for (const char* attribute : bad) {
        Options options = newOptions();
        load(options, FULL);
        const std::string before = save(options);
        // Valid parts stand on both sides of the bad number: a new language before it and a new
        // rule after it. A load that applied parts as it read them would leave the language at
        // "XX", so all must be read before the first change is made.
        const std::string xml = std::string("<options><gui language=\"XX\"/><engine ") + attribute +
                                "/><syncRules><syncRule/></syncRules></options>";
        TiXmlDocument doc;
        doc.Parse(xml.c_str());
        // Caught by hand instead of with EXPECT_THROW because the message is checked too: it has
        // to name the attribute that was refused.
        try {
            options.load(*doc.RootElement());
            ADD_FAILURE() << attribute << " was accepted";
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find("nbRevisionToKeep"), std::string::npos) << e.what();
        }
        // Comparing the saved text covers the whole object at once, including parts the refused
        // document did not mention, such as the host properties.
        EXPECT_EQ(save(options), before) << attribute;
    }

    Options options = newOptions();
    TiXmlDocument doc;
    doc.Parse("<options><engine><fileverification retry=\"3x\"/></engine></options>");
    EXPECT_THROW(options.load(*doc.RootElement()), std::invalid_argument);
    // The object that has just refused a document can be loaded again, and 4294967295, the largest
    // 32-bit unsigned value, is still accepted.
    load(options, "<options><engine nbRevisionToKeep=\"4294967295\"/></options>");
    EXPECT_EQ(options.getEngine()->getNbRevisionToKeep(), 4294967295u);
}

TEST(Options, ACountIsDigitsOnly)
{
    // Counts are written as bare digits; a sign in front is not ours and is refused like any other text.
    for (const char* xml : {"<options><engine nbRevisionToKeep=\"+5\"/></options>",
                            "<options><engine><fileverification retry=\"+3\"/></engine></options>"}) {
        // Both counts, revisions and retries, follow the same rule. A reader built on strtoul
        // alone would take "+5" as 5 and fail here.
        Options options = newOptions();
        TiXmlDocument doc;
        doc.Parse(xml);
        EXPECT_THROW(options.load(*doc.RootElement()), std::invalid_argument) << xml;
    }
}

TEST(Options, TheEditionIsARequiredArgument)
{
    // Left out, it would silently be an edition without file verification.
    EXPECT_FALSE(
        (std::is_constructible<Options, std::shared_ptr<ITargetFactory>, std::shared_ptr<IFilterFactory>,
                               std::shared_ptr<IHostPropertiesFactory>>::value));
    // The same list with a string added can be constructed, which shows that the refusal above is
    // due to the missing branding and not to one of the other arguments. The inner parentheses
    // keep the commas between template arguments from splitting the macro's argument.
    EXPECT_TRUE(
        (std::is_constructible<Options, std::shared_ptr<ITargetFactory>, std::shared_ptr<IFilterFactory>,
                               std::shared_ptr<IHostPropertiesFactory>, std::string>::value));
}

TEST(Options, AwkwardTextsInEveryFieldLoadBackEqual)
{
    // The texts below combine outer white space, XML markup characters, quotes and non-ASCII
    // letters. Each field must escape and encode them on save, and must trim them when set,
    // because a load trims as well.
    Options options = newOptions();
    options.getMainHostProperties()->setProperty("cl\xc3\xa9 <&> \"k\"",
                                                 L"  valeur \u00e9 <&> ' \" \u4e2d  ");
    options.getMainHostProperties()->setProperty(" spaced ", L"\tx\n");
    options.getGui()->setLanguage(" fr-FR<&> ");
    options.getGui()->setProductVersion("2.0 & <b\xc3\xaata>\"");
    options.getEngine()->setUuid("  \xc3\xa9t\xc3\xa9<&>'\"\xe2\x82\xac  ");
    options.getMarketing()->addBlackListedCampaignId(" printemps <&> \xc3\xa9t\xc3\xa9 ");
    std::shared_ptr<SyncRule> rule = options.setSyncRule(SyncRuleType::FILE, LOCAL);
    rule->getTargetCollection()->includeUri(L"/home/u/Caf\u00e9 <&> \"docs\"");
    rule->addFilter(std::make_shared<IncludeExtensionFilter>(L" doc , PDF ;\u00e9t\u00e9 "));
    auto size = std::make_shared<SmallerThanSizeFilter>();
    // The size filter keeps its value as text and does not insist on a number; only the outer
    // spaces go.
    size->setValue(L" 10 <&> MB ");
    rule->addFilter(size);
    // The type of this filter comes from the XML it loads, so an element is built by hand to give
    // it an awkward one.
    auto unknown = std::make_shared<UnknownFilter>();
    TiXmlElement unknownXml("filter");
    unknownXml.SetAttribute("type", " \xc3\x89TRANGE <&> ");
    unknownXml.LinkEndChild(new TiXmlText(" valeur <&> \xc3\xa9 "));
    unknown->load(unknownXml);
    rule->addFilter(unknown);

    // What the setters keep is what a load gives back: trimmed, one
    // extension per piece.
    EXPECT_EQ(options.getGui()->getLanguage(), "fr-FR<&>");
    EXPECT_EQ(options.getEngine()->getUuid(), "\xc3\xa9t\xc3\xa9<&>'\"\xe2\x82\xac");
    EXPECT_EQ(options.getMainHostProperties()->getProperty("spaced"), L"x");
    EXPECT_EQ(rule->getFilters().front()->getValue(), L"doc,pdf,\u00e9t\u00e9");

    // If a setter kept a text that loading would change, for example with its outer spaces, the
    // second save would differ from this one.
    const std::string first = save(options);
    Options loaded = newOptions();
    load(loaded, first);
    EXPECT_EQ(save(loaded), first);
    EXPECT_EQ(loaded.getMainHostProperties()->getProperty("cl\xc3\xa9 <&> \"k\""),
              L"valeur \u00e9 <&> ' \" \u4e2d");
    EXPECT_EQ(loaded.getGui()->getProductVersion(), "2.0 & <b\xc3\xaata>\"");
    EXPECT_TRUE(loaded.getMarketing()->isCampaignIdBlackListed("printemps <&> \xc3\xa9t\xc3\xa9"));
    std::shared_ptr<SyncRule> reread = loaded.getSyncRule(SyncRuleType::FILE, LOCAL);
    ASSERT_TRUE(reread);
    EXPECT_TRUE(reread->getTargetCollection()->isUriIncluded(L"/home/u/Caf\u00e9 <&> \"docs\"/a"));
    // Type and value are compared in order, which shows that filters come back in the sequence in
    // which they were added.
    std::vector<std::pair<std::string, std::wstring>> filters;
    for (const auto& filter : reread->getFilters()) {
        filters.emplace_back(filter->getType(), filter->getValue());
    }
    EXPECT_EQ(filters, (std::vector<std::pair<std::string, std::wstring>>{
                           {"EXTENSION", L"doc,pdf,\u00e9t\u00e9"},
                           {"MAX_SIZE", L"10 <&> MB"},
                           {"\xc3\x89TRANGE <&>", L"valeur <&> \u00e9"}}));
}

TEST(Options, TextThatIsNotUnicodeIsRefusedWhereItEnters)
{
    // Each text breaks UTF-8 in its own way, except the last: a zero character is valid Unicode,
    // but XML cannot carry it. Its length is given explicitly because a string built from the bare
    // literal would stop at the zero and become the valid text "a".
    const std::string badNarrow[] = {
        "a\xc3<b",          // a lead byte that would swallow the "<" after it
        "\xff",             // never a UTF-8 byte
        "\xe2\x82",         // a sequence cut short
        "\xc0\xaf",         // an overlong form of "/"
        "\xed\xa0\x80",     // a surrogate
        "\xf4\x90\x80\x80", // above U+10FFFF
        std::string("a\0b", 3),
    };
    // The wide counterparts are a lone surrogate, a value one past the top of Unicode and an
    // embedded zero. The second needs a 32-bit wchar_t; with 16 bits it would shrink to a zero
    // character.
    const std::wstring badWide[] = {
        std::wstring(1, wchar_t(0xd800)),
        std::wstring(L"a") + wchar_t(0x110000),
        std::wstring(L"a\0b", 3),
    };
    Options options = newOptions();
    load(options, FULL);
    const std::string before = save(options);
    std::shared_ptr<SyncRule> rule = options.getSyncRule(SyncRuleType::FILE, LOCAL);
    ASSERT_TRUE(rule);
    ASSERT_FALSE(rule->getFilters().empty());
    // The filter and the property are the objects held by the options, not copies, so a setter
    // that stored part of a bad text before throwing would change the final saved text.
    std::shared_ptr<IFilter> extensions = rule->getFilters().front();
    ASSERT_EQ(extensions->getType(), "EXTENSION");
    std::shared_ptr<HostProperty> property = options.getMainHostProperties()->getProperties().front();
    // The name in each entry is also the start of the message expected from that setter, so the
    // words must match those the code throws. The lambdas capture by reference and may be used
    // only while the locals above exist.
    const std::vector<std::pair<const char*, std::function<void(const std::string&)>>> narrowSetters = {
        {"uuid", [&](const std::string& t) { options.getEngine()->setUuid(t); }},
        {"language", [&](const std::string& t) { options.getGui()->setLanguage(t); }},
        {"version", [&](const std::string& t) { options.getGui()->setProductVersion(t); }},
        {"property key",
         [&](const std::string& t) { options.getMainHostProperties()->setProperty(t, L"v"); }},
        {"campaign", [&](const std::string& t) { options.getMarketing()->addBlackListedCampaignId(t); }},
        {"filter type",
         [&](const std::string& t) {
             // A filter type has no setter here, so the text enters through the load of a
             // temporary filter. That leaves the options untouched.
             TiXmlElement element("filter");
             element.SetAttribute("type", t);
             UnknownFilter().load(element);
         }},
    };
    for (const auto& setter : narrowSetters) {
        for (const std::string& text : badNarrow) {
            try {
                // Reaching the next line means the text was accepted. ADD_FAILURE records this
                // without ending the test, so the remaining texts and setters are still tried.
                setter.second(text);
                ADD_FAILURE() << setter.first << " took invalid text";
            } catch (const std::invalid_argument& e) {
                EXPECT_EQ(std::string(e.what()), std::string(setter.first) + " is not valid Unicode text");
            }
        }
    }
    // Two names appear twice because the same value can enter by two ways: a property directly or
    // through its collection, and a filter value through either kind of filter. Both ways must
    // refuse with the same message.
    const std::vector<std::pair<const char*, std::function<void(const std::wstring&)>>> wideSetters = {
        {"property value", [&](const std::wstring& t) { property->setValue(t); }},
        {"property value",
         [&](const std::wstring& t) { options.getMainHostProperties()->setProperty("k", t); }},
        {"filter value", [&](const std::wstring& t) { extensions->setValue(t); }},
        {"filter value", [&](const std::wstring& t) { SmallerThanSizeFilter().setValue(t); }},
    };
    for (const auto& setter : wideSetters) {
        for (const std::wstring& text : badWide) {
            try {
                setter.second(text);
                ADD_FAILURE() << setter.first << " took invalid text";
            } catch (const std::invalid_argument& e) {
                EXPECT_EQ(std::string(e.what()), std::string(setter.first) + " is not valid Unicode text");
            }
        }
    }
    // Nothing changed, so the options still save and load back whole.
    EXPECT_EQ(save(options), before);
    // A second object reads the text back, which shows that what is saved after so many refusals
    // is still complete XML.
    Options loaded = newOptions();
    load(loaded, save(options));
    EXPECT_EQ(save(loaded), before);
}

TEST(Options, ADocumentWithTextThatIsNotUnicodeKeepsThePreviousOptions)
{
    // Stray bytes that the XML parser takes as they are: the load refuses
    // them rather than keep options that could not be saved and read again.
    const char* documents[] = {
        "<options><engine><uuid>a\xff" "b</uuid></engine></options>",
        "<options><gui language=\"\xff\"/></options>",
        "<options><mainHost><property key=\"k\">\xff</property></mainHost></options>",
        "<options><marketing><blacklist><campaign>\xff</campaign></blacklist></marketing></options>",
        "<options><syncRules><syncRule><filters><filter type=\"MAX_SIZE\">\xff</filter></filters></syncRule>"
        "</syncRules></options>",
        "<options><syncRules><syncRule><filters><filter type=\"EXTENSION\">\xff</filter></filters></syncRule>"
        "</syncRules></options>",
        "<options><syncRules><syncRule><filters><filter type=\"\xff\">x</filter></filters></syncRule>"
        "</syncRules></options>",
    };
    // Each document puts the stray byte into a different field: uuid, language, property value,
    // campaign, the value of either filter kind, and filter type. The first literal is split after
    // the byte because a "b" right behind it would be read as one more hex digit.
    for (const char* xml : documents) {
        Options options = newOptions();
        // Loading the full document first gives every part something to lose, so a partly applied
        // load cannot pass unnoticed.
        load(options, FULL);
        const std::string before = save(options);
        TiXmlDocument doc;
        // The encoding is named because these documents have no XML declaration to state it. The
        // check below makes sure the parser lets the byte through, so that the exception can only
        // come from loading the options.
        doc.Parse(xml, nullptr, TIXML_ENCODING_UTF8);
        ASSERT_FALSE(doc.Error()) << xml;
        EXPECT_THROW(options.load(*doc.RootElement()), std::invalid_argument) << xml;
        EXPECT_EQ(save(options), before) << xml;
    }
}

TEST(Options, RulesByTypeAndLocation)
{
    Options options = newOptions();
    load(options, "<options><syncRules>"
                  "<syncRule type=\"FILE\"><filters><filter type=\"MAX_SIZE\">1</filter></filters></syncRule>"
                  "<syncRule type=\"FILE\"/>"
                  "<syncRule type=\"MAILER\"/>"
                  "</syncRules></options>");
    ASSERT_EQ(options.getSyncRules().size(), 3u);
    // A rule without "targets" starts with the target factory's targets.
    EXPECT_EQ(options.getSyncRules().front()->getTargets().size(), 1u);
    // Two rules match FILE and LOCAL, since a missing location reads as LOCAL. The getter returns
    // the second of them and setSyncRule the first, so with duplicates the two calls give
    // different objects. The comparisons are between pointers and check identity.
    EXPECT_EQ(options.getSyncRule(SyncRuleType::FILE, LOCAL), *std::next(options.getSyncRules().begin()));
    EXPECT_EQ(options.setSyncRule(SyncRuleType::FILE, LOCAL), options.getSyncRules().front());
    // A pair without a rule gives a null pointer, and asking does not create one.
    EXPECT_FALSE(options.getSyncRule(SyncRuleType::FILE, ONLINE));

    // Where no rule matches, setSyncRule makes one with the factory's targets and appends it, so
    // the count goes from 3 to 4.
    std::shared_ptr<SyncRule> made = options.setSyncRule(SyncRuleType::FILE, ONLINE);
    EXPECT_EQ(options.getSyncRules().size(), 4u);
    EXPECT_EQ(options.getSyncRules().back(), made);
    EXPECT_EQ(made->getLocation(), ONLINE);
    EXPECT_TRUE(made->getTargetCollection()->isUriIncluded(L"/home/u/x"));
}

TEST(Options, ResetOnlineRulesFollowsTheLocalOnes)
{
    // The two factories differ so that their targets can be told apart: the one given to the
    // constructor yields nothing, and /home/u can come only from the user folders factory set
    // next.
    Options options(std::make_shared<EmptyTargetfactory>(), std::make_shared<FilterFactory>(), nullptr, "");
    options.setUserFoldersTargetFactory(homeTargets());
    load(options, "<options><syncRules>"
                  "<syncRule type=\"FILE\" location=\"LOCAL\"><targets><target>/data</target></targets>"
                  "<filters><filter type=\"MAX_SIZE\">5</filter></filters></syncRule>"
                  "<syncRule type=\"FILE\" location=\"ONLINE\"><targets><target>/old</target></targets>"
                  "</syncRule>"
                  "<syncRule type=\"MAILER\" location=\"LOCAL\"><targets/></syncRule>"
                  "</syncRules></options>");
    // Kept to prove later that the local rule is still the same object after the reset, not an
    // equal one put in its place.
    std::shared_ptr<SyncRule> local = options.getSyncRules().front();
    options.resetOnlineSyncRules();

    std::vector<std::string> rules;
    for (const auto& rule : options.getSyncRules()) {
        std::string uris;
        for (const auto& target : rule->getTargets()) {
            // Narrows each wide character by itself, which is enough only because the paths in
            // this test are plain ASCII.
            uris += " " + std::string(target->getUri().begin(), target->getUri().end());
        }
        rules.push_back(Type2Str(rule->getType()) + " " + LocationToString(rule->getLocation()) + uris);
    }
    // The old online rule on /old is gone and the local rules keep their order. Behind them come
    // an online copy of the FILE rule on /data and a FILE rule on the user folders.
    EXPECT_EQ(rules, (std::vector<std::string>{"FILE LOCAL /data", "MAILER LOCAL", "FILE ONLINE /data",
                                               "FILE ONLINE /home/u"}));
    EXPECT_EQ(options.getSyncRules().front(), local);
    // Index 2 is the first rule behind the two local ones. It must be an object of its own that
    // carries over the filter and its value 5, so that later edits of one rule do not reach the
    // other.
    const std::shared_ptr<SyncRule>& copy = *std::next(options.getSyncRules().begin(), 2);
    EXPECT_NE(copy, local);
    ASSERT_EQ(copy->getFilters().size(), 1u);
    EXPECT_EQ(copy->getFilters().front()->getValue(), L"5");
}

// Many properties load in time linear in their number, and a key keeps one
// property however it was spaced when set.
TEST(Options, HostPropertiesStayOnePerKey)
{
    HostProperties properties;
    // All three spellings trim to the key "k", so the second and third calls overwrite the value
    // instead of adding properties.
    properties.setProperty(" k ", L"1");
    properties.setProperty("k", L"2");
    properties.setProperty("k ", L"3");
    ASSERT_EQ(properties.getProperties().size(), 1u);
    EXPECT_EQ(properties.getProperty("k"), L"3");

    TiXmlElement host("mainHost");
    // 50000 elements share 40000 keys, so key0 to key9999 occur twice. For key0 the values are 0
    // and then 40000, and the last one wins; key39999 occurs once and keeps 39999.
    for (int i = 0; i < 50000; ++i) {
        // InsertEndChild stores a clone of its argument and returns a pointer to that clone, so
        // the attribute and text must be set through the pointer.
        TiXmlElement* p = host.InsertEndChild(TiXmlElement("property"))->ToElement();
        p->SetAttribute("key", "key" + std::to_string(i % 40000));
        p->InsertEndChild(TiXmlText(std::to_string(i)));
    }
    properties.load(host);
    // Exactly 40000 also shows that the "k" set earlier was replaced by the load and not kept
    // beside the new keys.
    ASSERT_EQ(properties.getProperties().size(), 40000u);
    EXPECT_EQ(properties.getProperties().front()->getKey(), "key0");
    EXPECT_EQ(properties.getProperty("key0"), L"40000") << "a repeated key keeps its place and its last value";
    EXPECT_EQ(properties.getProperty("key39999"), L"39999");
}
