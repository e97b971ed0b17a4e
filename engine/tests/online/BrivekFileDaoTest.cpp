// The online file DAO against the loopback storage fake: ids, parent ids and
// DAO paths, the root's children (the service's top level and the targets'
// folders created on the service once), and where a walk starts.
// ctest-label: integration

#include "orbeli/BrivekFileDao.h"

#include "dao/DaoIterator.h"
#include "filedao/FileDaoTools.h"
#include "filedao/RefusedItem.h"
#include "options/EmptyTargetfactory.h"
#include "options/FilterFactory.h"
#include "options/SyncRule.h"
#include "options/TargetCollection.h"
#include "orbeli/BrivekFileDriver.h"
#include "support/HttpsTestService.h"
#include "support/OnlineTestInstallation.h"
#include "support/ScratchFolder.h"
#include "support/StorageServiceFake.h"
#include "tools/Strings.h"
#include "OnlineTestSupport.h"

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using qx::orbeli::BrivekFileDao;
using qx::test::HttpRequest;
using qx::test::HttpsTestService;
using qx::test::OnlineTestInstallation;
using qx::test::StorageServiceFake;
using qx::test::outcomeOf;
typedef boost::filesystem::path path;

namespace {

std::shared_ptr<qx::options::SyncRule> ruleOf(const std::vector<std::string>& targets)
{
    auto rule = std::make_shared<qx::options::SyncRule>(
        qx::options::SyncRuleType::FILE, std::make_shared<qx::options::EmptyTargetfactory>(),
        std::make_shared<qx::options::FilterFactory>(), qx::options::SyncRuleLocation::ONLINE);
    for (const std::string& uri : targets)
        rule->getTargetCollection()->includeUri(qx::tools::widen(uri));
    return rule;
}

std::string join(const std::list<std::shared_ptr<qx::dao::IBusinessObject>>& items)
{
    std::string text;
    for (const auto& item : items)
        text += (text.empty() ? "" : ",") + item->getId();
    return text;
}

class FileDaoTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        installation.pointAt(service.baseUrl());
        resource = fake.addResource("Backup");
    }

    std::unique_ptr<BrivekFileDao> dao(const std::vector<std::string>& targets = {}, const std::string& root = "")
    {
        return std::unique_ptr<BrivekFileDao>(new BrivekFileDao(path(root), L"OSRFS", ruleOf(targets), "Backup", "1234"));
    }

    // The requests since the log was last cleared: "method name" each.
    std::string requests()
    {
        std::string text;
        for (const HttpRequest& r : service.requests()) {
            text += (text.empty() ? "" : ",") + r.parameter("method");
            if (r.hasParameter("foldername"))
                text += " " + r.parameter("foldername");
        }
        return text;
    }

    OnlineTestInstallation installation;
    HttpsTestService service{installation.serverCertificate()};
    StorageServiceFake fake{service, OnlineTestInstallation::kStorageKey, "1234"};
    std::string resource;
};

TEST_F(FileDaoTest, IdsAndParentIds)
{
    std::unique_ptr<BrivekFileDao> plain = dao();
    std::unique_ptr<BrivekFileDao> rooted = dao({}, "/backup");
    const struct {
        const BrivekFileDao* dao;
        const char* path;
        const char* id;
    } ids[] = {
        {plain.get(), "", "/"},
        {plain.get(), "/", "/"},
        {plain.get(), "/Users/ann/a.txt", "/USERS/ANN/A.TXT/"},
        {plain.get(), "Users/ann/", "/USERS/ANN/"},
        {plain.get(), "/Users/./ann/../bob//c", "/USERS/BOB/C/"},
        {plain.get(), "/../../etc", "/ETC/"}, // never above "/"
        {plain.get(), "/\xC3\xA9t\xC3\xA9/x", "/\xC3\xA9T\xC3\xA9/X/"}, // a to z only
        {rooted.get(), "/backup/Users", "/USERS/"},
        {rooted.get(), "/BACKUP/Users", "/USERS/"},
        {rooted.get(), "/backup", "/"},
        {rooted.get(), "/backupX/y", "/BACKUPX/Y/"}, // not below the root path
        {rooted.get(), "/Users", "/USERS/"},
    };
    for (const auto& c : ids)
        EXPECT_EQ(c.dao->getIdFromFullPath(c.path), c.id) << c.path;
    EXPECT_EQ(outcomeOf([&] { plain->getIdFromFullPath("/bad\xFF"); }).substr(0, 7), "file 5:");

    const struct {
        const char* id;
        const char* parent;
    } parents[] = {
        {"/USERS/", ""}, {"/USERS/ANN/", "/USERS/"}, {"/USERS/ANN/A.TXT/", "/USERS/ANN/"}, {"/", ""}, {"", ""},
    };
    for (const auto& c : parents)
        EXPECT_EQ(plain->computeParentId(c.id), c.parent) << c.id;

    const struct {
        const BrivekFileDao* dao;
        const char* host;
        const char* daoPath;
    } paths[] = {
        {plain.get(), "/Users/ann", "/Users/ann"},
        {rooted.get(), "/Users/ann", "/backup/Users/ann"},
    };
    for (const auto& c : paths) {
        EXPECT_EQ(c.dao->makeDaoPath(c.host).string(), c.daoPath);
        EXPECT_EQ(c.dao->unMakeDaoPath(c.daoPath).string(), c.host);
    }
    EXPECT_EQ(rooted->unMakeDaoPath("/elsewhere/x").string(), "");
}

TEST_F(FileDaoTest, FirstRootReadCreatesTheTargetsFoldersOnce)
{
    fake.addFolder(resource, "Existing");
    fake.addFile(resource, "loose.txt", "x");
    qx::test::ScratchFolder scratch;
    boost::filesystem::create_directories(scratch / "docs");
    boost::filesystem::create_directories(scratch / "pics");
    boost::filesystem::create_directories(scratch / "one");
    qx::test::writeFile(scratch / "one" / "file.txt", "f");
    const std::vector<std::string> targets = {(scratch / "docs").string(), (scratch / "pics").string(),
                                              (scratch / "one" / "file.txt").string()};
    // The scratch folder's path, as folders the service will hold.
    std::vector<std::string> names;
    for (const path& part : scratch.path().relative_path())
        names.push_back(part.string());
    const std::string topId = "/" + qx::filedao::daotools::upperAZ(names.front()) + "/";
    std::vector<std::string> top = {"/EXISTING/", "/LOOSE.TXT/", topId};
    std::sort(top.begin(), top.end()); // children come in id order
    const std::string children = top[0] + "," + top[1] + "," + top[2];

    std::unique_ptr<BrivekFileDao> online = dao(targets);
    service.clearLog();
    EXPECT_EQ(join(online->getChildren("")), children);
    // Two targets share every folder above them: each is created once,
    // from the top down; the file target's folder stands for it.
    std::string above = "getResource,createTopFolder " + names.front();
    for (std::size_t i = 1; i < names.size(); ++i)
        above += ",createFolder " + names[i];
    const std::string sent = requests();
    ASSERT_EQ(sent.substr(0, above.size()), above);
    std::vector<std::string> rest;
    for (std::size_t at = above.size(); at < sent.size();) {
        const std::size_t end = std::min(sent.find(',', at + 1), sent.size());
        rest.push_back(sent.substr(at + 1, end - at - 1));
        at = end;
    }
    std::sort(rest.begin(), rest.end()); // in the rule's order of targets
    EXPECT_EQ(rest, (std::vector<std::string>{"createFolder docs", "createFolder one", "createFolder pics"}));
    EXPECT_TRUE(online->getItem(online->getIdFromFullPath(scratch / "docs")));
    EXPECT_TRUE(online->getItem(online->getIdFromFullPath(scratch / "one")));
    EXPECT_FALSE(online->getItem(online->getIdFromFullPath(scratch / "one" / "file.txt")));

    // Read again: nothing more. A new DAO finds them on the service.
    service.clearLog();
    online->getChildren("");
    std::unique_ptr<BrivekFileDao> next = dao(targets);
    EXPECT_EQ(join(next->getChildren("")), children);
    EXPECT_EQ(requests(), "getContainer,getResource");
    EXPECT_EQ(online->getParentId(topId), "");
}

TEST_F(FileDaoTest, TopLevelNamesThatShareAnId)
{
    fake.addFolder(resource, "Docs");
    fake.addFolder(resource, "DOCS");
    fake.addFile(resource, "a.txt", "x");
    std::unique_ptr<BrivekFileDao> online = dao();
    std::string ids;
    for (const std::string& id : online->readChildren(std::string()))
        ids += (ids.empty() ? "" : ",") + id;
    EXPECT_EQ(ids, "/A.TXT/,/DOCS~clash~Docs/,/DOCS/");
    EXPECT_TRUE(std::dynamic_pointer_cast<qx::filedao::RefusedItem>(online->getItem("/DOCS~clash~Docs/")));
    EXPECT_FALSE(std::dynamic_pointer_cast<qx::filedao::RefusedItem>(online->getItem("/DOCS/")));
    EXPECT_EQ(online->getItem("/DOCS/")->getUri(), "/DOCS");
}

TEST_F(FileDaoTest, TargetableWhenTheOnlineTreeHoldsIt)
{
    const std::string docs = fake.addFolder(resource, "Docs");
    fake.addFile(docs, "a.txt", "x");
    std::unique_ptr<BrivekFileDao> online = dao();
    EXPECT_TRUE(online->isPathTargetable("/Docs"));
    EXPECT_TRUE(online->isPathTargetable("/Docs/a.txt"));
    EXPECT_FALSE(online->isPathTargetable("/Docs/b.txt"));
    EXPECT_FALSE(online->isPathTargetable("/docs")); // names keep their letter case on the service
}

TEST_F(FileDaoTest, WalkStartsAtTheTargetsElseAtTheRoot)
{
    const std::string docs = fake.addFolder(resource, "Docs");
    fake.addFile(docs, "a.txt", "x");
    fake.addFolder(resource, "Other");
    qx::test::ScratchFolder scratch;
    auto walk = [](const BrivekFileDao& d) {
        std::string text;
        for (qx::dao::DaoIterator it = d.begin(); it != d.end(); ++it)
            text += (text.empty() ? "" : ",") + (*it)->getId();
        return text;
    };
    // No target resolves to an item: every child of the root.
    EXPECT_EQ(walk(*dao({})), "/DOCS/,/DOCS/A.TXT/,/OTHER/");
    // A target's folder, created on first read, is where the walk starts.
    const std::unique_ptr<BrivekFileDao> targeted = dao({(scratch / "docs").string()});
    boost::filesystem::create_directories(scratch / "docs");
    EXPECT_EQ(walk(*targeted), targeted->getIdFromFullPath(scratch / "docs"));
}

TEST_F(FileDaoTest, TargetsThatCannotBeCreated)
{
    qx::test::ScratchFolder scratch;
    boost::filesystem::create_directories(scratch / "docs");
    std::unique_ptr<BrivekFileDao> online = dao({(scratch / "docs").string()});
    fake.answerNextOf("createTopFolder", qx::test::HttpResponse::ok("<StorageError><Code>AccessDenied</Code>"
                                                                    "<Message>read only</Message></StorageError>"));
    EXPECT_EQ(outcomeOf([&] { online->readChildren(std::string()); }), "storage: createTopFolder read only");
    // A listing that fails keeps quiet; the targets still get their folders.
    std::unique_ptr<BrivekFileDao> second = dao({(scratch / "docs").string()});
    fake.answerNextOf("getResource", qx::test::HttpResponse::withStatus(502, "<html>Bad Gateway</html>"));
    service.clearLog();
    std::list<std::string> children;
    EXPECT_EQ(outcomeOf([&] { children = second->readChildren(std::string()); }), "ok");
    EXPECT_EQ(requests().substr(0, 40), "getResource,getResource,createTopFolder ");
    EXPECT_EQ(children.size(), 1u);
}

} // namespace
