// Documents that come from outside (a device, a profile file, the proxy
// file, a text handed over by the program) through every way the engine
// reads XML: a clear error or a load, never a crash. Run under the address
// sanitizer too (scripts/test --sanitize=address -R tools.HostileXml).

#include "support/ScratchFolder.h"
#include "tools/InitCurl.h"
#include "tools/SerializableException.h"
#include "tools/Strings.h"
#include "tools/TiXmlTools.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

using qx::tools::InitCurl;
using qx::tools::TiXmlTools;

namespace {

std::string repeat(const std::string& piece, std::size_t times)
{
    std::string out;
    out.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i)
        out += piece;
    return out;
}

std::string nested(std::size_t levels)
{
    return repeat("<a>", levels) + repeat("</a>", levels);
}

// Deepest element nesting of a document, without recursion.
int depthOf(const TiXmlNode* root)
{
    int deepest = 0;
    std::vector<std::pair<const TiXmlNode*, int>> stack{{root, 0}};
    while (!stack.empty()) {
        const auto top = stack.back();
        stack.pop_back();
        for (const TiXmlNode* child = top.first->FirstChild(); child; child = child->NextSibling()) {
            const int depth = top.second + (child->ToElement() ? 1 : 0);
            deepest = std::max(deepest, depth);
            stack.emplace_back(child, depth);
        }
    }
    return deepest;
}

const char* const kRefused = "refused";

// The document as a wide text, as the program would hand it over; plain
// ASCII is widened directly, which keeps the 100 MB case quick in
// sanitizer builds.
std::wstring wideOf(const std::string& xml)
{
    for (unsigned char c : xml) {
        if (c >= 0x80)
            return qx::tools::widen(xml);
    }
    return std::wstring(xml.begin(), xml.end());
}

// What one entry point made of a document: "refused" for the nesting
// error, "error" for a syntax error TinyXML reported, "loaded <depth>".
struct EntryPoint {
    const char* name;
    std::function<std::string(const std::string&)> read;
};

std::string describe(const TiXmlDocument& document)
{
    return document.Error() ? std::string("error") : "loaded " + std::to_string(depthOf(&document));
}

template <typename F> std::string guarded(F read)
{
    try {
        return read();
    } catch (const qx::tools::SerializableException& e) {
        EXPECT_EQ(e.getErrorCode(), 5);
        EXPECT_NE(std::string(e.what()).find("deeper than 256 levels"), std::string::npos) << e.what();
        return kRefused;
    }
}

std::vector<EntryPoint> entryPoints(const qx::test::ScratchFolder& scratch)
{
    const std::string file = (scratch / "document.xml").string();
    const std::string proxyFile = (scratch / InitCurl::kProxyFileName).string();
    return {
        {"parseText",
         [](const std::string& xml) {
             return guarded([&] {
                 TiXmlDocument document;
                 TiXmlTools::parseText(document, xml);
                 return describe(document);
             });
         }},
        {"loadFile",
         [file](const std::string& xml) {
             qx::test::writeFile(file, xml);
             return guarded([&] {
                 TiXmlDocument document;
                 TiXmlTools::loadFile(qx::tools::widen(file), document);
                 return describe(document);
             });
         }},
        {"replaceXmlElement with an element",
         [](const std::string& xml) {
             return guarded([&] {
                 return describe(TiXmlTools::replaceXmlElement(wideOf(xml), L"none", TiXmlElement("x")));
             });
         }},
        {"replaceXmlElement with a text",
         [](const std::string& xml) {
             // The hostile text as the replacement, in a small document.
             return guarded(
                 [&] { return describe(TiXmlTools::replaceXmlElement(L"<r><a/></r>", L"a", wideOf(xml))); });
         }},
        {"replaceAttributeElement",
         [](const std::string& xml) {
             return guarded([&] {
                 return describe(TiXmlTools::replaceAttributeElement(wideOf(xml), L"a", L"k", L"v"));
             });
         }},
        {"proxy file",
         [proxyFile](const std::string& xml) {
             qx::test::writeFile(proxyFile, xml);
             InitCurl::Settings settings;
             InitCurl::readProxyFile(proxyFile, settings);
             // The file cannot report anything: it sets the proxy or not.
             return std::string(settings.proxyOn ? "proxy " + settings.proxyHost : "no proxy");
         }},
    };
}

struct Case {
    const char* label;
    std::string xml;
    const char* expected; // for the entry points that report; the proxy file gives none
    const char* proxy;
    // Text that is not UTF-8 becomes "???" as a wide text.
    const char* wide = nullptr;
};

const std::size_t kEntryPoints = 6;

void throughEntryPoints(const std::vector<Case>& cases, std::size_t only = kEntryPoints)
{
    qx::test::ScratchFolder scratch;
    const std::vector<EntryPoint> all = entryPoints(scratch);
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (only != kEntryPoints && i != only)
            continue;
        const EntryPoint& entry = all[i];
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(entry.name) + ": " + c.label);
            const std::string outcome = entry.read(c.xml);
            if (std::string(entry.name) == "proxy file") {
                EXPECT_EQ(outcome, c.proxy);
            } else if (std::string(entry.name) == "replaceXmlElement with a text" &&
                       std::string(c.expected) != kRefused) {
                // Only the replacement's first element is used.
                EXPECT_NE(outcome, kRefused);
            } else if (c.wide && std::string(entry.name) != "parseText" &&
                       std::string(entry.name) != "loadFile") {
                EXPECT_EQ(outcome, c.wide);
            } else {
                EXPECT_EQ(outcome, c.expected);
            }
        }
    }
}

TEST(HostileXml, EveryEntryPointRefusesDeepNestingAndReadsBrokenText)
{
    throughEntryPoints({
        {"nested 256 levels", nested(256), "loaded 256", "no proxy"},
        {"nested 300 levels", nested(300), kRefused, "no proxy"},
        {"nested 50,000 levels", nested(50000), kRefused, "no proxy"},
        {"unclosed 50,000 levels", repeat("<curlconfig>", 50000), kRefused, "no proxy"},
        {"an empty element below the deepest", repeat("<a>", 256) + "<a/>" + repeat("</a>", 256), kRefused,
         "no proxy"},
        {"invalid UTF-8 text", "<a>\xff\xfe\xc3(\xe2\x82</a>", "loaded 1", "no proxy", "error"},
        {"lead byte at the very end", "<a>x\xf0", "error", "no proxy", "error"},
        // A lead byte that would swallow the quote after it: read byte by
        // byte, the deep part is inside the quoted value and nests nothing.
        {"lead byte before a quote", "<a t=\"\xe0\" x=\">" + nested(300) + "\"/>", "loaded 1", "no proxy",
         "error"},
        // The same trick hiding a comment start: read byte by byte the
        // comment swallows the deep part.
        {"lead byte before a comment", "<r>\xe0<!--" + nested(300) + "--></r>", "loaded 1", "no proxy",
         "error"},
        // Quotes count in the declaration's own attributes only.
        {"comment start quoted in the declaration", "<?xml version=\"><!--\"?>" + nested(300) + "-->",
         kRefused, "no proxy"},
        {"quote elsewhere in the declaration", "<?xml foo=\"?>" + nested(300) + "\"?>", kRefused, "no proxy"},
        {"end tags inside a comment", "<a>" + repeat("<!--</a>-->", 300) + nested(300) + "</a>", kRefused,
         "no proxy"},
        {"slash-greater inside quotes", repeat("<a t=\"/>\">", 300) + repeat("</a>", 300), kRefused,
         "no proxy"},
        {"a proxy file that is fine", "<curlconfig><proxy><ip>p.test</ip></proxy></curlconfig>", "loaded 3",
         "proxy p.test"},
    });
}

// One case per entry point: each reads 100 MB, and more than once.
class HundredMegabytes : public ::testing::TestWithParam<std::size_t> {};

TEST_P(HundredMegabytes, OfTextLoad)
{
    // The proxy file is refused for its size before it is parsed.
    throughEntryPoints(
        {{"100 MB of text", "<a>" + std::string(100u << 20, 'x') + "</a>", "loaded 1", "no proxy"}},
        GetParam());
}

INSTANTIATE_TEST_SUITE_P(HostileXml, HundredMegabytes, ::testing::Range<std::size_t>(0, kEntryPoints));

// The scan never counts fewer levels than TinyXML builds, whatever mix of
// markup, quotes, comments, declarations and broken UTF-8 it is given.
TEST(HostileXml, NestingScanNeverUnderestimatesTinyXml)
{
    const std::vector<std::string> pieces = {"<a>",
                                             "<a>",
                                             "<a>",
                                             "</a>",
                                             "</a>",
                                             "<b/>",
                                             "<a t=\"",
                                             "<a t='",
                                             "\"",
                                             "'",
                                             ">",
                                             "/>",
                                             "/",
                                             "=",
                                             " ",
                                             "<!--",
                                             "-->",
                                             "<![CDATA[",
                                             "]]>",
                                             "<?xml version=\"",
                                             "<?xml encoding='latin1' ?>",
                                             "<?XML standalone=",
                                             "?>",
                                             "<!DOCTYPE d [",
                                             "<?pi ",
                                             "\xe0",
                                             "\xc3",
                                             "\xf0\x9f",
                                             "\xef\xbb\xbf",
                                             "<b x=y>",
                                             "</b>",
                                             "&#x41;",
                                             "&quot;",
                                             "x",
                                             "\n",
                                             "<",
                                             "< a>",
                                             "<_u>",
                                             "<\xc3\xa9>"};
    std::mt19937 random(12345);
    for (int round = 0; round < 20000; ++round) {
        std::string xml;
        const int count = 5 + static_cast<int>(random() % 60);
        for (int i = 0; i < count; ++i)
            xml += pieces[random() % pieces.size()];
        for (TiXmlEncoding encoding : {TIXML_ENCODING_UTF8, TIXML_ENCODING_UNKNOWN}) {
            TiXmlDocument document;
            try {
                TiXmlTools::parseText(document, xml, encoding);
            } catch (const std::exception&) {
                continue; // refused before TinyXML saw it
            }
            const int scanned = TiXmlTools::nestingDepth(xml, encoding, 1 << 20);
            ASSERT_LE(depthOf(&document), scanned) << "encoding " << encoding << ": " << xml;
        }
    }
}

} // namespace
