// ctest-label: integration
// Whole XML documents written to and read from real files; the failed save
// runs on a full tmpfs in a private mount namespace.
#include "filesystem/Sandbox.h"

#include "tools/FileException.h"
#include "tools/TiXmlTools.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <random>
#include <string>
#include <vector>

using qx::tools::TiXmlTools;
using namespace qxtest;

namespace {

// Builds a small document with the cases that are easy to lose: a declaration, an attribute, an
// element without content, and a text with outer spaces, an ampersand and characters beyond ASCII.
TiXmlDocument sample()
{
    TiXmlDocument document;
    document.LinkEndChild(new TiXmlDeclaration("1.0", "UTF-8", ""));
    // InsertEndChild stores a copy and returns a pointer to that copy, so the children must be
    // added through the returned element. LinkEndChild above takes over the pointer itself.
    TiXmlElement* root =
        TiXmlTools::AddChildElement(document.InsertEndChild(TiXmlElement("options"))->ToElement(), "engine");
    TiXmlTools::SetElementAttribute(root, "doLiveSync", true);
    TiXmlTools::AddElementSimpleElementValue(root, "uuid", std::wstring(L"  \u00e9t\u00e9 & \u20ac  "));
    TiXmlTools::AddChildElement(root, "fileverification");
    return document;
}

} // namespace

TEST(TiXmlFile, SavedDocumentIsPrintedWithIndentationAndReadsBackEqual)
{
    TempDir t;
    const std::wstring path = W(t / "qxOptions.xml");
    const TiXmlDocument saved = sample();
    TiXmlTools::saveFile(saved, path);
    // Pins the layout byte by byte: four spaces for each level, a text on the line of its element,
    // the ampersand escaped and the other characters as plain UTF-8. Any change to the printing
    // shows up here.
    EXPECT_EQ(readFile(t / "qxOptions.xml"), "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
                                             "<options>\n"
                                             "    <engine doLiveSync=\"true\">\n"
                                             "        <uuid>  \xC3\xA9t\xC3\xA9 &amp; \xE2\x82\xAC  </uuid>\n"
                                             "        <fileverification />\n"
                                             "    </engine>\n"
                                             "</options>\n");

    // Loading replaces whatever the document held before.
    TiXmlDocument loaded;
    loaded.InsertEndChild(TiXmlElement("stale"));
    TiXmlTools::loadFile(path, loaded);
    ASSERT_FALSE(loaded.Error()) << loaded.ErrorDesc();
    EXPECT_TRUE(TiXmlTools::equivalent(&saved, &loaded));
    EXPECT_EQ(loaded.FirstChildElement("stale"), nullptr);
    // Spaces inside a text survive the trip.
    EXPECT_EQ(TiXmlTools::GetElementSimpleElementValue(loaded.RootElement()->FirstChildElement("engine"),
                                                       "uuid", std::wstring()),
              L"  \u00e9t\u00e9 & \u20ac  ");

    // Saving again replaces the file as a whole.
    TiXmlDocument smaller;
    // Much shorter than the first document, so leftovers of the old file would show behind it.
    smaller.InsertEndChild(TiXmlElement("x"));
    TiXmlTools::saveFile(smaller, path);
    EXPECT_EQ(readFile(t / "qxOptions.xml"), "<x />\n");
    EXPECT_EQ(listing(t.path()), "qxOptions.xml");
}

TEST(TiXmlFile, LoadReportsUnreadableFilesAndLeavesParseErrorsInTheDocument)
{
    TempDir t;
    TiXmlDocument document;
    document.InsertEndChild(TiXmlElement("kept"));
    EXPECT_THROW(TiXmlTools::loadFile(W(t / "missing.xml"), document), qx::tools::FileException);
    // The file is read before the document is cleared, so a failed load leaves the caller's
    // content in place.
    EXPECT_NE(document.FirstChildElement("kept"), nullptr);
    EXPECT_THROW(TiXmlTools::saveFile(document, W(t / "no/such/folder.xml")), qx::tools::FileException);

    // The engine element is never closed. This kind of failure does not throw: the caller has to
    // ask Error() after each load, besides catching FileException for files that cannot be read.
    writeFile(t / "broken.xml", "<options><engine></options>");
    TiXmlTools::loadFile(W(t / "broken.xml"), document);
    EXPECT_TRUE(document.Error());

    writeFile(t / "empty.xml", "");
    TiXmlTools::loadFile(W(t / "empty.xml"), document);
    EXPECT_TRUE(document.Error());
    // An empty file counts as a parse error and leaves no root, so code that uses the root needs
    // the check as well.
    EXPECT_EQ(document.RootElement(), nullptr);
}

TEST(TiXmlFile, FailedSaveLeavesTheOldFileIntact)
{
    TempDir t;
    ::mkdir((t / "vol").c_str(), 0755);
    // The mount is made in a child process with its own mount namespace, so the rest of the
    // machine does not see it. The lambda's string comes back as r.text.
    QX_RUN_IN_CHILD(r, kPrivateMounts, [&] {
        mountTmpfs(t / "vol", "size=64k");
        TiXmlDocument old;
        old.InsertEndChild(TiXmlElement("old"));
        // This first save has to fit, because it provides the old file that the failed one must
        // not damage.
        TiXmlTools::saveFile(old, W(t / "vol/qxOptions.xml"));

        // Larger than the whole volume.
        TiXmlDocument big;
        // 256 * 1024 is 262144 bytes of text, four times the 64k of the volume, so the write must
        // run out of space.
        TiXmlTools::AddElementSimpleElementValue(big.InsertEndChild(TiXmlElement("big"))->ToElement(), "text",
                                                 std::string(256 * 1024, 'x'));
        std::string out = outcome([&] { TiXmlTools::saveFile(big, W(t / "vol/qxOptions.xml")); }) + ";";
        TiXmlDocument loaded;
        TiXmlTools::loadFile(W(t / "vol/qxOptions.xml"), loaded);
        out += TiXmlTools::parse(&loaded) + ";" + listing(t / "vol");
        return out;
    });
    // Three parts joined by semicolons: the error of the failed save, the old document as loaded
    // again, and the listing, which shows that no half-written file stayed behind.
    EXPECT_EQ(r.text, "28|Failed to write file;<old />\n;qxOptions.xml");
}

// saveFile prints piece by piece; the file must still hold exactly what
// TinyXML's own printer makes of the document, for every kind of node and
// across the pieces (the documents reach several hundred kilobytes).
TEST(TiXmlFile, SavedTextIsTinyXmlsPrintOfAnyDocument)
{
    TempDir t;
    const std::wstring path = W(t / "random.xml");
    // A fixed seed gives the same documents in every run. The values are cut with % and not with a
    // standard distribution, whose results may differ between libraries.
    std::mt19937 random(99);
    // Covers an empty text, every character that needs escaping, white space, UTF-8 and one long
    // run of 3000 characters.
    const std::vector<std::string> texts = {"", "plain", "a & b < c > d \" e ' f", "  spaced\n\tlines  ",
                                            "\xc3\xa9t\xc3\xa9", std::string(3000, 'z')};
    for (int round = 0; round < 60; ++round) {
        TiXmlDocument document;
        if (random() % 2)
            document.LinkEndChild(new TiXmlDeclaration("1.0", "UTF-8", random() % 2 ? "yes" : ""));
        if (random() % 3 == 0)
            document.LinkEndChild(new TiXmlComment(" head "));
        TiXmlElement* root = document.LinkEndChild(new TiXmlElement("root"))->ToElement();
        // The elements that can take children. None is ever taken out, so a node may land at any
        // depth, also in an element that was filled long before.
        std::vector<TiXmlElement*> open{root};
        // Rounds 0 to 4 may have up to 50 + 19999 = 20049 nodes, to cross many pieces. The others
        // stay below 450 to keep the test quick.
        const int nodes = 50 + static_cast<int>(random() % (round < 5 ? 20000 : 400));
        for (int i = 0; i < nodes; ++i) {
            TiXmlElement* parent = open[random() % open.size()];
            switch (random() % 7) {
            case 0:
            case 1: {
                TiXmlElement* child = parent->LinkEndChild(new TiXmlElement("e" + std::to_string(i % 5)))->ToElement();
                // Gives zero to two attributes. Counting down from 2 names them k2 and k1, so one
                // never overwrites the other.
                for (unsigned a = random() % 3; a > 0; --a)
                    child->SetAttribute("k" + std::to_string(a), texts[random() % texts.size()]);
                open.push_back(child);
                break;
            }
            case 2:
            case 3:
                parent->LinkEndChild(new TiXmlText(texts[random() % texts.size()]));
                break;
            case 4: {
                auto* cdata = new TiXmlText("raw <stuff> & " + std::to_string(i));
                cdata->SetCDATA(true);
                parent->LinkEndChild(cdata);
                break;
            }
            case 5:
                parent->LinkEndChild(new TiXmlComment(" note "));
                break;
            default:
                parent->LinkEndChild(new TiXmlUnknown())->SetValue("!DOCTYPE x");
                break;
            }
        }
        TiXmlPrinter printer;
        document.Accept(&printer);
        TiXmlTools::saveFile(document, path);
        // Stops at the first round that differs. With the fixed seed, the round number is enough
        // to find the same document again.
        ASSERT_EQ(readFile(t / "random.xml"), printer.Str()) << "round " << round;
    }
}
