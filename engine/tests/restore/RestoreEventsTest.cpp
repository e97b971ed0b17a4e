// The XML of the restore's and the deletion's events, as the GUI reads them.

#include "events/basicfs/CopyBeginEvent.h"
#include "events/basicfs/CopyEndEvent.h"
#include "events/basicfs/CopyInfoEvent.h"
#include "events/basicfs/CopyPrepareEvent.h"
#include "events/basicfs/DeleteBeginEvent.h"
#include "events/basicfs/DeleteEndEvent.h"
#include "events/basicfs/DeleteInfoEvent.h"
#include "events/basicfs/FsEvent.h"
#include "support/Sandbox.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <tinyxml.h>
#include <unistd.h>

namespace {

using namespace qx::events::basicfs;

// The event fills an empty element through save(), and the element is then printed to text. The
// result is copied into the returned string before the printer that owns the buffer goes away.
std::string xmlOf(const qx::events::IEvent& event)
{
    TiXmlElement element("event");
    event.save(element);
    TiXmlPrinter printer;
    // Stream printing leaves out indentation and line breaks, so an expected document can be
    // written as one literal.
    printer.SetStreamPrinting();
    element.Accept(&printer);
    return printer.CStr();
}

TEST(RestoreEvents, EachEventWritesItsTypeAndFields)
{
    EXPECT_EQ(xmlOf(CopyPrepareEvent()), "<event type=\"copy_prepare\" />");
    EXPECT_EQ(xmlOf(CopyBeginEvent()), "<event type=\"copy_begin\" />");
    EXPECT_EQ(xmlOf(CopyInfoEvent(42)), "<event type=\"copy_info\"><count>42</count></event>");
    // The end status is a number turned into a word: 0 is COMPLETE, 1 is INTERRUPTED, and a number
    // such as 7 gives UNKNOWN.
    EXPECT_EQ(xmlOf(CopyEndEvent(0)), "<event type=\"copy_end\"><status>COMPLETE</status></event>");
    EXPECT_EQ(xmlOf(CopyEndEvent(1)), "<event type=\"copy_end\"><status>INTERRUPTED</status></event>");
    EXPECT_EQ(xmlOf(CopyEndEvent(7)), "<event type=\"copy_end\"><status>UNKNOWN</status></event>");
    EXPECT_EQ(xmlOf(DeleteBeginEvent()), "<event type=\"delete_begin\" />");
    EXPECT_EQ(xmlOf(DeleteInfoEvent(3)), "<event type=\"delete_info\"><count>3</count></event>");
    EXPECT_EQ(xmlOf(DeleteEndEvent()), "<event type=\"delete_end\" />");
}

TEST(RestoreEvents, AnFsEventCarriesTheSizeOfTheFileItNames)
{
    qxtest::TempDir t;
    qxtest::writeFile(t / "five", "12345");
    // A sparse file past 4 GiB: its exact size in 64 bits.
    const int fd = ::open((t / "big").c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    // 5 * 2^30 + 3 is 5368709123, the size expected below. The LL suffix keeps the shift from
    // overflowing a 32-bit int, and a size cut to 32 bits would read 1073741827.
    ASSERT_EQ(::ftruncate(fd, (5LL << 30) + 3), 0);
    ::close(fd);
    // The expected text joins the status word and the size with a bar; nothing after the bar means
    // that the event has no size element.
    struct Case {
        int status;
        std::string uri;
        const char* expected;
    };
    const std::string five = t / "five";
    // A size needs both a status that reports one and a uri naming an existing file: COPYING has
    // none for the same five bytes that give COPIED a 5. Number 42 stands for a status without a
    // word of its own.
    const Case cases[] = {
        {FsEvent::COPIED, five, "COPIED|5"},
        {FsEvent::COPYING, five, "COPYING|"}, // even when the file is there
        {FsEvent::COPIED, t / "big", "COPIED|5368709123"},
        {FsEvent::FOLDER_NOP, t.path(), "FOLDER_NOP|"},
        {FsEvent::DELETED, t / "gone", "DELETED|"},
        {FsEvent::FILE_NOT_FOUND, "", "FILE_NOT_FOUND|"},
        {FsEvent::NOT_COPIED_FULL, five, "NOT_COPIED_FULL|5"},
        {FsEvent::FILE_OVERWRITE, five, "FILE_OVERWRITE|5"},
        {FsEvent::NOT_COPIED, "", "NOT_COPIED|"},
        {FsEvent::NOT_COPIED_WRITE_ERROR, "", "NOT_COPIED_WRITE_ERROR|"},
        {42, "", "UNKNOWN|"},
    };
    for (const Case& c : cases) {
        TiXmlElement element("event");
        FsEvent("/X/A.TXT", c.status, c.uri).save(element);
        ASSERT_STREQ(element.Attribute("type"), "fs_event");
        const TiXmlElement* id = element.FirstChildElement();
        // A missing child ends the test here, before the null pointer is used.
        ASSERT_TRUE(id);
        EXPECT_STREQ(id->Value(), "id");
        EXPECT_STREQ(id->GetText(), "/X/A.TXT");
        const TiXmlElement* status = id->NextSiblingElement();
        ASSERT_TRUE(status);
        EXPECT_STREQ(status->Value(), "status");
        const TiXmlElement* uri = status->NextSiblingElement();
        ASSERT_TRUE(uri);
        EXPECT_STREQ(uri->Value(), "uri");
        // TinyXML returns null, not "", as the text of an element without any, which is the case
        // for the rows with an empty uri.
        EXPECT_EQ(uri->GetText() ? uri->GetText() : "", c.uri);
        const TiXmlElement* size = uri->NextSiblingElement();
        // The size is optional, but when present it comes right after the uri.
        EXPECT_TRUE(!size || std::string(size->Value()) == "dataSize");
        EXPECT_EQ(std::string(status->GetText()) + "|" + (size ? size->GetText() : ""), c.expected);
    }
}

} // namespace
