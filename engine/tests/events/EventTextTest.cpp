// The events' text written directly (EventWriter, eventsText, eventText)
// against the same events saved into TinyXML documents and printed by
// TinyXML's printer, the way the host's texts were made before: every byte
// must be the same, for every kind of event and every odd content.
#include "events/EventWriter.h"
#include "events/EventsText.h"

#include "dbg/Log.h"
#include "engine/PreSyncInfoEvent.h"
#include "engine/SizeInfoEvent.h"
#include "engine/SyncEndEvent.h"
#include "engine/SyncItemEvent.h"
#include "events/BasicEvent.h"
#include "events/ExceptionEvent.h"
#include "events/basicfs/CopyEndEvent.h"
#include "events/basicfs/FsEvent.h"
#include "app/LogicalVolumeEvent.h"
#include "app/ReadItemsInfoEvent.h"
#include "app/UpdateProfileBackupDateEvent.h"
#include "online/OnlineDropItemEvent.h"
#include "online/OnlineErrorEvent.h"
#include "system/SystemEvent.h"
#include "tools/SerializableException.h"
#include "tools/Strings.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <functional>
#include <list>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace qx;
using events::IEvent;
using EventList = std::list<std::shared_ptr<IEvent>>;

namespace {

// --- The texts as TinyXML printed them -------------------------------------

std::string printed(const TiXmlNode& node)
{
    TiXmlPrinter printer;
    node.Accept(&printer);
    return printer.Str();
}

// The poll's answer: a document of the saved events, an event whose save
// throws or whose text is not UTF-8 left out, printed and widened.
std::wstring printedAnswer(const EventList& list)
{
    // InsertEndChild adds a copy and returns it, so root has to be taken from the return value;
    // the temporary passed in is gone after the line.
    TiXmlDocument document;
    document.InsertEndChild(TiXmlDeclaration("1.0", "UTF-8", ""));
    TiXmlElement* root = document.InsertEndChild(TiXmlElement("events"))->ToElement();
    for (const std::shared_ptr<IEvent>& event : list) {
        // Owned here until it is linked, so an event that is left out is freed whole, along with
        // children its save had already added.
        std::unique_ptr<TiXmlElement> element(new TiXmlElement("event"));
        try {
            event->save(*element);
        } catch (...) {
            continue;
        }
        const std::string text = printed(*element);
        if (tools::widen(text) == L"???" && text != "???")
            continue;
        root->LinkEndChild(element.release());
    }
    return tools::widen(printed(document));
}

// The callback's text: a document with the declaration and a root "event".
std::wstring printedCallback(const IEvent& event)
{
    TiXmlDocument document;
    // Unlike InsertEndChild, LinkEndChild takes over the node itself, so root can still be filled
    // after it has been linked.
    document.LinkEndChild(new TiXmlDeclaration("1.0", "UTF-8", ""));
    TiXmlElement* root = new TiXmlElement("event");
    document.LinkEndChild(root);
    // Nothing is caught here: a save that throws ends the call, whereas the poll's answer skips
    // such an event.
    event.save(*root);
    return tools::widen(printed(document));
}

std::wstring answer(const EventList& list)
{
    dbg::Log log("EventTextTest");
    return events::eventsText(list, log);
}

// --- Events ----------------------------------------------------------------

// An event whose save builds whatever tree the case gives (the path every
// event takes that does not write itself).
class ShapedEvent : public events::BasicEvent {
  public:
    using Shape = std::function<void(TiXmlElement&)>;
    ShapedEvent(const std::string& type, Shape shape) : BasicEvent(type), m_shape(std::move(shape)) {}
    void save(TiXmlElement& element) const override
    {
        // Runs first so that type is the first attribute; whatever the shape adds follows it.
        BasicEvent::save(element);
        m_shape(element);
    }

  private:
    Shape m_shape;
};

std::shared_ptr<IEvent> shaped(ShapedEvent::Shape shape)
{
    return std::make_shared<ShapedEvent>("shaped", std::move(shape));
}

TiXmlElement* child(TiXmlNode& parent, const std::string& name)
{
    // The parent owns the new element, so the returned pointer may be used as long as the parent
    // lives, and calls can be nested to go deeper.
    return parent.LinkEndChild(new TiXmlElement(name))->ToElement();
}

// Adds a separate node on each call: two calls on one parent give two neighbouring text nodes,
// which are not merged.
void text(TiXmlNode& parent, const std::string& value, bool cdata = false)
{
    TiXmlText* node = new TiXmlText(value);
    node->SetCDATA(cdata);
    parent.LinkEndChild(node);
}

// Texts that the escaping treats apart.
const std::vector<std::string> kOdd = {
    "",
    "plain",
    "a & b",
    "<tag attr=\"v\">'q'</tag>",
    "tab\tline\nfeed\rreturn\x01\x1f\x7f",
    std::string("zero\0byte", 9),
    "&amp; already &lt;escaped&gt;",
    "&#x41; and &#xe9; references",
    "&#x<&>;",
    "&#x",
    "&#",
    "&#xAB",
    "trailing &#x12",
    "&#x;&&#x&",
    "\xc3\xa9t\xc3\xa9 \xe6\xbc\xa2\xe5\xad\x97 \xf0\x9f\x98\x80",
    "HPFS:/HOME/USER/DOCUMENTS/FILE.TXT/",
    "/home/user/Documents/\"quoted\" and 'single'",
    std::string(300, 'x') + "&" + std::string(300, '<'),
};

EventList everyKind()
{
    using engine::AbstractSyncItemEvent;
    // The first loop passes each status number from -1 to 16, with a known size for the even ones.
    // Status 2 has the known size 2 << 40 = 2199023255552, which does not fit in 32 bits; status 3
    // has an unknown one.
    EventList list;
    // Events that write themselves, over every status and odd content.
    for (int status = -1; status <= 16; ++status)
        list.push_back(std::make_shared<engine::SyncItemEvent>(
            "HPFS:/A/B.TXT/", static_cast<AbstractSyncItemEvent::Status>(status), "/a/b.txt",
            AbstractSyncItemEvent::KnownSize{status % 2 == 0, static_cast<std::uint64_t>(status) << 40}));
    for (const std::string& odd : kOdd) {
        list.push_back(std::make_shared<engine::SyncItemEvent>(odd, AbstractSyncItemEvent::NOP, odd,
                                                               AbstractSyncItemEvent::KnownSize{false, 0}));
        // Uses the constructor that takes a string as its last argument in place of a KnownSize,
        // so the odd text also lands there.
        list.push_back(std::make_shared<engine::SyncItemEvent>("NOSUCHDAO:/X/", AbstractSyncItemEvent::UPDATED,
                                                               odd, odd));
        list.push_back(std::make_shared<online::OnlineDropItemEvent>(odd, AbstractSyncItemEvent::DELETED));
    }
    // Zero, one and the largest 32-bit value, which would come out as -1 if it were written as a
    // signed number.
    for (std::uint32_t count : {0u, 1u, 4294967295u})
        list.push_back(std::make_shared<engine::PreSyncInfoEvent>(count));

    // Events saved into TinyXML nodes.
    list.push_back(std::make_shared<events::BasicEvent>("presync_begin"));
    // The largest 64-bit value, for the same reason, next to a zero.
    list.push_back(std::make_shared<engine::SizeInfoEvent>(18446744073709551615ull, 0));
    list.push_back(std::make_shared<engine::SyncEndEvent>(engine::SyncEndEvent::COMPLETE));
    list.push_back(std::make_shared<engine::SyncEndEvent>(engine::SyncEndEvent::INTERRUPTED));
    list.push_back(std::make_shared<events::ExceptionEvent>(std::runtime_error("it <failed> & \"stopped\"")));
    // A two-byte UTF-8 character directly followed by a control character, which the escaping has
    // to treat differently.
    list.push_back(std::make_shared<events::ExceptionEvent>(tools::SerializableException("\xc3\xa9\x01", 7)));
    list.push_back(std::make_shared<events::basicfs::FsEvent>("SPFS:/A/", 1, "/a & b", 12345));
    list.push_back(std::make_shared<events::basicfs::CopyEndEvent>());
    list.push_back(std::make_shared<online::OnlineErrorEvent>("quota<>", 403));
    list.push_back(std::make_shared<qx::system::SystemEvent>(L"\u00e9t\u00e9 <\u6f22> & 'x'"));
    list.push_back(std::make_shared<app::LogicalVolumeEventAdded>(L"/media/usb \"key\""));
    list.push_back(std::make_shared<app::UpdateProfileBackupDateEvent>(L"Mine & yours", L"2026-12-19"));
    // A local tree that is gone when this function returns, while the event made from it is saved
    // later by the tests.
    TiXmlElement items("items");
    child(items, "item")->SetAttribute("id", "a\"b'c");
    text(*child(items, "name"), "x < y");
    child(items, "empty");
    list.push_back(std::make_shared<app::ReadItemsInfoEvent>(items, "SPFS:/A & B/"));

    // Trees of every shape, with odd texts in every place.
    for (const std::string& odd : kOdd) {
        // The text is captured by value, because the shape runs only when the event is saved.
        list.push_back(shaped([odd](TiXmlElement& e) {
            e.SetAttribute("value", odd);
            // Puts odd bytes into an attribute's name as well: "a & b" gives the name "na &". The
            // leading n keeps the name from being empty, and three bytes are enough to take in a
            // whole \xc3\xa9.
            e.SetAttribute(odd.empty() ? "n" : "n" + odd.substr(0, 3), "1");
            text(*child(e, "text"), odd);
            // Text directly behind a child element, a mixed content whose line breaks and
            // indentation differ from those of a lone text.
            text(e, odd);
        }));
    }
    // No content at all, so only the type attribute is left and the element closes itself.
    list.push_back(shaped([](TiXmlElement&) {}));
    list.push_back(shaped([](TiXmlElement& e) {
        e.SetAttribute("first", "1");
        e.SetAttribute("second", "2");
        // Setting a name again changes its value where it stands, so the printed order remains
        // first, second.
        e.SetAttribute("first", "replaced in place");
        child(e, "empty");
        // An element holding an empty text is written with two tags, while one holding nothing,
        // like the child before it, closes itself; a writer must keep the two apart.
        text(*child(e, "emptyText"), "");
        TiXmlElement* two = child(e, "twoTexts");
        text(*two, "one");
        text(*two, "two");
        TiXmlElement* mixed = child(e, "mixed");
        // A text that comes first and one that follows an element are laid out differently, so
        // both places are covered around "inner".
        text(*mixed, "before");
        text(*child(*mixed, "inner"), "in");
        text(*mixed, "after");
        TiXmlElement* deep = child(*child(*child(e, "a"), "b"), "c");
        deep->SetAttribute("d", "&#x41;");
        text(*deep, "deep");
        // The markup characters must come out unescaped, since they stand in a CDATA section.
        text(*child(e, "cdata"), "<raw & text>", true);
        // A CDATA and a plain text side by side, here and once more in the opposite order, as the
        // layout depends on which of them comes first.
        TiXmlElement* cdataThenText = child(e, "cdataThenText");
        text(*cdataThenText, "raw", true);
        text(*cdataThenText, "then");
        TiXmlElement* textThenCdata = child(e, "textThenCdata");
        text(*textThenCdata, "first");
        text(*textThenCdata, "raw", true);
        e.LinkEndChild(new TiXmlComment(" a comment & <more> "));
        TiXmlElement* withComment = child(e, "withComment");
        withComment->LinkEndChild(new TiXmlComment("c"));
        TiXmlUnknown* unknown = new TiXmlUnknown;
        unknown->SetValue("!DOCTYPE odd");
        e.LinkEndChild(unknown);
        // A declaration in the middle of an element is not sensible XML, but the tree allows it
        // and both ways must write the same.
        e.LinkEndChild(new TiXmlDeclaration("1.0", "UTF-8", "yes"));
        // A plain element after the odd nodes, to show that indentation and line breaks are back
        // in step.
        text(*child(e, "last"), "end");
    }));
    return list;
}

std::string narrowForMessage(const std::wstring& text)
{
    // Makes a failed comparison readable in the test's output; the wide texts themselves are
    // compared separately.
    return tools::narrow(text);
}

// --- Cases -----------------------------------------------------------------

TEST(EventText, EveryKindOfEventWrittenAsTinyXmlPrintedIt)
{
    const EventList list = everyKind();
    // Each event alone, in the poll's answer and as the callback's text.
    int index = 0;
    for (const std::shared_ptr<IEvent>& event : list) {
        SCOPED_TRACE("event " + std::to_string(index++) + " " + event->getType());
        const std::wstring expected = printedAnswer({event});
        // Compared narrowed first, for the message; the wide comparison that follows is the strict
        // one and prints only true or false.
        ASSERT_EQ(narrowForMessage(answer({event})), narrowForMessage(expected));
        ASSERT_TRUE(answer({event}) == expected); // beyond a byte 0 too
        EXPECT_TRUE(events::eventText(*event) == printedCallback(*event));
    }
    // All of them in one answer, and none; written over a longer answer and
    // over a shorter one, as the exports' buffer is reused.
    EXPECT_TRUE(answer(list) == printedAnswer(list));
    dbg::Log log("EventTextTest");
    // Twice the needed length and filled with x, so a writer that did not cut the buffer to its
    // new size would leave x behind the answer.
    std::wstring reused(answer(list).size() * 2, L'x');
    events::eventsText(list, log, reused);
    EXPECT_TRUE(reused == printedAnswer(list));
    // From the full list down to one event, and then up again: the buffer must first shrink and
    // then grow without keeping old text.
    events::eventsText({list.front()}, log, reused);
    EXPECT_TRUE(reused == printedAnswer({list.front()}));
    events::eventsText(list, log, reused);
    EXPECT_TRUE(reused == printedAnswer(list));
    EXPECT_EQ(narrowForMessage(answer({})), narrowForMessage(printedAnswer({})));
    // Written out in full, because the comparison above would also pass if both sides were wrong
    // in the same way.
    EXPECT_EQ(narrowForMessage(answer({})), "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<events />\n");
}

TEST(EventText, AnItemEventsLayout)
{
    // The text a host reads for one item, spelled out once.
    using engine::AbstractSyncItemEvent;
    // Both the id and the uri hold an ampersand, so the layout below shows that each is escaped.
    const engine::SyncItemEvent event("HPFS:/A/B & C.TXT/", AbstractSyncItemEvent::NOP, "/a/b & c.txt",
                                      AbstractSyncItemEvent::KnownSize{true, 42});
    EXPECT_EQ(tools::narrow(events::eventText(event)), "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
                                                      "<event type=\"sync_item\">\n"
                                                      "    <id>HPFS:/A/B &amp; C.TXT/</id>\n"
                                                      "    <status>NOP</status>\n"
                                                      "    <uri>/a/b &amp; c.txt</uri>\n"
                                                      "    <dataSize>42</dataSize>\n"
                                                      "</event>\n");
}

TEST(EventText, EventsThatCannotBeWrittenAreLeftOutAndTheOthersDelivered)
{
    using engine::AbstractSyncItemEvent;
    // Builds items that differ only in their uri, so an answer shows which of them were kept.
    const auto item = [](const std::string& uri) {
        return std::make_shared<engine::SyncItemEvent>("HPFS:/A/", AbstractSyncItemEvent::NOP, uri,
                                                       AbstractSyncItemEvent::KnownSize{false, 0});
    };
    // Second to fourth each fail in a different way: a byte that never occurs in UTF-8, a two-byte
    // sequence whose second byte is wrong, and a save that throws. Only the first and the last
    // should be delivered.
    const EventList list = {
        item("/before"),
        item("/not \xff utf-8"),                                             // written directly
        shaped([](TiXmlElement& e) { text(*child(e, "bad"), "\xc3("); }),     // saved
        shaped([](TiXmlElement& e) {
            // Added before the throw, so that part of the element exists already and has to be
            // taken back.
            child(e, "half");
            throw std::runtime_error("save failed");
        }),
        item("/after"),
    };
    const std::wstring written = answer(list);
    EXPECT_TRUE(written == printedAnswer(list));
    // The same answer as for the two good events alone: a dropped event leaves no trace, not even
    // an empty element or a line break.
    EXPECT_EQ(narrowForMessage(written), narrowForMessage(answer({list.front(), list.back()})));
    // Left out every one of them: the empty answer.
    EXPECT_TRUE(answer({*std::next(list.begin()), *std::next(list.begin(), 3)}) == printedAnswer({}));
}

TEST(EventText, TheWriterLaysOutWhatItIsGivenAsTinyXmlDoes)
{
    // The streaming calls (as events that write themselves use them) against
    // the same nodes printed by TinyXML, at a depth below the root.
    std::string out;
    // Starting at depth 1 indents the output as if it stood inside another element, which is what
    // the root element below provides for TinyXML.
    events::EventWriter writer(out, 1);
    writer.open("event");
    writer.attribute("type", "a\"b");
    writer.attribute(std::string("o&dd"), "x'y");
    // Short for open, text and close; the matching TinyXML tree has an element with one text node.
    writer.element("one", "1 < 2");
    writer.open("mixed");
    writer.text("first");
    // An empty text still counts as content, so this gives two tags, unlike "empty" below, which
    // is closed right after being opened.
    writer.element("inner", "");
    writer.text("second");
    writer.close();
    writer.open("empty");
    writer.close();
    writer.open("texts");
    // Two calls in a row stand for two text nodes and must not be joined into a single one.
    writer.text("a");
    writer.text("b");
    writer.close();
    writer.close();
    // True only now that "event", the outermost element opened, is closed as well.
    EXPECT_TRUE(writer.finished());

    TiXmlElement root("root");
    TiXmlElement* event = child(root, "event");
    event->SetAttribute("type", "a\"b");
    event->SetAttribute("o&dd", "x'y");
    text(*child(*event, "one"), "1 < 2");
    TiXmlElement* mixed = child(*event, "mixed");
    text(*mixed, "first");
    text(*child(*mixed, "inner"), "");
    text(*mixed, "second");
    child(*event, "empty");
    TiXmlElement* texts = child(*event, "texts");
    text(*texts, "a");
    text(*texts, "b");
    // The wrapper's own first line and its closing tag are cut off, since the writer was only
    // asked for what lies between them.
    std::string expected = printed(root);
    expected = expected.substr(expected.find('\n') + 1);                  // "<root>\n"
    expected = expected.substr(0, expected.size() - std::string("</root>\n").size());
    EXPECT_EQ(out, expected);

    // Misuse is refused rather than written.
    std::string other;
    events::EventWriter misuse(other);
    // Closing with nothing open is refused, and so is text outside an element.
    EXPECT_THROW(misuse.close(), std::logic_error);
    EXPECT_THROW(misuse.text("x"), std::logic_error);
    misuse.open("e");
    misuse.element("c", "x");
    // The child has already ended the start tag of "e", so an attribute can no longer be added to
    // it.
    EXPECT_THROW(misuse.attribute("late", "x"), std::logic_error);
    // The refused calls changed nothing: "e" is still open.
    EXPECT_FALSE(misuse.finished());
    // Goes back to length 0, which removes the text written so far and forgets the open element,
    // so an event that failed halfway can be dropped.
    misuse.rewind(0);
    EXPECT_TRUE(misuse.finished());
    EXPECT_EQ(other, "");
}

} // namespace
