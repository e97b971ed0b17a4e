// Reading items for the GUI program's trees: children in batches, listed
// items, the events as XML, and which queued actions a new read withdraws.

#include "actions/ActionIs.h"
#include "actions/ActionQueue.h"
#include "app/GetChildrenBeginEvent.h"
#include "app/GetChildrenEndEvent.h"
#include "app/GetChildrenInfoEvent.h"
#include "app/ReadChildrenAction.h"
#include "app/ReadItemsAction.h"
#include "app/ReadItemsEndAction.h"
#include "events/EventQueue.h"
#include "support/StubFileDao.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <set>

using qx::app::ReadChildrenAction;
using qx::app::ReadItemsAction;

namespace {

// The in-memory DAO, describing an item by its id; a child may vanish
// between listing and reading, and one item may fail half-way through.
class ReadableDao : public qx::test::StubFileDao {
  public:
    // The name given here comes back in the expected events as the prefix of the parent id,
    // "HPFS:/d".
    ReadableDao() : StubFileDao(L"HPFS") { addRoot(); }

    void save(const std::string& id, TiXmlElement& element) const override
    {
        // The id is set before the throw and "done" after it, so an item that fails keeps its id
        // but lacks "done"; drain() marks such an item with "!".
        element.SetAttribute("id", id);
        if (id == failing)
            throw std::runtime_error("cannot describe " + id);
        element.SetAttribute("done", "1");
    }
    item getItem(const std::string& id) const override
    {
        // getChildren() is not overridden, so a vanished child is still listed and then read as an
        // empty item.
        return vanished.count(id) ? item() : StubFileDao::getItem(id);
    }

    std::set<std::string> vanished;
    std::string failing;
};

// The events as one line each: type, parentId and the ids of the items.
std::string drain(qx::events::EventQueue& queue)
{
    std::string out;
    for (const auto& event : queue.pop(1000)) {
        TiXmlElement element("event");
        event->save(element);
        out += event->getType();
        // An event without an items element prints no brackets, while an empty element prints
        // "[]"; this tells a begin or end event from an info event that carries nothing.
        if (const TiXmlElement* items = element.FirstChildElement("items")) {
            out += "[";
            for (const TiXmlElement* item = items->FirstChildElement("item"); item;
                 item = item->NextSiblingElement("item"))
                out += std::string(item->Attribute("id") ? item->Attribute("id") : "?") +
                       (item->Attribute("done") ? "" : "!") + (item->NextSiblingElement("item") ? " " : "");
            out += "]";
        }
        // An empty parentId still prints "()", so the text tells it from a missing attribute.
        if (const char* parent = element.Attribute("parentId"))
            out += std::string("(") + parent + ")";
        out += "\n";
    }
    return out;
}

std::shared_ptr<ReadableDao> folderOf(int children)
{
    auto dao = std::make_shared<ReadableDao>();
    dao->addFolderEntry("", "/d", true);
    // Children are numbered from 1: folderOf(2) holds /d/f1 and /d/f2.
    for (int i = 1; i <= children; ++i)
        dao->addFolderEntry("/d", "/d/f" + std::to_string(i), false);
    dao->getChildren(""); // the folder itself is known
    return dao;
}

std::string readChildren(const std::shared_ptr<ReadableDao>& dao, unsigned long perEvent,
                         const std::string& id = "/d")
{
    // A new queue for each call keeps the events of one case out of the next.
    const auto queue = std::make_shared<qx::events::EventQueue>();
    ReadChildrenAction(id, dao, perEvent, queue).execute();
    return drain(*queue);
}

} // namespace

TEST(ReadItemActions, ChildrenComeInBatchesOfTheAskedSize)
{
    const struct {
        int children;
        // With 0 all children go into one info event. Otherwise a batch is sent once full and the
        // rest follows at the end, even when nothing is left: 5 children by 2 give 2, 2 and 1, but
        // 4 by 2 give 2, 2 and an empty one.
        unsigned long perEvent;
        const char* events;
    } cases[] = {
        {5, 2,
         "read_item_begin(HPFS:/d)\nread_item_info[/d/f1 /d/f2](HPFS:/d)\nread_item_info[/d/f3 "
         "/d/f4](HPFS:/d)\n"
         "read_item_info[/d/f5](HPFS:/d)\nread_item_end(HPFS:/d)\n"},
        {4, 2,
         "read_item_begin(HPFS:/d)\nread_item_info[/d/f1 /d/f2](HPFS:/d)\nread_item_info[/d/f3 "
         "/d/f4](HPFS:/d)\n"
         "read_item_info[](HPFS:/d)\nread_item_end(HPFS:/d)\n"},
        {3, 0,
         "read_item_begin(HPFS:/d)\nread_item_info[/d/f1 /d/f2 /d/f3](HPFS:/d)\nread_item_end(HPFS:/d)\n"},
        {0, 2, "read_item_begin(HPFS:/d)\nread_item_info[](HPFS:/d)\nread_item_end(HPFS:/d)\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(readChildren(folderOf(c.children), c.perEvent), c.events)
            << c.children << "/" << c.perEvent;
}

TEST(ReadItemActions, AVanishedChildIsLeftOutAFailedOneIsSentAsWritten)
{
    auto dao = folderOf(5);
    dao->getChildren("/d"); // listed, then f2 goes and f4 cannot be described
    dao->vanished.insert("/d/f2");
    dao->failing = "/d/f4";
    // The vanished f2 takes no place in a batch, so f1 is joined by f3. The failed f4 does take
    // one, which makes f4 and f5 a full batch, and the closing info event is empty.
    EXPECT_EQ(readChildren(dao, 2), "read_item_begin(HPFS:/d)\nread_item_info[/d/f1 /d/f3](HPFS:/d)\n"
                                    "read_item_info[/d/f4! /d/f5](HPFS:/d)\nread_item_info[](HPFS:/d)\n"
                                    "read_item_end(HPFS:/d)\n");
}

TEST(ReadItemActions, AFailedListingEndsTheReadWithItsEnd)
{
    auto dao = folderOf(2);
    dao->failReading("/d", true);
    // No begin event is expected when the listing fails, so a receiver must cope with an end that
    // had no begin.
    EXPECT_EQ(readChildren(dao, 2), "read_item_end(HPFS:/d)\n");
}

TEST(ReadItemActions, ListedItemsComeInOneInfoEventWithoutParent)
{
    auto dao = folderOf(3);
    dao->getChildren("/d");
    const auto queue = std::make_shared<qx::events::EventQueue>();
    // The unknown id and the entry with a null DAO are skipped without stopping the others, and
    // the answer keeps the order asked for, f3 before f1.
    ReadItemsAction({{"/d/f3", dao}, {"/nowhere", dao}, {"/d/f1", nullptr}, {"/d/f1", dao}}, queue).execute();
    // Even when no item is found, an info event with an empty list is sent.
    ReadItemsAction({{"/nowhere", dao}}, queue).execute();
    // ReadItemsAction sends no end event itself; this separate action closes both reads with a
    // single one.
    qx::app::ReadItemsEndAction(queue).execute();
    EXPECT_EQ(drain(*queue), "read_item_info[/d/f3 /d/f1]()\nread_item_info[]()\nread_item_end()\n");
}

TEST(ReadItemActions, ANewReadWithdrawsOnlyTheQueuedReadsOfListedItems)
{
    auto dao = folderOf(1);
    const auto events = std::make_shared<qx::events::EventQueue>();
    qx::actions::ActionQueue queue;
    queue.push(std::make_shared<ReadChildrenAction>("/d", dao, 2, events));
    // An empty list is enough, as the actions are matched by type and never executed here.
    queue.push(std::make_shared<ReadItemsAction>(ReadItemsAction::Items(), events));
    queue.push(std::make_shared<qx::app::ReadItemsEndAction>(events));
    // Both the read of listed items and its end action match the interface; the read of children
    // does not, and the next line finds it still queued.
    EXPECT_EQ(queue.remove_if(qx::actions::ActionIs<qx::app::IReadItemAction>()), 2);
    EXPECT_EQ(queue.remove_if(qx::actions::ActionIs<ReadChildrenAction>()), 1);

    TiXmlElement payload("drive");
    payload.SetAttribute("path", "/media/x");
    const qx::app::GetChildrenInfoEvent info(payload);
    // Changing the payload after the event was built must not show in the output: the event holds
    // its own copy.
    payload.SetAttribute("path", "changed");
    TiXmlElement element("event");
    info.save(element);
    TiXmlPrinter printer;
    // Stream printing leaves out indents and line breaks, so the XML can be compared as one exact
    // string.
    printer.SetStreamPrinting();
    element.Accept(&printer);
    EXPECT_EQ(printer.Str(), "<event type=\"get_children_info\"><drive path=\"/media/x\" /></event>");
    EXPECT_EQ(qx::app::GetChildrenBeginEvent().getType(), "get_children_begin");
    EXPECT_EQ(qx::app::GetChildrenEndEvent().getType(), "get_children_end");
}
