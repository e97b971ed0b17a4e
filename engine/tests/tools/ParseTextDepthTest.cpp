// Parsing XML text from outside: the depth limit, and markup that must not
// fool the depth scan into seeing fewer levels than TinyXML recurses into.

#include "tools/TiXmlTools.h"
#include "tools/SerializableException.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

using qx::tools::TiXmlTools;

namespace {

std::string nested(int depth, const std::string& inside = "")
{
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += "<a>";
    text += inside;
    for (int i = 0; i < depth; ++i)
        text += "</a>";
    return text;
}

// TinyXML's own depth of the document it made.
int treeDepth(const TiXmlNode* node)
{
    int deepest = 0;
    for (const TiXmlNode* child = node->FirstChild(); child; child = child->NextSibling())
        if (child->ToElement())
            deepest = std::max(deepest, 1 + treeDepth(child));
    return deepest;
}

std::string outcome(const std::string& text)
{
    TiXmlDocument document;
    try {
        TiXmlTools::parseText(document, text);
    } catch (const qx::tools::SerializableException& e) {
        return "refused " + std::to_string(e.getErrorCode());
    }
    return document.Error() ? "syntax error" : "depth " + std::to_string(treeDepth(&document));
}

} // namespace

TEST(ParseTextDepth, DocumentsUpToTheLimitParseDeeperOnesAreRefused)
{
    EXPECT_EQ(outcome(nested(256)), "depth 256");
    EXPECT_EQ(outcome(nested(257)), "refused 5");
    EXPECT_EQ(outcome(nested(100000)), "refused 5");
    EXPECT_EQ(outcome("<?xml version=\"1.0\"?><r a=\"1\"><b/><b></b></r>"), "depth 2");
    EXPECT_EQ(outcome("not xml"), "syntax error");
    EXPECT_EQ(outcome(""), "syntax error");
    // A document read again replaces what the document held.
    TiXmlDocument document;
    TiXmlTools::parseText(document, "<x><y/></x>");
    TiXmlTools::parseText(document, "<z/>");
    EXPECT_EQ(document.RootElement()->ValueStr(), "z");
    EXPECT_EQ(document.RootElement()->NextSiblingElement(), nullptr);
}

// Closing tags hidden where TinyXML does not read them as markup must not
// lower the count.
TEST(ParseTextDepth, HiddenEndTagsDoNotLowerTheCount)
{
    std::string fake;
    for (int i = 0; i < 200; ++i)
        fake += "</a>";
    const char* hiding[] = {
        "<!--%-->",               // a comment
        "<![CDATA[%]]>",          // a CDATA section
        "<b c=\"%\"/>",           // an attribute value
        "<b c='%'/>",             //
        "<?xml version=\"%\" ?>", // a declaration's value
    };
    for (const char* pattern : hiding) {
        std::string inside = pattern;
        inside.replace(inside.find('%'), 1, fake);
        std::string text = nested(150, inside + nested(150));
        const int depth = TiXmlTools::nestingDepth(text, TIXML_ENCODING_UTF8, 1000);
        EXPECT_GE(depth, 300) << pattern;
        EXPECT_EQ(outcome(text), "refused 5") << pattern;
    }
    // Broken UTF-8 before markup: TinyXML would step over it in UTF-8, so the
    // text is read byte by byte, as the scan reads it.
    const std::string broken = nested(200, "\xe2<!-- --></a></a></a>" + nested(100));
    EXPECT_EQ(outcome(broken), "refused 5");
    const std::string brokenButShallow = "<r>\xc3</r>";
    EXPECT_EQ(outcome(brokenButShallow), "depth 1");
}

// Random texts of markup pieces (a fixed seed, so every run is the same):
// whatever TinyXML builds is never deeper than the scan said.
TEST(ParseTextDepth, TheScanNeverSeesLessThanTinyXmlBuilds)
{
    const char* pieces[] = {"<a>",         "</a>", "<b/>", "<c d=\"", "<c d='",    "\"",  "'",
                            ">",           "/>",   "<!--", "-->",     "<![CDATA[", "]]>", "<?xml version=\"",
                            "?>",          "<!D",  "x",    "\xe2",    "\xc3\xa9",  " ",   "&lt;",
                            "<e f=\"1\">", "</e>", "</"};
    unsigned long state = 12345;
    const auto next = [&state] {
        state = state * 6364136223846793005UL + 1442695040888963407UL;
        return static_cast<unsigned>(state >> 33);
    };
    int parsed = 0;
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        const unsigned count = 1 + next() % 40;
        for (unsigned i = 0; i < count; ++i)
            text += pieces[next() % (sizeof pieces / sizeof *pieces)];
        const int scanned = TiXmlTools::nestingDepth(text, TIXML_ENCODING_UTF8, 1000);
        TiXmlDocument document;
        TiXmlTools::parseText(document, text);
        if (document.Error())
            continue;
        ++parsed;
        EXPECT_LE(treeDepth(&document), scanned) << text;
    }
    EXPECT_GT(parsed, 100);
}
