// Reading children on a real disk through the file DAO base (the small test
// DAO of the file DAO tests over the disk driver): batches, an empty
// folder, and children that go between listing and reading.

#include "app/ReadChildrenAction.h"
#include "events/EventQueue.h"
#include "filedao/DiskTestDao.h"
#include "support/Sandbox.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <functional>
#include <unistd.h>

using qx::app::ReadChildrenAction;
using namespace qxtest;
typedef boost::filesystem::path P;

namespace {

// The disk DAO with a step run once, right after the next listing of
// children has been answered and before the action reads them.
class ListingHookDao : public DiskTestDao {
  public:
    ListingHookDao(const TempDir& t) : DiskTestDao(L"HPFS", ruleOf({t / "d"}), true, diskOperator()) {}

    using DiskTestDao::getChildren;
    std::list<item> getChildren(const std::string& id) const override
    {
        std::list<item> children = DiskTestDao::getChildren(id);
        if (afterListing) {
            const auto step = afterListing;
            afterListing = nullptr;
            step();
        }
        return children;
    }

    mutable std::function<void()> afterListing;
};

// One line per event: its type, then the names of its items; an item that
// was written only in part is marked "!". Every event must carry the parent.
std::string drain(qx::events::EventQueue& queue, const std::string& parent)
{
    std::string out;
    for (const auto& event : queue.pop(1000)) {
        TiXmlElement element("event");
        event->save(element);
        out += event->getType();
        if (const TiXmlElement* items = element.FirstChildElement("items")) {
            out += "[";
            for (const TiXmlElement* item = items->FirstChildElement("item"); item;
                 item = item->NextSiblingElement("item")) {
                const TiXmlElement* name = item->FirstChildElement("name");
                out += std::string(name && name->GetText() ? name->GetText() : "?") +
                       (item->FirstChildElement("size") ? "" : "!") +
                       (item->NextSiblingElement("item") ? " " : "");
            }
            out += "]";
        }
        const char* parentId = element.Attribute("parentId");
        if (!parentId || parentId != parent)
            out += "(parent " + std::string(parentId ? parentId : "missing") + ")";
        out += "\n";
    }
    return out;
}

struct Folder {
    TempDir t;
    std::shared_ptr<ListingHookDao> dao;
    std::string id;

    explicit Folder(int files)
    {
        makeFolders(t / "d");
        for (int i = 1; i <= files; ++i)
            writeFile(t / ("d/f" + std::to_string(i)), "content " + std::to_string(i));
        dao = std::make_shared<ListingHookDao>(t);
        dao->getChildren("");
        id = dao->getIdFromFullPath(P(t / "d"));
    }

    std::string read(unsigned long perEvent)
    {
        const auto queue = std::make_shared<qx::events::EventQueue>();
        ReadChildrenAction(id, dao, perEvent, queue).execute();
        return drain(*queue, "HPFS:" + id);
    }
};

} // namespace

TEST(ReadChildrenOnDisk, BatchesOfTheAskedSize)
{
    EXPECT_EQ(Folder(5).read(2), "read_item_begin\nread_item_info[f1 f2]\nread_item_info[f3 f4]\n"
                                 "read_item_info[f5]\nread_item_end\n");
    EXPECT_EQ(Folder(4).read(2), "read_item_begin\nread_item_info[f1 f2]\nread_item_info[f3 f4]\n"
                                 "read_item_info[]\nread_item_end\n");
    EXPECT_EQ(Folder(5).read(0), "read_item_begin\nread_item_info[f1 f2 f3 f4 f5]\nread_item_end\n");
    EXPECT_EQ(Folder(0).read(2), "read_item_begin\nread_item_info[]\nread_item_end\n");
}

TEST(ReadChildrenOnDisk, ChildrenRemovedBetweenListingAndReading)
{
    // Through the DAO: it no longer finds the child, which is left out.
    Folder through(5);
    through.dao->afterListing = [&] {
        const auto child = through.dao->getItem(through.dao->getIdFromFullPath(P(through.t / "d/f2")));
        ASSERT_TRUE(child);
        const_cast<ListingHookDao&>(*through.dao).deleteItem(child);
    };
    EXPECT_EQ(through.read(2), "read_item_begin\nread_item_info[f1 f3]\nread_item_info[f4 f5]\n"
                               "read_item_info[]\nread_item_end\n");
    EXPECT_FALSE(exists(through.t / "d/f2"));

    // Behind its back: the child is still known and is sent as the DAO read
    // it while listing.
    Folder behind(3);
    behind.dao->afterListing = [&] { ::unlink((behind.t / "d/f2").c_str()); };
    EXPECT_EQ(behind.read(0), "read_item_begin\nread_item_info[f1 f2 f3]\nread_item_end\n");
}

TEST(ReadChildrenOnDisk, AnUnknownItemLeavesTheActionBeforeAnyEvent)
{
    Folder f(1);
    const auto queue = std::make_shared<qx::events::EventQueue>();
    EXPECT_THROW(ReadChildrenAction("/NOWHERE/", f.dao, 2, queue).execute(), std::invalid_argument);
    EXPECT_EQ(drain(*queue, ""), "");
}
