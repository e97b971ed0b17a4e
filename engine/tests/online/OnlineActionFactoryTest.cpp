// The online action factory against the loopback account and storage
// services: what it builds before and after a login, and which online DAO
// it keeps.
// ctest-label: integration

#include "actions/ActionQueue.h"
#include "app/Application.h"
#include "events/EventQueue.h"
#include "online/IGetOnlineAccountSpaceAction.h"
#include "online/IOnlineLoginAction.h"
#include "options/EmptyTargetfactory.h"
#include "options/FilterFactory.h"
#include "options/SyncRule.h"
#include "orbeli/BrivekFileDao.h"
#include "orbeli/BrivekFileDriver.h"
#include "orbeli/OrbeliAccount.h"
#include "orbeli/OrbeliActionFactory.h"
#include "orbeli/OrbeliLoginAction.h"
#include "support/AccountServiceFake.h"
#include "support/HttpsTestService.h"
#include "support/OnlineTestInstallation.h"
#include "support/Sandbox.h"
#include "support/StorageServiceFake.h"
#include "OnlineTestSupport.h"

#include <boost/filesystem/path.hpp>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>
#include <memory>

using qx::orbeli::BrivekFileDao;
using qx::orbeli::OrbeliActionFactory;
using qx::test::AccountServiceFake;
using qx::test::HttpRequest;
using qx::test::HttpsTestService;
using qx::test::OnlineTestInstallation;
using qx::test::StorageServiceFake;
using qx::test::outcomeOf;
typedef boost::filesystem::path path;

namespace {

const char* const kNoLogin = "logic: No onlineLoginAction available, call newOnlineLoginAction() before";

std::shared_ptr<const qx::options::SyncRule> emptyRule()
{
    return std::make_shared<qx::options::SyncRule>(
        qx::options::SyncRuleType::FILE, std::make_shared<qx::options::EmptyTargetfactory>(),
        std::make_shared<qx::options::FilterFactory>(), qx::options::SyncRuleLocation::ONLINE);
}

class ActionFactoryTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        installation.pointAt(service.baseUrl());
        accounts.addAccount("alice@example.com", "s3cret", "C1", "S1", "uat-1");
        storage.addResource("Backup");
        factory = std::make_shared<OrbeliActionFactory>(queue, onlineQueue, OnlineTestInstallation::kPartnerId, "3");
    }

    // The methods received since the last call ("storage:" for the storage
    // service), in order.
    std::string requests()
    {
        std::string text;
        for (const HttpRequest& r : service.requests())
            text += (text.empty() ? "" : ",") + std::string(r.path == AccountServiceFake::kPath ? "" : "storage:") +
                    r.parameter("method");
        service.clearLog();
        return text;
    }

    OnlineTestInstallation installation;
    HttpsTestService service{installation.serverCertificate()};
    AccountServiceFake accounts{service, OnlineTestInstallation::kWebKey, OnlineTestInstallation::kPartnerId};
    StorageServiceFake storage{service, OnlineTestInstallation::kStorageKey, "S1"};
    std::shared_ptr<qx::events::EventQueue> queue = std::make_shared<qx::events::EventQueue>();
    std::shared_ptr<qx::actions::ActionQueue> onlineQueue = std::make_shared<qx::actions::ActionQueue>();
    std::shared_ptr<OrbeliActionFactory> factory;
};

TEST_F(ActionFactoryTest, NothingThatNeedsALoginIsBuiltBeforeOne)
{
    accounts.setPartnerParameter("BACKUP_RESOURCE", "Backup");
    const std::function<void()> operations[] = {
        [&] { factory->getDao(L"Work", emptyRule()); },
        [&] { factory->newFileDriver(); },
        [&] { factory->newOnlineBackupAction(L"Work", emptyRule(), {}); },
    };
    for (const auto& operation : operations)
        EXPECT_EQ(outcomeOf(operation), kNoLogin);
    EXPECT_FALSE(factory->getOnlineDao());

    // Those that need no login send nothing either.
    factory->newGetOnlineUrlsAction();
    factory->newGetOnlineAccountSpaceAction();
    factory->newCreateAccountAction(L"a", L"b", L"0x1", L"0x2", false, false, L"fr_FR", "", L"");
    EXPECT_EQ(requests(), "");
    EXPECT_TRUE(qx::test::drained(*queue).empty());
}

TEST_F(ActionFactoryTest, LoginRefusedOrNoBackupResource)
{
    // The account logs in but has no resource for backups.
    factory->newOnlineLoginAction(L"alice@example.com", L"s3cret", L"");
    EXPECT_EQ(outcomeOf([&] { factory->getDao(L"Work", emptyRule()); }), "logic: BACKUP_RESOURCE not available");
    EXPECT_EQ(requests(), "login,getParameters");
    EXPECT_FALSE(factory->getOnlineDao());

    // A refused login leaves with its own exception, after its end event.
    accounts.setPartnerParameter("BACKUP_RESOURCE", "Backup");
    const auto login = factory->newOnlineLoginAction(L"alice@example.com", L"wrong", L"");
    EXPECT_EQ(factory->getCurrentLoginAction(), login);
    EXPECT_EQ(outcomeOf([&] { factory->newFileDriver(); }), "engine 0: Online login failed");
    EXPECT_EQ(qx::test::drained(*queue),
              std::vector<std::string>{
                  "<event type=\"online_set_credential_end_event\"><status>INVALID_PWD</status></event>"});
    EXPECT_EQ(requests(), "login");
    EXPECT_FALSE(factory->getOnlineDao());
}

TEST_F(ActionFactoryTest, OnlineDaosAndDrivers)
{
    accounts.setPartnerParameter("BACKUP_RESOURCE", "Backup");
    factory->newOnlineLoginAction(L"alice@example.com", L"s3cret", L"");
    // Every action shares the factory's one client, now logged in.
    EXPECT_EQ(factory->getCurrentLoginAction()->getOrbeliAccount(), factory->getOrbeliAccount());

    const auto first = std::dynamic_pointer_cast<BrivekFileDao>(factory->getDao(L"Work", emptyRule()));
    const auto second = std::dynamic_pointer_cast<BrivekFileDao>(factory->getDao(L"Other", emptyRule()));
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    EXPECT_EQ(factory->getOnlineDao(), second);
    EXPECT_EQ(second->getRootPath(), path());
    EXPECT_EQ(second->getRootId().getId(), L"OSRFS");
    // Each logs in again; the driver asks for the resource's id.
    EXPECT_EQ(requests(), "login,getParameters,storage:getContainer,login,getParameters,storage:getContainer");
    EXPECT_EQ(factory->getOrbeliAccount()->getStorageId(), "S1");

    // A driver of the same resource, not kept.
    const auto driver = std::dynamic_pointer_cast<qx::orbeli::BrivekFileDriver>(factory->newFileDriver());
    ASSERT_TRUE(driver);
    EXPECT_EQ(driver->getResourceId(), second->getDriver()->getResourceId());
    EXPECT_EQ(factory->getOnlineDao(), second);
    EXPECT_EQ(requests(), "login,getParameters,storage:getContainer");

    // The space refresh the end of a backup queues.
    factory->syncEndCallBack();
    const auto refresh = onlineQueue->pop();
    ASSERT_TRUE(std::dynamic_pointer_cast<qx::online::IGetOnlineAccountSpaceAction>(refresh));
    refresh->execute();
    EXPECT_EQ(qx::test::drained(*queue).size(), 1u);
}

// The factory the application hands out is this service's: over the
// application's event queue and online queue, with the product line's
// partner id and the product identifier the engine was started with.
TEST_F(ActionFactoryTest, TheApplicationHandsOutThisServicesFactory)
{
    storage.setSpace("1024", "2048");
    qxtest::TempDir data;
    struct Disposal {
        ~Disposal() { qx::app::Application::dispose(); }
    } disposal;
    qx::app::Application& app = qx::app::Application::getInstance();
    app.start(data.wpath(), L"PID-7", L"1.0");
    const auto made = std::dynamic_pointer_cast<OrbeliActionFactory>(app.newOnlineActionFactory());
    ASSERT_TRUE(made);
    EXPECT_NE(app.newOnlineActionFactory(), made);
    EXPECT_EQ(made->getOrbeliAccount()->getPartnerId(), OnlineTestInstallation::kPartnerId);
    EXPECT_EQ(requests(), "");

    // A refused login reports into the application's queue.
    EXPECT_EQ(outcomeOf([&] { made->newOnlineLoginAction(L"alice@example.com", L"wrong", L"")->execute(); }),
              "engine 0: Online login failed");
    std::string refusal;
    while (const auto event = app.getEventQueue()->pop())
        if (event->getType() == "online_set_credential_end_event")
            refusal = qx::test::xmlOf(*event);
    EXPECT_EQ(refusal, "<event type=\"online_set_credential_end_event\"><status>INVALID_PWD</status></event>");
    made->newOnlineLoginAction(L"alice@example.com", L"s3cret", L"")->execute();
    // The space refresh after a backup runs on the application's online
    // worker and reports into its event queue.
    made->syncEndCallBack();
    std::string space;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (space.empty() && std::chrono::steady_clock::now() < until) {
        const auto event = app.getEventQueue()->pop();
        if (!event)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        else if (event->getType() == "online_space")
            space = qx::test::xmlOf(*event);
    }
    EXPECT_NE(space.find("1024"), std::string::npos) << space;

    made->newCreateAccountAction(L"dave@example.com", L"pw", L"", L"0x5678", false, false, L"fr_FR", "", L"")
        ->execute();
    std::string productIds;
    for (const HttpRequest& r : service.requests())
        if (r.parameter("method") == "createAccount")
            productIds += r.parameter("productId") + ";";
    EXPECT_EQ(productIds, "PID-7;");
}

} // namespace
