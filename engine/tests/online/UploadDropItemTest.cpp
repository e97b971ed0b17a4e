// The upload of dropped items against the loopback account and storage
// services: folders made once, files compared by MD5, empty folders, a
// folder merged into the destination of its own name, vanished paths,
// links, and stops during a transfer and before the run.

#include "actions/ActionQueue.h"
#include "actions/ActionThread.h"
#include "app/actions/UploadDropItemAction.h"
#include "events/EventQueue.h"
#include "orbeli/OrbeliActionFactory.h"
#include "orbeli/UploadDropItemManager.h"
#include "support/AccountServiceFake.h"
#include "support/HttpsTestService.h"
#include "support/OnlineTestInstallation.h"
#include "support/ScratchFolder.h"
#include "support/StorageServiceFake.h"
#include "tools/Strings.h"
#include "OnlineTestSupport.h"

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

using qx::actions::ActionQueue;
using qx::actions::ActionThread;
using qx::events::EventQueue;
using qx::orbeli::OrbeliActionFactory;
using qx::orbeli::UploadDropItemManager;
using qx::test::AccountServiceFake;
using qx::test::HttpRequest;
using qx::test::HttpResponse;
using qx::test::HttpsTestService;
using qx::test::OnlineTestInstallation;
using qx::test::ScratchFolder;
using qx::test::StorageServiceFake;
using qx::test::writeFile;
namespace fs = boost::filesystem;

namespace {

// Every test gets its own loopback service, logged-in factory and scratch folder. Most tests call
// uploadItems() on the test's own thread and read the events afterwards; only the test of a stop
// during a transfer hands the run to the worker.
class UploadDropTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // The order counts: the account and the service address must be in place before the
        // factory is made and the login action created. That login action is what later lets a run
        // make its driver.
        installation.pointAt(service.baseUrl());
        accounts.addAccount("alice@example.com", "s3cret", "C1", "S1", "uat-1");
        accounts.setPartnerParameter("BACKUP_RESOURCE", "Backup");
        // The name equals the BACKUP_RESOURCE value set above. Uploads land in this resource, and
        // the tests pass its id to describe() and addFolder().
        resource = storage.addResource("Backup");
        // Made once the service addresses point at the loopback service.
        factory = std::make_shared<OrbeliActionFactory>(queue, onlineQueue, OnlineTestInstallation::kPartnerId, "3");
        factory->newOnlineLoginAction(L"alice@example.com", L"s3cret", L"");
        worker.run();
    }

    // Takes the factory as it stands at the call, so a test that wants another one has to replace
    // the member first. The default destination does not exist in a fresh storage, which makes the
    // first upload create it.
    std::shared_ptr<UploadDropItemManager> manager(const std::vector<fs::path>& items,
                                                   const std::wstring& destination = L"/Inbox")
    {
        std::list<std::wstring> paths;
        for (const fs::path& p : items)
            paths.push_back(qx::tools::widenPath(p.string()));
        return std::make_shared<UploadDropItemManager>(factory, paths, destination, queue);
    }

    // The events as "begin", "<path below the scratch folder> <STATUS>",
    // "end <status>", one per line (the queue is emptied).
    std::string events()
    {
        std::string out;
        // pop() gives a null pointer once nothing is left, which ends the loop. Because events are
        // consumed, a second call returns only what came after the first.
        while (const EventQueue::EventPtr event = queue->pop()) {
            const std::string xml = qx::test::xmlOf(*event);
            // Cuts out the text between the first opening and closing tag, or gives an empty
            // string when the tag is missing. In "<uri>/t/a</uri>" a is 0 and b is 9, so the text
            // starts at 0 + 3 + 2 = 5 and is 9 - 0 - 3 - 2 = 4 characters long: "/t/a".
            const auto inner = [&xml](const std::string& tag) {
                const auto a = xml.find("<" + tag + ">");
                const auto b = xml.find("</" + tag + ">");
                return a == std::string::npos ? std::string() : xml.substr(a + tag.size() + 2, b - a - tag.size() - 2);
            };
            if (event->getType() == "online_drop_begin") {
                out += "begin\n";
            } else if (event->getType() == "online_drop_end") {
                out += "end " + inner("status") + "\n";
            } else if (event->getType() == "online_drop_item_event") {
                std::string uri = inner("uri");
                // The trailing slash keeps a neighbour whose name merely starts like the scratch
                // folder's from being shortened. A path outside the folder stays whole.
                const std::string base = local.path().string() + "/";
                if (uri.compare(0, base.size(), base) == 0)
                    uri = uri.substr(base.size());
                out += uri + " " + inner("status") + "\n";
            } else {
                // An event of another type is written out by its type, so it breaks the exact
                // comparisons instead of passing unnoticed.
                out += event->getType() + "\n";
            }
        }
        return out;
    }

    // How many requests of the method the service has received.
    int sent(const std::string& method) const
    {
        int n = 0;
        // The comparison adds 1 or 0. The count covers the requests logged since the last
        // clearLog().
        for (const HttpRequest& r : service.requests())
            n += r.parameter("method") == method;
        return n;
    }

    // Members are built in this order and destroyed in reverse: the service needs the
    // installation's certificate, the two fakes need the service, and the worker needs both
    // queues. Keep each one below what it is built from.
    OnlineTestInstallation installation;
    HttpsTestService service{installation.serverCertificate()};
    AccountServiceFake accounts{service, OnlineTestInstallation::kWebKey, OnlineTestInstallation::kPartnerId};
    StorageServiceFake storage{service, OnlineTestInstallation::kStorageKey, "S1"};
    std::string resource;
    // The factory, the managers and the worker all share this queue, so events() sees what any of
    // them reports.
    std::shared_ptr<EventQueue> queue = std::make_shared<EventQueue>();
    std::shared_ptr<ActionQueue> onlineQueue = std::make_shared<ActionQueue>();
    ActionThread worker{queue, onlineQueue};
    std::shared_ptr<OrbeliActionFactory> factory;
    ScratchFolder local;
};

TEST_F(UploadDropTest, TwoFilesOntoAFolderTheStorageLacksMakeItOnce)
{
    writeFile(local / "a.txt", "alpha");
    writeFile(local / "b.txt", "bravo");
    const auto upload = manager({local / "a.txt", local / "b.txt"});
    EXPECT_TRUE(upload->isStopped()); // until its run starts
    upload->uploadItems();
    EXPECT_EQ(events(), "begin\na.txt BACKINGUP\na.txt BACKEDUP\nb.txt BACKINGUP\nb.txt BACKEDUP\nend 0\n");
    EXPECT_EQ(storage.describe(resource), "Inbox/\n  a.txt\n  b.txt\n");
    // Either request may make the folder, so the two counts are added. A sum of 1 means that the
    // second file reused the folder made for the first.
    EXPECT_EQ(sent("createTopFolder") + sent("createFolder"), 1);
    EXPECT_TRUE(upload->isFinished());
    // isStopped() is true before a run and false after this one, so it cannot tell whether a run
    // is over; isFinished() can.
    EXPECT_FALSE(upload->isStopped());
}

TEST_F(UploadDropTest, AFileTheStorageHoldsIsComparedByItsMd5)
{
    struct Case {
        const char* stored;
        const char* expected;
    };
    const Case cases[] = {
        {"same bytes", "begin\nx.txt NOP\nend 0\n"},
        {"other bytes", "begin\nx.txt HASH_DIFFERS\nx.txt BACKINGUP\nx.txt BACKEDUP\nend 0\n"},
    };
    writeFile(local / "x.txt", "same bytes");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        // A folder per case, "In same bytes" and "In other bytes", keeps the first case's file out
        // of the second one's way.
        const std::string folder = storage.addFolder(resource, std::string("In ") + c.stored);
        const std::string file = storage.addFile(folder, "x.txt", c.stored);
        // Resets the request log so that the putFile count below belongs to this case alone.
        service.clearLog();
        manager({local / "x.txt"}, qx::tools::widen(std::string("/In ") + c.stored))->uploadItems();
        EXPECT_EQ(events(), c.expected);
        // Still one entry after the upload of differing bytes: the stored file is replaced, not
        // joined by a second of the same name.
        EXPECT_EQ(storage.describe(folder), "x.txt\n");
        EXPECT_EQ(sent("putFile"), std::string(c.stored) == "same bytes" ? 0 : 1);
    }
}

TEST_F(UploadDropTest, AnEmptyFolderIsMadeOnceThenFound)
{
    fs::create_directory(local / "empty");
    manager({local / "empty"})->uploadItems();
    EXPECT_EQ(events(), "begin\nempty BACKEDUP\nend 0\n");
    // A new manager carries nothing over from the first run, so the NOP must come from finding the
    // folder in the storage.
    manager({local / "empty"})->uploadItems();
    EXPECT_EQ(events(), "begin\nempty NOP\nend 0\n");
    EXPECT_EQ(storage.describe(resource), "Inbox/\n  empty/\n");
}

TEST_F(UploadDropTest, AFolderOfTheDestinationsNameIsMergedIntoIt)
{
    fs::create_directories(local / "Inbox" / "deep");
    writeFile(local / "Inbox" / "c.txt", "charlie");
    writeFile(local / "Inbox" / "deep" / "d.txt", "delta");
    manager({local / "Inbox"})->uploadItems();
    // Directory iteration has no fixed order, so the two results are searched for rather than
    // compared as one text.
    const std::string seen = events();
    EXPECT_NE(seen.find("Inbox/c.txt BACKEDUP"), std::string::npos) << seen;
    EXPECT_NE(seen.find("Inbox/deep/d.txt BACKEDUP"), std::string::npos) << seen;
    // c.txt sits directly below Inbox; without the merge there would be a second Inbox inside the
    // first.
    EXPECT_EQ(storage.describe(resource), "Inbox/\n  c.txt\n  deep/\n    d.txt\n");
}

TEST_F(UploadDropTest, AVanishedPathIsANop)
{
    // gone.txt is never written. Its NOP neither holds back the next item nor changes the end
    // status from 0.
    writeFile(local / "here.txt", "here");
    manager({local / "gone.txt", local / "here.txt"})->uploadItems();
    EXPECT_EQ(events(), "begin\ngone.txt NOP\nhere.txt BACKINGUP\nhere.txt BACKEDUP\nend 0\n");
}

// A dropped link is followed; a link inside a dropped folder that points
// back up is said and not walked, so the walk ends.
TEST_F(UploadDropTest, LinksInsideADroppedFolderAreNotFollowed)
{
    fs::create_directories(local / "tree" / "sub");
    writeFile(local / "tree" / "f.txt", "foxtrot");
    fs::create_directory_symlink(local / "tree", local / "tree" / "sub" / "loop");
    fs::create_directory_symlink(local / "tree", local / "alias");
    // The dropped path is itself a link to tree, and both events and storage use the link's name,
    // alias. Inside it, sub holds nothing but the link back to tree, and the listing below expects
    // no sub.
    manager({local / "alias"})->uploadItems();
    const std::string seen = events();
    EXPECT_NE(seen.find("alias/f.txt BACKEDUP"), std::string::npos) << seen;
    EXPECT_NE(seen.find("alias/sub/loop NOP"), std::string::npos) << seen;
    EXPECT_EQ(seen.substr(seen.size() - 6), "end 0\n");
    EXPECT_EQ(storage.describe(resource), "Inbox/\n  alias/\n    f.txt\n");
}

TEST_F(UploadDropTest, AStopDuringATransferInterruptsItAndEndsTheRun)
{
    writeFile(local / "a.txt", "alpha");
    writeFile(local / "b.txt", "bravo");
    // The first putFile gets no complete answer, which holds the transfer open until stop() is
    // called.
    storage.answerNextOf("putFile", HttpResponse::withFault(HttpResponse::Fault::Stall));
    const auto upload = manager({local / "a.txt", local / "b.txt"});
    // Run by the worker, since a direct call would block this thread in the stalled transfer and
    // stop() would never be reached.
    onlineQueue->push(std::make_shared<qx::app::actions::UploadDropItemAction>(upload));
    // Waiting for the request to arrive makes sure that the stop falls into the transfer and not
    // before it.
    ASSERT_TRUE(qx::test::waitUntil([&] { return sent("putFile") == 1; }));
    upload->stop();
    // The run writes its events on the worker's thread, so they are read only after it has
    // finished; otherwise the end could be missing.
    ASSERT_TRUE(qx::test::waitUntil([&] { return upload->isFinished(); }));
    EXPECT_EQ(events(), "begin\na.txt BACKINGUP\na.txt INTERRUPTED\nend 1\n");
    EXPECT_EQ(sent("putFile"), 1);
}

TEST_F(UploadDropTest, AStopBeforeTheRunEndsItAtOnce)
{
    writeFile(local / "a.txt", "alpha");
    const auto upload = manager({local / "a.txt"});
    // A stop made before the run is not forgotten when uploadItems() starts: begin and end are
    // still reported, the latter with status 1, but no item is touched and no request is sent.
    upload->stop();
    service.clearLog();
    upload->uploadItems();
    EXPECT_EQ(events(), "begin\nend 1\n");
    EXPECT_TRUE(service.requests().empty());
    EXPECT_TRUE(upload->isFinished());
}

// Without a login the driver cannot be made: the run leaves before its
// begin event, and its action leaves the manager finished when it goes.
TEST_F(UploadDropTest, NoDriverNoRun)
{
    // Replaces the logged-in factory of SetUp() by one on which newOnlineLoginAction() was never
    // called; manager() below passes this one on.
    factory = std::make_shared<OrbeliActionFactory>(queue, onlineQueue, OnlineTestInstallation::kPartnerId, "3");
    writeFile(local / "a.txt", "alpha");
    const auto upload = manager({local / "a.txt"});
    {
        // The inner block limits the action's life. The exception alone leaves the manager
        // unfinished; the destruction of the action at the closing brace is what finishes it.
        qx::app::actions::UploadDropItemAction action(upload);
        EXPECT_EQ(qx::test::outcomeOf([&] { action.execute(); }),
                  "logic: No onlineLoginAction available, call newOnlineLoginAction() before");
        EXPECT_FALSE(upload->isFinished());
    }
    EXPECT_TRUE(upload->isFinished());
    EXPECT_EQ(events(), "");
}

} // namespace
