/*
 * Pins down how values are written into and read from TinyXML elements, and how whole documents
 * are compared, searched and edited. Trees are built by hand or made from text by parsed, handed
 * to the static helpers and, where output matters, flattened by print into one line, so that one
 * string comparison covers order, escaping and nesting. Most reader tests set raw attribute texts
 * through the library itself, which keeps reading apart from writing. The last part runs the list
 * serializer over small structs whose save methods nest further lists. Apart from a constant
 * profile text, no data is shared between tests.
 */
#include "tools/TiXmlTools.h"

#include <boost/lexical_cast.hpp>
#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>
#include <gtest/gtest.h>

#include <list>
#include <memory>
#include <vector>

namespace {

using qx::tools::TiXmlTools;

// Takes any node, so hand-built elements and whole documents go through the same path. Returning
// by value copies the text out before the local printer is destroyed.
std::string print(const TiXmlNode& node)
{
    TiXmlPrinter printer;
    printer.SetStreamPrinting(); // one line, no indentation
    node.Accept(&printer);
    return printer.Str();
}

// A parse error is recorded as a non-fatal failure naming the text and the reason; the caller
// still gets the document and the test runs on with whatever was built.
TiXmlDocument parsed(const std::string& xml)
{
    TiXmlDocument document;
    // These texts carry no XML declaration, so the encoding is forced here; that way bytes such as
    // C3 A9 are read as one UTF-8 character.
    document.Parse(xml.c_str(), nullptr, TIXML_ENCODING_UTF8);
    EXPECT_FALSE(document.Error()) << xml << ": " << document.ErrorDesc();
    return document;
}

TEST(TiXmlToolsWriters, ValueFormsAsTextAndAsAttribute)
{
    TiXmlElement e("e");
    // As element text a bool becomes 1 or 0, while as an attribute, further down, it becomes true
    // or false. Code that shares one conversion between the two would fail here.
    TiXmlTools::AddElementSimpleElementValue(&e, "t", true);
    TiXmlTools::AddElementSimpleElementValue(&e, "f", false);
    TiXmlTools::AddElementSimpleElementValue(&e, "i", -42);
    // The value lies above the signed 32-bit range: passed through an int it would usually come
    // out as -294967296.
    TiXmlTools::AddElementSimpleElementValue(&e, "u", 4000000000u);
    TiXmlTools::AddElementSimpleElementValue(&e, "s", std::string("x&y"));
    TiXmlTools::AddElementSimpleElementValue(&e, "w", std::wstring(L"\u00e9t\u00e9"));
    // A lone surrogate has no UTF-8 form. The conversion doesn't throw but writes three question
    // marks for this one unit.
    TiXmlTools::AddElementSimpleElementValue(&e, "bad", std::wstring(1, wchar_t(0xD800)));
    // A literal needs its own overload, since a pointer converts to bool more readily than to
    // std::string and would be written as 1. The empty text still becomes a text node, so the
    // element prints as a start and end tag instead of the self-closing form.
    TiXmlTools::AddElementSimpleElementValue(&e, "lit", "");
    TiXmlTools::AddElementSimpleElementValue(&e, "wlit", L"\u20ac");
    TiXmlTools::SetElementAttribute(&e, "bt", true);
    TiXmlTools::SetElementAttribute(&e, "bf", false);
    TiXmlTools::SetElementAttribute(&e, "i", -7);
    // The largest unsigned 64-bit value; handled as signed it would print as -1.
    TiXmlTools::SetElementAttribute(&e, "u64", 18446744073709551615ull);
    TiXmlTools::SetElementAttribute(&e, "w", L"\u00e9");
    TiXmlTools::SetElementAttribute(&e, "c", "lit");
    TiXmlTools::SetElementAttribute(&e, "i", 8); // replaces in place
    // The question marks are escaped because two of them followed by a less-than sign form a
    // trigraph for an opening brace in older C++ modes.
    EXPECT_EQ(print(e),
              "<e bt=\"true\" bf=\"false\" i=\"8\" u64=\"18446744073709551615\" w=\"\xC3\xA9\" c=\"lit\">"
              "<t>1</t><f>0</f><i>-42</i><u>4000000000</u><s>x&amp;y</s>"
              "<w>\xC3\xA9t\xC3\xA9</w><bad>\?\?\?</bad><lit></lit><wlit>\xE2\x82\xAC</wlit></e>");
}

// The setter adds to what is there and clears nothing. Two calls leave two neighbouring text
// nodes, and the reader gives "a", not "ab", so a caller wanting a single value must call it once
// on an element without text.
TEST(TiXmlToolsWriters, SimpleValueAppendsTextNodes)
{
    TiXmlElement e("e");
    TiXmlTools::SetElementSimpleValue(&e, "a");
    TiXmlTools::SetElementSimpleValue(&e, std::wstring(L"b"));
    int texts = 0;
    // ToText gives null for any node that isn't text, so the sum counts text nodes alone.
    for (const TiXmlNode* n = e.FirstChild(); n; n = n->NextSibling())
        texts += n->ToText() != nullptr;
    EXPECT_EQ(texts, 2);
    EXPECT_EQ(TiXmlTools::GetElementSimpleValue(&e, std::string("d")), "a"); // the first text node
}

// The returned pointer refers to the element inside the tree, so what is set through it shows up
// when the parent is printed. Each call makes a new element even if the name is taken: n="2" lands
// on the second c and the first stays empty.
TEST(TiXmlToolsWriters, AddChildElementAppendsAnEmptyElementToFill)
{
    TiXmlElement e("e");
    TiXmlTools::SetElementSimpleValue(&e, "text");
    TiXmlTools::AddChildElement(&e, "c");
    TiXmlElement* second = TiXmlTools::AddChildElement(&e, "c");
    TiXmlTools::SetElementAttribute(second, "n", 2);
    TiXmlTools::AddChildElement(second, "inner");
    EXPECT_EQ(print(e), "<e>text<c /><c n=\"2\"><inner /></c></e>");
}

// Of the texts tried, only the exact lower-case true reads as true; 1, TRUE, a leading space and
// empty text give false even with a default of true. The default decides only when the attribute
// is absent.
TEST(TiXmlToolsReaders, BooleanAttribute)
{
    struct Case {
        const char* value; // null: attribute missing
        bool defaultValue;
        bool expected;
    } cases[] = {
        {"true", false, true},  {"false", true, false}, {"1", true, false},    {"TRUE", true, false},
        {" true", true, false}, {"", true, false},      {nullptr, true, true}, {nullptr, false, false},
    };
    for (const Case& c : cases) {
        TiXmlElement e("e");
        // Null leaves the attribute unset, which keeps an absent attribute distinct from an empty
        // one.
        if (c.value)
            e.SetAttribute("b", c.value);
        EXPECT_EQ(TiXmlTools::GetElementAttribute(&e, "b", c.defaultValue), c.expected)
            << (c.value ? c.value : "(missing)");
    }
    // A null element counts as an absent attribute, so callers may pass the result of a failed
    // child lookup straight on.
    EXPECT_TRUE(TiXmlTools::GetElementAttribute(nullptr, "b", true));
}

// The type of the default selects the reader: 5 reads an int, 0ull an unsigned 64-bit value. An
// absent attribute gives the default, but one that is present and malformed throws, so a bad
// document isn't hidden behind a default.
TEST(TiXmlToolsReaders, IntegerAttributes)
{
    TiXmlElement e("e");
    e.SetAttribute("n", "12");
    e.SetAttribute("neg", "-12");
    e.SetAttribute("big", "18446744073709551615");
    EXPECT_EQ(TiXmlTools::GetElementAttribute(&e, "n", 5), 12);
    EXPECT_EQ(TiXmlTools::GetElementAttribute(&e, "neg", 5), -12);
    EXPECT_EQ(TiXmlTools::GetElementAttribute(&e, "missing", 5), 5);
    EXPECT_EQ(TiXmlTools::GetElementAttribute(&e, "big", 0ull), 18446744073709551615ull);
    EXPECT_EQ(TiXmlTools::GetElementAttribute(&e, "missing", 7ull), 7ull);

    // The whole text has to be a number, so spaces at either end, trailing letters, a hex prefix
    // and empty text are refused. The last one is all digits but exceeds 2147483647, the largest
    // 32-bit int.
    for (const char* bad : {" 12", "12 ", "12a", "", "0x10", "99999999999"}) {
        e.SetAttribute("x", bad);
        EXPECT_THROW(TiXmlTools::GetElementAttribute(&e, "x", 0), boost::bad_lexical_cast) << bad;
    }
    // An unsigned value never wraps a negative text round.
    for (const char* bad : {"-1", "18446744073709551616", "1.5"}) {
        e.SetAttribute("x", bad);
        // The minus sign needs a check of its own, because lexical_cast to an unsigned type
        // accepts "-1" and yields the largest value. 18446744073709551616 is one more than 64 bits
        // can hold.
        EXPECT_THROW(TiXmlTools::GetElementAttribute(&e, "x", 0ull), boost::bad_lexical_cast) << bad;
    }
}

TEST(TiXmlToolsReaders, TextsWithAndWithoutTrimming)
{
    // TinyXML can condense white space while parsing, a setting for the whole process. The outer
    // spaces expected below survive only if it is off at this point.
    TiXmlDocument doc = parsed("<e a=\"  x \"><c>  x  </c><c>second</c><empty/><w>\xC3\xA9\n</w></e>");
    const TiXmlElement* e = doc.RootElement();
    const TiXmlElement* c = e->FirstChildElement("c");

    EXPECT_EQ(TiXmlTools::GetElementSimpleValue(c, std::string("d")), "  x  "); // spaces are kept
    EXPECT_EQ(TiXmlTools::GetElementSimpleValue(c, std::string("d"), true), "x");
    EXPECT_EQ(TiXmlTools::GetElementSimpleValue(c, std::wstring(L"d"), true), L"x");
    // The element exists but has no text, so the default is used, and here the trim flag applies
    // to the default as well: " d " becomes "d".
    EXPECT_EQ(TiXmlTools::GetElementSimpleValue(e->FirstChildElement("empty"), std::string(" d "), true),
              "d");
    EXPECT_EQ(TiXmlTools::GetElementSimpleValue(e->FirstChildElement("empty"), std::wstring(L" d ")), L" d ");

    EXPECT_EQ(TiXmlTools::GetElementSimpleElementValue(e, "c", std::string("d"), true), "x"); // first child
    EXPECT_EQ(TiXmlTools::GetElementSimpleElementValue(e, "w", std::wstring(L"d")), L"\u00e9\n");
    // The line break counts as white space to trim, not just the blank.
    EXPECT_EQ(TiXmlTools::GetElementSimpleElementValue(e, "w", std::wstring(L"d"), true), L"\u00e9");
    // A missing child gives the default untrimmed.
    EXPECT_EQ(TiXmlTools::GetElementSimpleElementValue(e, "none", std::string(" d "), true), " d ");
    EXPECT_EQ(TiXmlTools::GetElementSimpleElementValue(e, "none", std::wstring(L" d "), true), L" d ");

    EXPECT_EQ(TiXmlTools::GetElementAttribute(e, "a", std::string("d")), "  x ");
    EXPECT_EQ(TiXmlTools::GetElementAttribute(e, "a", "d", true), "x");
    // The attribute reader trims its default too, unlike the child reader above, which returns the
    // default for an absent child as it was passed.
    EXPECT_EQ(TiXmlTools::GetElementAttribute(e, "none", " d ", true), "d");
    EXPECT_EQ(TiXmlTools::GetElementAttribute(e, "none", std::string(" d ")), " d ");
}

// Child names become keys and their texts values, both converted from UTF-8 to wide strings. A
// child without text is kept with an empty value, so callers can tell it from a name that isn't
// there.
TEST(TiXmlToolsReaders, StringMapKeepsTheFirstOfRepeatedNames)
{
    TiXmlElement e("e");
    TiXmlTools::AddElementSimpleElementValue(&e, "k", std::wstring(L"first"));
    TiXmlTools::AddElementSimpleElementValue(&e, "k", std::wstring(L"second"));
    TiXmlTools::AddElementSimpleElementValue(&e, "\xC3\xA9", std::wstring(L"\u20ac"));
    // InsertEndChild stores a copy, which is why a temporary can be passed.
    e.InsertEndChild(TiXmlElement("empty"));
    const std::map<std::wstring, std::wstring> expected = {
        {L"k", L"first"}, {L"\u00e9", L"\u20ac"}, {L"empty", L""}};
    EXPECT_EQ(TiXmlTools::getStringMapFromXML(&e), expected);
    EXPECT_TRUE(TiXmlTools::getStringMapFromXML(nullptr).empty());
}

// The comparison is stricter than XML itself: attribute order matters, and so does a single space
// at the end of a text.
TEST(TiXmlToolsDocuments, EquivalenceIgnoresIndentationOnly)
{
    TiXmlDocument compact = parsed("<a x=\"1\" y=\"2\"><b>t</b><c/></a>");
    // The parser drops text that is nothing but white space, so the line breaks and tabs between
    // these elements leave no nodes to compare.
    TiXmlDocument indented = parsed("<a x=\"1\" y=\"2\">\n    <b>t</b>\n\t<c />\n</a>\n");
    TiXmlDocument reordered = parsed("<a y=\"2\" x=\"1\"><b>t</b><c/></a>");
    TiXmlDocument otherText = parsed("<a x=\"1\" y=\"2\"><b>t </b><c/></a>");
    EXPECT_TRUE(TiXmlTools::equivalent(&compact, &indented));
    EXPECT_TRUE(TiXmlTools::equivalent(compact.RootElement(), indented.RootElement()));
    EXPECT_FALSE(TiXmlTools::equivalent(&compact, &reordered));
    EXPECT_FALSE(TiXmlTools::equivalent(&compact, &otherText));
    // Here parse goes from tree to text, indented by four spaces per level and with a line break
    // at the end.
    EXPECT_EQ(TiXmlTools::parse(&compact), "<a x=\"1\" y=\"2\">\n    <b>t</b>\n    <c />\n</a>\n");
}

// Two profiles with the options element after a branch nested two levels
// deep: the element is still found.
const char kProfile[] = "<profile version=\"2\">"
                        "<profileinfo><info><name>n</name></info></profileinfo>"
                        "<options live=\"false\"><rule/></options>"
                        "</profile>";

// The wanted element is found by name at any depth and goes with its whole subtree, so the rule
// inside options disappears too. The result is a separate document. The new element keeps its own
// name: replacing name puts an options element three levels below the root.
TEST(TiXmlToolsDocuments, ReplaceXmlElement)
{
    const TiXmlDocument doc = parsed(kProfile);
    TiXmlElement replacement("options");
    replacement.SetAttribute("live", "true");

    struct Case {
        std::wstring name;
        const TiXmlElement* element;
        // For a name that isn't found this is the print of the source itself, as the call must
        // then return an unchanged copy.
        std::string expected;
    } cases[] = {
        {L"options", &replacement,
         "<profile version=\"2\"><profileinfo><info><name>n</name></info></profileinfo>"
         "<options live=\"true\" /></profile>"},
        {L"name", &replacement,
         "<profile version=\"2\"><profileinfo><info><options live=\"true\" /></info></profileinfo>"
         "<options live=\"false\"><rule /></options></profile>"},
        {L"nothing", &replacement, print(doc)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(print(TiXmlTools::replaceXmlElement(doc, c.name, *c.element)), c.expected)
            << testing::PrintToString(c.name);

    // An element with an empty name removes the first of the wanted name.
    TiXmlDocument twoRules = parsed("<r><rule n=\"1\"/><rule n=\"2\"/></r>");
    // Only the rule with n="1" goes; removing every rule would take one call for each.
    EXPECT_EQ(print(TiXmlTools::replaceXmlElement(twoRules, L"rule", TiXmlElement(""))),
              "<r><rule n=\"2\" /></r>");
    EXPECT_EQ(print(doc), print(parsed(kProfile))); // the source document is untouched
}

TEST(TiXmlToolsDocuments, ReplaceXmlElementFromTexts)
{
    const std::wstring xml = L"<r><a>1</a><b>\u00e9</b></r>";
    TiXmlElement c("c");
    EXPECT_EQ(print(TiXmlTools::replaceXmlElement(xml, L"a", c)), "<r><c /><b>\xC3\xA9</b></r>");
    // Only the first element of the replacement text is used, so d goes in and e is dropped.
    EXPECT_EQ(print(TiXmlTools::replaceXmlElement(xml, L"a", std::wstring(L"<d k=\"v\"/><e/>"))),
              "<r><d k=\"v\" /><b>\xC3\xA9</b></r>");
    // An empty replacement text means removal, just like an element with an empty name. That
    // differs from the next case, where there is text but no element in it.
    EXPECT_EQ(print(TiXmlTools::replaceXmlElement(xml, L"b", std::wstring())), "<r><a>1</a></r>");
    // A replacement text without an element keeps the document whole.
    EXPECT_EQ(print(TiXmlTools::replaceXmlElement(xml, L"b", std::wstring(L"just text"))),
              "<r><a>1</a><b>\xC3\xA9</b></r>");
}

// Unlike replaceXmlElement this keeps the found element and its children: live changes from false
// to true and the rule stays.
TEST(TiXmlToolsDocuments, ReplaceAttributeElement)
{
    const TiXmlDocument doc = parsed(kProfile);
    EXPECT_EQ(print(TiXmlTools::replaceAttributeElement(doc, L"options", L"live", L"true")),
              "<profile version=\"2\"><profileinfo><info><name>n</name></info></profileinfo>"
              "<options live=\"true\"><rule /></options></profile>");
    // An attribute the element didn't have is added.
    EXPECT_EQ(print(TiXmlTools::replaceAttributeElement(std::wstring(L"<r><a/></r>"), L"a", L"k", L"\u00e9")),
              "<r><a k=\"\xC3\xA9\" /></r>");
    EXPECT_EQ(print(TiXmlTools::replaceAttributeElement(doc, L"none", L"k", L"v")), print(doc));
}

TEST(TiXmlToolsDocuments, FindNodeRecusively)
{
    // The ids tell the search order apart: depth first meets id 1 inside b before its uncle, id 2,
    // whereas a level-by-level search would return 2.
    TiXmlDocument doc = parsed("<a><b><c id=\"1\"/></b><c id=\"2\"/><d><c id=\"3\"/></d></a>");
    TiXmlElement* root = doc.RootElement();
    EXPECT_EQ(TiXmlTools::findNodeRecusively(static_cast<TiXmlElement*>(nullptr), L"a"), nullptr);
    EXPECT_EQ(TiXmlTools::findNodeRecusively(root, L"a"), root); // the start itself
    const TiXmlElement* c = TiXmlTools::findNodeRecusively(root, L"c");
    ASSERT_NE(c, nullptr);
    EXPECT_STREQ(c->Attribute("id"), "1"); // the first in depth-first order
    EXPECT_EQ(TiXmlTools::findNodeRecusively(root, L"zzz"), nullptr);
    TiXmlElement* d = TiXmlTools::findNodeRecusively(root, L"d");
    ASSERT_NE(d, nullptr);
    // The search stays within the subtree it starts from; otherwise it would give id 2, the
    // sibling just before d.
    EXPECT_STREQ(TiXmlTools::findNodeRecusively(d, L"c")->Attribute("id"), "3");
}

// Small stand-ins for the option objects written in lists.
struct Target {
    std::wstring address;
    bool include;
    void save(TiXmlElement* element) const
    {
        // Written only when it is false, so an element without the attribute stands for an
        // included target.
        if (!include)
            TiXmlTools::SetElementAttribute(element, "include", false);
        TiXmlTools::SetElementSimpleValue(element, address);
    }
};

// Saves through a reference, as the option classes do.
struct Filter {
    std::string type, value;
    void save(TiXmlElement& element) const
    {
        TiXmlTools::SetElementAttribute(&element, "type", type);
        TiXmlTools::SetElementSimpleValue(&element, value);
    }
};

struct Rule {
    std::string type;
    std::wstring location;
    // The two members differ in container and in smart pointer type on purpose: the serializer
    // must work with boost and std pointers, lists and vectors, and save methods taking a pointer
    // or a reference.
    std::list<boost::shared_ptr<Target>> targets;
    std::vector<std::shared_ptr<Filter>> filters;
    void save(TiXmlElement* element) const
    {
        TiXmlTools::SetElementAttribute(element, "type", type);
        TiXmlTools::SetElementAttribute(element, "location", location);
        // InsertEndChild returns the copy that now sits in the tree. The children must be written
        // to that one, since anything added to the temporary would be lost.
        qx::tools::serialize_shared_ptr_list(targets, "target",
                                             element->InsertEndChild(TiXmlElement("targets"))->ToElement());
        qx::tools::serialize_shared_ptr_list(filters, "filter",
                                             element->InsertEndChild(TiXmlElement("filters"))->ToElement());
    }
};

TEST(SerializeSharedPtrList, AppendsOneElementPerObjectInOrder)
{
    auto rule = boost::make_shared<Rule>();
    rule->type = "MIRROR";
    rule->location = L"/home/\u00e9";
    rule->targets.push_back(boost::make_shared<Target>(Target{L"/home/\u00e9/docs", true}));
    rule->targets.push_back(boost::make_shared<Target>(Target{L"/home/\u00e9/tmp", false}));
    rule->filters.push_back(std::make_shared<Filter>(Filter{"EXT", "doc"}));
    // The null entry must be skipped without leaving an empty element behind; just one syncRule is
    // expected.
    std::list<boost::shared_ptr<Rule>> rules{rule, boost::shared_ptr<Rule>()};

    TiXmlElement options("options");
    // An existing child shows that serializing appends and doesn't clear its parent.
    options.InsertEndChild(TiXmlElement("before"));
    TiXmlElement* syncRules = options.InsertEndChild(TiXmlElement("syncRules"))->ToElement();
    qx::tools::serialize_shared_ptr_list(rules, "syncRule", syncRules);
    // An empty list adds nothing, so no syncRule appears directly under options.
    qx::tools::serialize_shared_ptr_list(std::list<boost::shared_ptr<Rule>>(), "syncRule", &options);

    EXPECT_EQ(print(options), "<options><before /><syncRules>"
                              "<syncRule type=\"MIRROR\" location=\"/home/\xC3\xA9\"><targets>"
                              "<target>/home/\xC3\xA9/docs</target>"
                              "<target include=\"false\">/home/\xC3\xA9/tmp</target>"
                              "</targets><filters><filter type=\"EXT\">doc</filter></filters></syncRule>"
                              "</syncRules></options>");
}

} // namespace
