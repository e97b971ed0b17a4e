// The online backup against the loopback account and storage services:
// which online DAO the factory keeps and reuses, and whole backup runs of a
// real folder tree on the online queue's worker (events, what the service
// then holds, re-runs, a stop during an upload, the vault form, a factory
// replaced during a run).
// ctest-label: integration

#include "actions/ActionQueue.h"
#include "actions/ActionThread.h"
#include "diskfiledao/HostFileDao.h"
#include "diskfiledao/NullFileDao.h"
#include "events/BasicEvent.h"
#include "events/EventQueue.h"
#include "online/IGetOnlineAccountSpaceAction.h"
#include "online/IOnlineBackupAction.h"
#include "online/IOnlineLoginAction.h"
#include "options/EmptyTargetfactory.h"
#include "options/FilterFactory.h"
#include "options/SyncRule.h"
#include "options/TargetCollection.h"
#include "orbeli/BrivekFileDao.h"
#include "orbeli/BrivekFileDriver.h"
#include "orbeli/OrbeliAccount.h"
#include "orbeli/OrbeliActionFactory.h"
#include "orbeli/OrbeliLoginAction.h"
#include "support/AccountServiceFake.h"
#include "support/HttpsTestService.h"
#include "support/OnlineTestInstallation.h"
#include "support/ScratchFolder.h"
#include "support/StorageServiceFake.h"
#include "tools/Md5.h"
#include "tools/Strings.h"
#include "OnlineTestSupport.h"

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

using qx::actions::ActionQueue;
using qx::actions::ActionThread;
using qx::events::EventQueue;
using qx::events::IEvent;
using qx::online::IOnlineBackupAction;
using qx::orbeli::BrivekFileDao;
using qx::orbeli::OrbeliActionFactory;
using qx::test::AccountServiceFake;
using qx::test::HttpRequest;
using qx::test::HttpResponse;
using qx::test::HttpsTestService;
using qx::test::OnlineTestInstallation;
using qx::test::ScratchFolder;
using qx::test::StorageServiceFake;
using qx::test::outcomeOf;
using qx::test::xmlOf;
typedef boost::filesystem::path path;

namespace {

std::shared_ptr<const qx::options::SyncRule> ruleOf(const path& target)
{
    auto rule = std::make_shared<qx::options::SyncRule>(
        qx::options::SyncRuleType::FILE, std::make_shared<qx::options::EmptyTargetfactory>(),
        std::make_shared<qx::options::FilterFactory>(), qx::options::SyncRuleLocation::ONLINE);
    if (!target.empty())
        rule->getTargetCollection()->includeUri(qx::tools::widenPath(target.string()));
    return rule;
}

std::string join(const std::vector<std::string>& list)
{
    std::string text;
    for (const std::string& s : list)
        text += (text.empty() ? "" : ",") + s;
    return text;
}

class CallAction : public qx::actions::IAction {
  public:
    explicit CallAction(std::function<void()> call) : call_(std::move(call)) {}
    void execute() override { call_(); }

  private:
    std::function<void()> call_;
};

class OnlineBackupTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        installation.pointAt(service.baseUrl());
        accounts.addAccount("alice@example.com", "s3cret", "C1", "S1", "uat-1");
        resource = storage.addResource("Backup");
        storage.setSpace("1024", "2048");
        worker.run();
    }

    void withResource() { accounts.setPartnerParameter("BACKUP_RESOURCE", "Backup"); }

    std::shared_ptr<OrbeliActionFactory> newFactory() const
    {
        return std::make_shared<OrbeliActionFactory>(queue, onlineQueue, OnlineTestInstallation::kPartnerId, "3");
    }

    // The methods received since the last call ("storage:" for the storage
    // service), in order.
    std::string requests()
    {
        std::vector<std::string> methods;
        for (const HttpRequest& r : service.requests())
            methods.push_back((r.path == AccountServiceFake::kPath ? "" : "storage:") + r.parameter("method"));
        service.clearLog();
        return join(methods);
    }

    // Takes the queue's events into `seen` until `count` events of the type
    // have come since `from`; false after 60 s.
    bool waitFor(const std::string& type, std::size_t from = 0, std::size_t count = 1)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (;;) {
            while (const EventQueue::EventPtr event = queue->pop())
                seen.push_back(event);
            std::size_t found = 0;
            for (std::size_t i = from; i < seen.size(); ++i)
                found += seen[i]->getType() == type;
            if (found >= count)
                return true;
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    // The types seen from `from` on, a run of one type written once.
    std::string typesFrom(std::size_t from) const
    {
        std::vector<std::string> types;
        for (std::size_t i = from; i < seen.size(); ++i)
            if (types.empty() || types.back() != seen[i]->getType())
                types.push_back(seen[i]->getType());
        return join(types);
    }

    // The XML of the events of that type seen from `from` on.
    std::vector<std::string> eventsOf(const std::string& type, std::size_t from = 0) const
    {
        std::vector<std::string> texts;
        for (std::size_t i = from; i < seen.size(); ++i)
            if (seen[i]->getType() == type)
                texts.push_back(xmlOf(*seen[i]));
        return texts;
    }

    // Runs everything queued so far on the online queue, then answers.
    bool drainOnlineQueue()
    {
        static int markers = 0;
        const std::string type = "marker_" + std::to_string(++markers);
        onlineQueue->push(std::make_shared<CallAction>(
            [this, type] { queue->push(std::make_shared<qx::events::BasicEvent>(type)); }));
        return waitFor(type, 0);
    }

    // Waits until the service has received a request of that method.
    bool waitForRequest(const std::string& method)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (;;) {
            for (const HttpRequest& r : service.requests())
                if (r.parameter("method") == method)
                    return true;
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    OnlineTestInstallation installation;
    HttpsTestService service{installation.serverCertificate()};
    AccountServiceFake accounts{service, OnlineTestInstallation::kWebKey, OnlineTestInstallation::kPartnerId};
    StorageServiceFake storage{service, OnlineTestInstallation::kStorageKey, "S1"};
    std::string resource;
    std::shared_ptr<EventQueue> queue = std::make_shared<EventQueue>();
    std::shared_ptr<ActionQueue> onlineQueue = std::make_shared<ActionQueue>();
    ActionThread worker{queue, onlineQueue};
    std::vector<EventQueue::EventPtr> seen;
};

TEST_F(OnlineBackupTest, OnlineDaosTheFactoryMakesAndKeeps)
{
    withResource();
    const std::shared_ptr<OrbeliActionFactory> factory = newFactory();
    const auto rule = ruleOf(path());
    factory->newOnlineLoginAction(L"alice@example.com", L"s3cret", L"");

    const auto first = std::dynamic_pointer_cast<BrivekFileDao>(factory->getDao(L"Work", rule));
    const auto second = std::dynamic_pointer_cast<BrivekFileDao>(factory->getDao(L"Other", rule));
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    EXPECT_EQ(factory->getOnlineDao(), second);
    EXPECT_EQ(second->getRootPath(), path());
    EXPECT_EQ(second->getRootId().getId(), L"OSRFS");
    // Each logs in again; the driver asks for the resource's id.
    EXPECT_EQ(requests(), "login,getParameters,storage:getContainer,login,getParameters,storage:getContainer");

    // A vault backup uses the DAO held...
    const auto vault = std::make_shared<qx::diskfiledao::NullFileDao>(path(), L"SPFS", rule);
    factory->newVaultOnlineBackupAction(L"Work", vault, rule);
    EXPECT_EQ(factory->getOnlineDao(), second);
    EXPECT_EQ(factory->getHostDao(), vault);
    // ...unless its transfers were stopped (a stopped backup).
    const auto stopped = factory->newVaultOnlineBackupAction(L"Work", vault, rule);
    stopped->stop();
    EXPECT_TRUE(second->getDriver()->isStopped());
    factory->newVaultOnlineBackupAction(L"Work", vault, rule);
    EXPECT_NE(factory->getOnlineDao(), second);
    EXPECT_EQ(factory->getOnlineDao()->getRootPath(), path("Work"));
    EXPECT_FALSE(factory->getOnlineDao()->getDriver()->isStopped());

    // A backup roots its DAO at the given path and sets the three sides.
    const auto backup = factory->newOnlineBackupAction(L"Work", rule, {});
    EXPECT_EQ(factory->getOnlineDao()->getRootPath(), path("Work"));
    EXPECT_EQ(factory->getHostDao()->getRootId().getId(), L"OHRFS");
    EXPECT_EQ(factory->getDeviceDao()->getRootId().getId(), L"ODRFS");
    EXPECT_FALSE(backup->isRunning());

    // A fresh factory that holds no online DAO makes one for the vault.
    const std::shared_ptr<OrbeliActionFactory> fresh = newFactory();
    fresh->newOnlineLoginAction(L"alice@example.com", L"s3cret", L"");
    fresh->newVaultOnlineBackupAction(L"Vault", vault, rule);
    ASSERT_TRUE(fresh->getOnlineDao());
    EXPECT_EQ(fresh->getOnlineDao()->getRootPath(), path("Vault"));
}

class OnlineBackupRunTest : public OnlineBackupTest {
  protected:
    void SetUp() override
    {
        OnlineBackupTest::SetUp();
        withResource();
        top = scratch / "My Files";
        boost::filesystem::create_directories(top / "sub dir");
        files = {{top / "a b.txt", "hello"},
                 {top / "R\xc3\xa9sum\xc3\xa9 \xc3\xa9t\xc3\xa9.txt", "caf\xc3\xa9"},
                 {top / "sub dir" / "\xc3\xa7 c.bin", std::string(100000, '\x07')},
                 {top / "empty.txt", ""}};
        for (const auto& f : files)
            qx::test::writeFile(f.first, f.second);
        factory = newFactory();
        factory->newOnlineLoginAction(L"alice@example.com", L"s3cret", L"");
    }

    // Pushes a backup and waits for its end and the space refresh.
    std::shared_ptr<IOnlineBackupAction> run(const std::string& end = "online_backup_end")
    {
        from = seen.size();
        auto action = factory->newOnlineBackupAction(L"Work", ruleOf(top), {});
        onlineQueue->push(action);
        EXPECT_TRUE(waitFor(end, from));
        EXPECT_TRUE(waitFor("online_space", from));
        return action;
    }

    // The item statuses of the run, "BACKINGUP" and the like, in order.
    std::string itemStatuses() const
    {
        std::vector<std::string> statuses;
        for (const std::string& xml : eventsOf("online_backup_item_event", from)) {
            const std::size_t start = xml.find("<status>") + 8;
            statuses.push_back(xml.substr(start, xml.find("</status>") - start));
        }
        return join(statuses);
    }

    std::string onService(const path& local)
    {
        return "Work" + local.string();
    }

    ScratchFolder scratch;
    path top;
    std::vector<std::pair<path, std::string>> files;
    std::shared_ptr<OrbeliActionFactory> factory;
    std::size_t from = 0;
};

TEST_F(OnlineBackupRunTest, BacksUpATreeThenOnlyWhatChanged)
{
    const auto action = run();
    EXPECT_EQ(typesFrom(from), "online_pre_sync_begin,online_pre_sync_info,online_pre_sync_end,online_backup_begin,"
                               "online_backup_item_event,online_backup_end,online_space");
    EXPECT_EQ(join(eventsOf("online_backup_end", from)), "<event type=\"online_backup_end\"><status>0</status></event>");
    EXPECT_EQ(join(eventsOf("online_space", from)), "<event type=\"online_space\"><usedonlinespace>1024"
                                                    "</usedonlinespace><totalonlinespace>2048</totalonlinespace></event>");
    EXPECT_FALSE(action->isRunning());
    // Every file is held with its digest.
    const auto driver = factory->newFileDriver();
    for (const auto& f : files) {
        SCOPED_TRACE(f.first.string());
        EXPECT_EQ(driver->getFileMD5(onService(f.first)), qx::tools::Md5::compute(f.second));
    }
    EXPECT_EQ(storage.badSignatures(), 0);

    // Nothing changed: nothing is sent but the login, the parameters, the
    // resource's id and its tree (then the space refresh).
    requests();
    run();
    EXPECT_EQ(requests(), "login,getParameters,storage:getContainer,storage:getResource,storage:getContainerInfo");
    EXPECT_EQ(itemStatuses().find("BACKINGUP"), std::string::npos) << itemStatuses();
    EXPECT_EQ(itemStatuses().find("UPDATING"), std::string::npos) << itemStatuses();

    // One file changed: one upload, to a temporary name that then replaces
    // the old copy (moved beside it, renamed, the old one deleted).
    qx::test::writeFile(files[0].first, "hello, changed");
    run();
    EXPECT_EQ(requests(), "login,getParameters,storage:getContainer,storage:getResource,storage:putFile,"
                          "storage:moveFile,storage:renameFile,storage:deleteFile,storage:getContainerInfo");
    EXPECT_EQ(factory->newFileDriver()->getFileMD5(onService(files[0].first)),
              qx::tools::Md5::compute(std::string("hello, changed")));
}

TEST_F(OnlineBackupRunTest, StopDuringAnUpload)
{
    // The first upload's answer never comes: the transfer waits until stopped.
    storage.answerNextOf("putFile", HttpResponse::withFault(HttpResponse::Fault::Stall));
    from = seen.size();
    const auto action = factory->newOnlineBackupAction(L"Work", ruleOf(top), {});
    onlineQueue->push(action);
    ASSERT_TRUE(waitForRequest("putFile"));
    EXPECT_TRUE(action->isRunning());
    action->stop();
    EXPECT_FALSE(action->isRunning());
    ASSERT_TRUE(waitFor("online_backup_end", from));
    EXPECT_EQ(join(eventsOf("online_backup_end", from)), "<event type=\"online_backup_end\"><status>1</status></event>");
    EXPECT_FALSE(action->isRunning());
    EXPECT_TRUE(waitFor("online_space", from));
    // The stopped upload left nothing; the next run, with a new online DAO,
    // sends everything.
    run();
    EXPECT_EQ(join(eventsOf("online_backup_end", from)), "<event type=\"online_backup_end\"><status>0</status></event>");
    for (const auto& f : files)
        EXPECT_EQ(factory->newFileDriver()->getFileMD5(onService(f.first)), qx::tools::Md5::compute(f.second));
}

TEST_F(OnlineBackupRunTest, VaultForm)
{
    const auto rule = ruleOf(top);
    const auto store = std::make_shared<qx::diskfiledao::HostFileDao>(qx::dao::DaoId(L"SPFS"), rule, true, false);
    from = seen.size();
    const auto action = factory->newVaultOnlineBackupAction(L"Work", store, rule);
    onlineQueue->push(action);
    ASSERT_TRUE(waitFor("online_vault_end", from));
    ASSERT_TRUE(waitFor("online_space", from));
    EXPECT_EQ(typesFrom(from), "online_pre_sync_begin,online_pre_sync_info,online_pre_sync_end,online_backup_begin,"
                               "online_backup_item_event,online_vault_end,online_space");
    EXPECT_EQ(join(eventsOf("online_vault_end", from)), "<event type=\"online_vault_end\"><status>0</status></event>");
    for (const auto& f : files)
        EXPECT_EQ(factory->newFileDriver()->getFileMD5(onService(f.first)), qx::tools::Md5::compute(f.second));
}

// The application replaces its factory (a proxy change) while a backup of
// the old one runs: the run ends normally, the released factory is not kept
// alive and queues no space refresh. Clean under the thread sanitizer.
TEST_F(OnlineBackupRunTest, FactoryReplacedDuringARun)
{
    storage.answerNextOf("putFile", HttpResponse::withFault(HttpResponse::Fault::Stall));
    from = seen.size();
    const auto action = factory->newOnlineBackupAction(L"Work", ruleOf(top), {});
    onlineQueue->push(action);
    ASSERT_TRUE(waitForRequest("putFile"));
    const std::weak_ptr<OrbeliActionFactory> old = factory;
    factory = newFactory();
    EXPECT_TRUE(old.expired());
    action->stop();
    ASSERT_TRUE(waitFor("online_backup_end", from));
    ASSERT_TRUE(drainOnlineQueue());
    EXPECT_TRUE(eventsOf("online_space", from).empty());

    // The new factory's backups refresh the space again.
    factory->newOnlineLoginAction(L"alice@example.com", L"s3cret", L"");
    run();
    EXPECT_EQ(eventsOf("online_space", from).size(), 1u);
}

} // namespace
