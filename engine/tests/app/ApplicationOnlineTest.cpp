// The application's online work against the loopback account and storage
// services: logins and the account on the current profile, account
// creation (also with a new profile), space, countries and links, an
// edition without online service, online backups with their stop and
// log-off, uploads of dropped items and their stop, and the GUI's HTTP
// requests on the network queue.
// ctest-label: integration

#include "actions/ActionTestSupport.h"
#include "app/AppFixture.h"

#include "app/PasswordManager.h"
#include "dao/Cypher.h"
#include "dao/CypheredStreamFactory.h"
#include "dao/IInputStream.h"
#include "dao/MemoryInputStream.h"
#include "encrypt/AES128CryptoAlgorithm.h"
#include "online/OnlineAccount.h"
#include "support/AccountServiceFake.h"
#include "support/HttpsTestService.h"
#include "support/OnlineTestInstallation.h"
#include "support/StorageServiceFake.h"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <functional>
#include <regex>
#include <utility>

using qx::test::AccountServiceFake;
using qx::test::HttpRequest;
using qx::test::HttpResponse;
using qx::test::HttpsTestService;
using qx::test::OnlineTestInstallation;
using qx::test::StorageServiceFake;

namespace {

// "ok", or "<kind>: <what>" of the exception the call threw.
std::string outcomeOf(const std::function<void()>& call)
{
    try {
        call();
        return "ok";
    } catch (const std::invalid_argument& e) {
        return std::string("invalid: ") + e.what();
    } catch (const std::logic_error& e) {
        return std::string("logic: ") + e.what();
    } catch (const std::exception& e) {
        return std::string("other: ") + e.what();
    }
}

class OnlineAppTest : public AppFixture {
  protected:
    OnlineAppTest()
    {
        installation.pointAt(service.baseUrl());
        accounts.addAccount("alice@example.com", "s3cret", "C1", "S1", "uat-1");
        resource = storage.addResource("Backup");
        storage.setSpace("1024", "2048");
    }
    // The application goes before the services it talks to.
    ~OnlineAppTest() override { Application::dispose(); }

    void withResource() { accounts.setPartnerParameter("BACKUP_RESOURCE", "Backup"); }

    // Started, with the profile "Plain" open, backing up the folder
    // source/ (a.txt, sub/b.txt) and without online rules.
    void openProfile()
    {
        ASSERT_EQ(start(), "engine_starting engine_started");
        ASSERT_TRUE(app().createProfile(L"Plain", L"", L""));
        app().setCurrentProfile(L"Plain", L"");
        ASSERT_EQ(waitFor("profile_loaded"), "profile_loaded") << m_last["exception"];
        ::mkdir(m_source.c_str(), 0755);
        ::mkdir((m_source + "/sub").c_str(), 0755);
        writeFile(m_source + "/a.txt", "plain alpha");
        writeFile(m_source + "/sub/b.txt", "plain bravo");
        app().updateCurrentProfile(edited([&](qx::options::Options& o) {
            const auto rule = o.getSyncRule(qx::options::FILE, qx::options::LOCAL);
            rule->getFilters().clear();
            rule->getTargetCollection()->clear();
            rule->getTargetCollection()->includeUri(W(m_source));
            o.getSyncRules().remove_if([](const std::shared_ptr<qx::options::SyncRule>& r) {
                return r->getLocation() == qx::options::ONLINE;
            });
        }));
        pending();
        service.clearLog();
    }

    void logIn()
    {
        app().setOnlineCredential(L"alice@example.com", L"s3cret", L"");
        ASSERT_EQ(pending(), "online_set_credential_begin_event online_set_credential_end_event");
        ASSERT_NE(m_last["online_set_credential_end_event"].find("SUCCESS"), std::string::npos);
        service.clearLog();
    }

    // The methods received since the last call ("storage:" for the storage
    // service), in order; the log is cleared.
    std::string methods()
    {
        std::string out;
        for (const HttpRequest& r : service.requests())
            out += std::string(out.empty() ? "" : ",") + (r.path == AccountServiceFake::kPath ? "" : "storage:") +
                   r.parameter("method");
        service.clearLog();
        return out;
    }

    bool requested(const std::string& method)
    {
        return qx::test::waitUntil([&] {
            for (const HttpRequest& r : service.requests())
                if (r.parameter("method") == method)
                    return true;
            return false;
        });
    }

    // Runs everything queued on the online queue so far, then answers.
    void drainOnline() { drain(app().getOnlineActionQueue()); }

    // Puts a file of that content and modification time into the current
    // vault profile's vault through a drop, and waits for its end.
    void secure(const std::string& name, const std::string& content, std::time_t modified)
    {
        const std::string drop = m_dir / "vaultdrop";
        boost::filesystem::create_directories(drop);
        writeFile(drop + "/" + name, content);
        boost::filesystem::last_write_time(drop + "/" + name, modified);
        std::string target = "/" + qx::tools::narrow(app().getCurrentProfileName()) + "/";
        std::transform(target.begin(), target.end(), target.begin(), [](unsigned char ch) { return std::toupper(ch); });
        app().secureDroppedItems(target, {{W(drop), {std::make_shared<std::string>(drop + "/" + name)}}});
        ASSERT_NE(waitFor("sync_end").find("sync_end"), std::string::npos);
        ASSERT_NE(m_last["sync_end"].find("COMPLETE"), std::string::npos) << m_last["sync_end"];
        pending();
    }

    // Runs the current profile's vault online backup to its end; the
    // number of files it sent.
    int runVaultBackup()
    {
        service.clearLog();
        app().startOnlineVaultBackup();
        const std::string seen = waitFor("online_vault_end");
        EXPECT_NE(m_last["online_vault_end"].find("<status>0</status>"), std::string::npos)
            << seen << m_last["online_vault_end"];
        int sent = 0;
        for (const HttpRequest& r : service.requests())
            if (r.parameter("method") == "putFile" || r.parameter("method") == "putTopFile")
                ++sent;
        drainOnline();
        pending();
        service.clearLog();
        return sent;
    }

    // The files the service holds for an enciphered vault, as
    // "<name>=<content>" deciphered with the current profile's vault key,
    // sorted; a name or content that the service holds in the clear fails
    // the test.
    std::vector<std::string> storedContents()
    {
        const auto manager = app().getProfile().getPasswordManager();
        EXPECT_TRUE(manager);
        if (!manager)
            return {};
        const auto cipher = manager->createMasterKeyCipher([](const std::string& key) {
            return std::make_shared<qx::encrypt::AES128CryptoAlgorithm>(key);
        });
        const auto cypher = std::make_shared<qx::dao::Cypher>(
            [cipher](unsigned char* p, unsigned long n) { cipher->crypt(p, n); },
            [cipher](unsigned char* p, unsigned long n) { cipher->decrypt(p, n); }, cipher->getChunkSize());
        const auto decipher = [&cypher](const std::string& stored) {
            const auto in = qx::dao::CypheredStreamFactory::newCypheredInputStream(
                cypher, std::make_shared<qx::dao::MemoryInputStream>(stored));
            std::string plain;
            char buffer[4096];
            for (int n; (n = in->read(buffer, sizeof buffer)) > 0;)
                plain.append(buffer, n);
            return plain;
        };
        std::vector<std::string> files;
        for (int id = 100; id < 400; ++id) {
            const std::string key = std::to_string(id);
            const std::string stored = storage.contentOf(key);
            if (storage.nameOf(key).empty() || storage.md5Of(key).empty())
                continue;
            const std::string name = storage.nameOf(key);
            EXPECT_EQ(name.find("Secret"), std::string::npos) << name;
            EXPECT_EQ(stored.find("vault bytes"), std::string::npos) << "a plain content reached the service";
            files.push_back(decipher(qx::tools::hexaToString(name)) + "=" + decipher(stored));
        }
        std::sort(files.begin(), files.end());
        return files;
    }

    std::string accountLogin()
    {
        const auto account = app().getProfile().getProfileInfo()->getOnlineAccount();
        return account ? qx::tools::narrow(account->getLogin()) : "(none)";
    }

    OnlineTestInstallation installation;
    HttpsTestService service{installation.serverCertificate()};
    AccountServiceFake accounts{service, OnlineTestInstallation::kWebKey, OnlineTestInstallation::kPartnerId};
    StorageServiceFake storage{service, OnlineTestInstallation::kStorageKey, "S1"};
    std::string resource;
    std::string m_source = m_dir / "source";
};

TEST_F(OnlineAppTest, LoginsWithGivenAndStoredCredentials)
{
    withResource();
    storage.addFolder(resource, "Shared");
    openProfile();
    const std::string begin = "online_set_credential_begin_event online_set_credential_end_event";

    // An empty password: refused before anything is sent.
    app().setOnlineCredential(L"alice@example.com", L"", L"");
    EXPECT_EQ(pending(), begin);
    EXPECT_NE(m_last["online_set_credential_end_event"].find("<status>FAILED</status>"), std::string::npos);
    EXPECT_EQ(methods(), "");

    // A refused login: the login's own end event, no account.
    app().setOnlineCredential(L"alice@example.com", L"wrong", L"");
    EXPECT_EQ(pending(), begin);
    EXPECT_NE(m_last["online_set_credential_end_event"].find("<status>INVALID_PWD</status>"), std::string::npos);
    EXPECT_EQ(methods(), "login");
    EXPECT_EQ(accountLogin(), "(none)");

    // Good credentials on a profile without online rule: the account, the
    // rebuilt rule and a browsable online DAO.
    app().setOnlineCredential(L"alice@example.com", L"s3cret", L"");
    EXPECT_EQ(pending(), begin);
    const std::string& end = m_last["online_set_credential_end_event"];
    EXPECT_NE(end.find("<status>SUCCESS</status>"), std::string::npos) << end;
    EXPECT_NE(end.find("<profile>"), std::string::npos) << end;
    EXPECT_NE(end.find("alice@example.com"), std::string::npos) << end;
    EXPECT_EQ(accountLogin(), "alice@example.com");
    EXPECT_EQ(app().getProfile().getProfileInfo()->getOnlineAccount()->getProviderID(),
              static_cast<std::uint32_t>(app().getCapabilities().provider));
    EXPECT_TRUE(app().getOptions()->getSyncRule(qx::options::FILE, qx::options::ONLINE));
    const auto online = app().getDao(L"OSRFS");
    ASSERT_TRUE(online);
    std::string uris;
    for (const auto& child : online->getChildren(""))
        uris += child->getUri() + " ";
    EXPECT_NE(uris.find("Shared"), std::string::npos) << uris;
    methods();

    // Stored credentials: the profile's account logs in again.
    app().setOnlineLoginInfo(L"", L"", L"");
    EXPECT_EQ(pending(), "online_set_credential_end_event");
    EXPECT_NE(m_last["online_set_credential_end_event"].find("SUCCESS"), std::string::npos);
    EXPECT_EQ(methods(), "login");

    // Another account's stored password no longer fits: the login's reason,
    // then FAILED.
    accounts.addAccount("bob@example.com", "other", "C2", "S2", "uat-2");
    app().setOnlineLoginInfo(L"bob@example.com", L"s3cret", L"");
    EXPECT_EQ(pending(), "online_set_credential_end_event online_set_credential_end_event");
    EXPECT_NE(m_last["online_set_credential_end_event"].find("FAILED"), std::string::npos);
    EXPECT_EQ(accountLogin(), "alice@example.com");
}

TEST_F(OnlineAppTest, AccountCreationAndAProfileWithANewAccount)
{
    ASSERT_EQ(start(), "engine_starting engine_started");
    // No profile made current yet: the profile with an account makes the
    // online factory itself.
    EXPECT_EQ(outcomeOf([&] { app().getOnlineAccountSpace(); }), "logic: onlineFactory_ is null");
    ASSERT_TRUE(app().createProfileWithOnlineAccount(L"Bob", L"bob@example.com", L"pw", L"en", L"", L""));
    EXPECT_NE(waitFor("online_set_credential_end_event").find("create_online_account_end_event"), std::string::npos);
    EXPECT_NE(m_last["online_set_credential_end_event"].find("SUCCESS"), std::string::npos);
    EXPECT_EQ(methods(), "createAccount,setUserParameters,login");
    EXPECT_TRUE(accounts.hasAccount("bob@example.com"));
    // Bob is not the open profile: the account was written into it.
    const auto stored = app().getProfile(L"Bob").getProfileInfo()->getOnlineAccount();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->getLogin(), L"bob@example.com");
    EXPECT_EQ(stored->getPassword(), L"pw");

    // A later creation, with item code "0": the default item code is sent,
    // and nobody logs in.
    app().createAccount(L"carol@example.com", L"pw", L"en", L"FR", L"0", true, false);
    waitFor("create_online_account_end_event");
    drainOnline();
    const std::vector<HttpRequest> sent = service.requests();
    ASSERT_EQ(methods(), "createAccount,setUserParameters");
    EXPECT_EQ(sent.front().parameter("itemCode"), qx::coreres::CoreRes::getDefaultItemCode());
    EXPECT_EQ(sent.front().hasParameter("itemCode"), !qx::coreres::CoreRes::getDefaultItemCode().empty());
    EXPECT_EQ(pending().find("online_set_credential"), std::string::npos);

    // An existing profile: false, nothing sent.
    EXPECT_FALSE(app().createProfileWithOnlineAccount(L"Bob", L"dave@example.com", L"pw", L"en", L"", L""));
    drainOnline();
    EXPECT_EQ(methods(), "");
}

TEST_F(OnlineAppTest, SpaceCountriesAndLinks)
{
    withResource();
    accounts.setSlaCountries({"FR", "DE"});
    openProfile();
    logIn();
    EXPECT_EQ(app().getOnlineAccountSpace(), (std::pair<std::uint64_t, std::uint64_t>(1024, 2048)));
    const std::string countries = qx::tools::narrow(app().listCountriesForSLA());
    EXPECT_NE(countries.find("FR"), std::string::npos) << countries;
    EXPECT_NE(countries.find("DE"), std::string::npos) << countries;

    // The services gone: (0, 0), empty links, the countries' error.
    service.stop();
    EXPECT_EQ(app().getOnlineAccountSpace(), (std::pair<std::uint64_t, std::uint64_t>(0, 0)));
    EXPECT_EQ(app().getLoginLink(), L"");
    EXPECT_EQ(app().getMyAccountLink(), L"");
    EXPECT_EQ(app().getOnlineSearchLink(true), L"");
    EXPECT_EQ(app().getOnlinePurchaseLink(false), L"");
    EXPECT_NE(outcomeOf([&] { app().listCountriesForSLA(); }), "ok");
}

TEST_F(OnlineAppTest, AnEditionWithoutOnlineServiceRefusesOnlineWork)
{
    ScopedBranding branding(L"CUBEFORGE");
    openProfile();
    const std::string refused = "logic: No online service available for this branding";
    const std::vector<std::pair<const char*, std::function<void()>>> calls = {
        {"setOnlineCredential", [&] { app().setOnlineCredential(L"alice@example.com", L"s3cret", L""); }},
        {"setOnlineLoginInfo", [&] { app().setOnlineLoginInfo(L"", L"", L""); }},
        {"getOnlineAccountSpace", [&] { app().getOnlineAccountSpace(); }},
        {"getLoginLink", [&] { app().getLoginLink(); }},
        {"getMyAccountLink", [&] { app().getMyAccountLink(); }},
        {"getOnlineSearchLink", [&] { app().getOnlineSearchLink(true); }},
        {"getOnlinePurchaseLink", [&] { app().getOnlinePurchaseLink(true); }},
        {"startOnlineSync", [&] { app().startOnlineSync(); }},
    };
    for (const auto& call : calls)
        EXPECT_EQ(outcomeOf(call.second), refused) << call.first;
    EXPECT_EQ(outcomeOf([&] { app().createAccount(L"x@example.com", L"pw", L"en", L"", L"", false, false); }), "ok");
    drainOnline();
    EXPECT_EQ(methods(), "");
    EXPECT_EQ(pending(), "");
}

TEST_F(OnlineAppTest, OnlineBackupStartsRunsAndStops)
{
    withResource();
    openProfile();

    // No account: nothing.
    app().startOnlineSync();
    drainOnline();
    EXPECT_EQ(methods(), "");
    EXPECT_EQ(pending(), "");

    logIn();
    storage.answerNextOf("putFile", HttpResponse::withFault(HttpResponse::Fault::Stall));
    app().startOnlineSync();
    ASSERT_TRUE(requested("putFile"));
    EXPECT_TRUE(app().isOnlineBackupRunning());
    // A second start while it runs sends and queues nothing.
    methods();
    app().startOnlineSync();
    EXPECT_EQ(methods(), "");
    app().stopOnlineSync();
    EXPECT_FALSE(app().isOnlineBackupRunning());
    waitFor("online_backup_end");
    EXPECT_NE(m_last["online_backup_end"].find("<status>1</status>"), std::string::npos) << m_last["online_backup_end"];
    drainOnline();

    // The next one runs to its end and the service holds the files.
    pending();
    app().startOnlineSync();
    waitFor("online_backup_end");
    EXPECT_NE(m_last["online_backup_end"].find("<status>0</status>"), std::string::npos) << m_last["online_backup_end"];
    const std::string tree = storage.describe(resource);
    EXPECT_NE(tree.find("a.txt"), std::string::npos) << tree;
    EXPECT_NE(tree.find("b.txt"), std::string::npos) << tree;
    EXPECT_FALSE(app().isOnlineBackupRunning());
}

// Without "BACKUP_RESOURCE" the login succeeds but the backup cannot be
// built: nothing is queued and no end event comes (the failure is traced).
TEST_F(OnlineAppTest, AnAccountWithoutBackupResourceQueuesNoBackup)
{
    openProfile();
    logIn();
    app().startOnlineSync();
    drainOnline();
    EXPECT_EQ(methods(), "login,getParameters");
    EXPECT_EQ(pending(), "");
    EXPECT_FALSE(app().isOnlineBackupRunning());
}

TEST_F(OnlineAppTest, ALogOffDuringAnOnlineBackupEndsAfterIt)
{
    withResource();
    openProfile();
    logIn();
    storage.answerNextOf("putFile", HttpResponse::withFault(HttpResponse::Fault::Stall));
    app().startOnlineSync();
    ASSERT_TRUE(requested("putFile"));
    ASSERT_TRUE(app().isOnlineBackupRunning());
    pending();
    app().logOffCurrentProfile();
    const std::string seen = waitFor("logoff_end_event");
    const auto end = seen.find("online_backup_end");
    ASSERT_NE(end, std::string::npos) << seen;
    EXPECT_LT(seen.find("logoff_begin_event"), end) << seen;
    EXPECT_LT(end, seen.find("logoff_end_event")) << seen;
    drainOnline();
    EXPECT_EQ(pending().find("logoff_end_event"), std::string::npos);
}

// Three uploads queued behind a running one: a stop interrupts the running
// transfer, and the queued ones never start.
TEST_F(OnlineAppTest, StoppedUploadsOfDroppedItems)
{
    withResource();
    openProfile();
    logIn();
    storage.answerNextOf("putFile", HttpResponse::withFault(HttpResponse::Fault::Stall));
    for (const char* name : {"/a.txt", "/sub/b.txt", "/a.txt", "/sub/b.txt"})
        app().uploadDroppedItems(L"/Inbox", {W(m_source + name)});
    ASSERT_TRUE(requested("putFile"));
    app().stopUploadDroppedItems();
    waitFor("online_drop_end");
    drainOnline();
    const std::string seen = pending();
    EXPECT_EQ(seen.find("online_drop_begin"), std::string::npos) << seen;
    EXPECT_NE(m_last["online_drop_end"].find("<status>1</status>"), std::string::npos);
    EXPECT_NE(m_last["online_drop_item_event"].find("INTERRUPTED"), std::string::npos);
    int puts = 0;
    for (const HttpRequest& r : service.requests())
        puts += r.parameter("method") == "putFile";
    EXPECT_EQ(puts, 1);

    // Later uploads run (finished managers are dropped as they come).
    app().uploadDroppedItems(L"/Inbox", {W(m_source + "/a.txt")});
    EXPECT_NE(waitFor("online_drop_end").find("online_drop_begin"), std::string::npos);
    EXPECT_NE(m_last["online_drop_end"].find("<status>0</status>"), std::string::npos);
}

TEST_F(OnlineAppTest, AnHttpRequestWaitsBehindAnEstimateOnTheNetworkQueue)
{
    openProfile();
    service.handle("/answer.xml", [](const HttpRequest&) { return HttpResponse::ok("<answer><a>1</a></answer>"); });
    std::promise<void> gate;
    struct Wait : qx::actions::IAction {
        std::shared_future<void> open;
        void execute() override { open.wait_for(std::chrono::seconds(60)); }
    };
    auto wait = std::make_shared<Wait>();
    wait->open = gate.get_future().share();
    app().getNetActionQueue()->push(wait);
    app().startSizeEstimator(app().getOptions()->getSyncRule(qx::options::FILE, qx::options::LOCAL));
    app().sendHttpRequest(qx::tools::widen(service.baseUrl() + "answer.xml"));
    EXPECT_EQ(outcomeOf([&] { app().sendHttpRequest(L"not an address"); }).substr(0, 9), "invalid: ");
    gate.set_value();
    const std::string seen = waitFor("http_request_response");
    ASSERT_NE(seen.find("size_end"), std::string::npos) << seen;
    EXPECT_LT(seen.find("size_end"), seen.find("http_request_download_begin")) << seen;
    EXPECT_NE(m_last["http_request_response"].find("<httpResponse><answer><a>1</a></answer></httpResponse>"),
              std::string::npos)
        << m_last["http_request_response"];
}

// A vault profile's online backup: a vault's account only, started on the
// online queue, stopped by the application's stop (the teardown that
// follows is bounded). An enciphered vault reaches the service as it lies
// on the disk: stored names and enciphered contents, which decipher with
// the vault's key; an unchanged file is not sent again, a changed one is.
TEST_F(OnlineAppTest, AVaultsOnlineBackup)
{
    qx::test::ScopedMetaTag vault(L"IS_VAULT", L"true");
    withResource();
    ASSERT_EQ(start(), "engine_starting engine_started");
    for (const bool enciphered : {false, true}) {
        SCOPED_TRACE(enciphered);
        // What the first round left (its end's space refresh) goes first.
        drainOnline();
        pending();
        service.clearLog();
        const std::wstring name = enciphered ? L"Safe" : L"Open";
        ASSERT_TRUE(app().createProfile(name, enciphered ? L"secret" : L"", L""));
        app().setCurrentProfile(name, enciphered ? L"secret" : L"");
        ASSERT_EQ(waitFor("profile_loaded"), "profile_loaded") << m_last["exception"];
        const std::string folder = qx::tools::narrow(app().getSnapshotPath()) + "/" + qx::tools::narrow(name);
        boost::filesystem::create_directories(folder);
        if (!enciphered)
            writeFile(folder + "/kept.txt", "plain vault bytes");
        logIn();
        // Not a vault's account yet: nothing.
        app().startOnlineVaultBackup();
        drainOnline();
        EXPECT_EQ(methods(), "");
        Profile withVault = edited([](qx::options::Options&) {});
        const auto account = withVault.getProfileInfo()->getOnlineAccount();
        withVault.getProfileInfo()->setOnlineAccount(std::make_shared<qx::online::OnlineAccount>(
            account->getLogin(), account->getPassword(), account->getProviderID(), true));
        app().updateCurrentProfile(withVault);
        pending();
        service.clearLog();
        if (enciphered) {
            secure("Secret.txt", "plain vault bytes", 1500000000);
            EXPECT_EQ(runVaultBackup(), 1) << "the first run sends the file";
            EXPECT_EQ(storedContents(), std::vector<std::string>{"Secret.txt=plain vault bytes"});
            EXPECT_EQ(runVaultBackup(), 0) << "an unchanged file is not sent again";
            secure("Secret.txt", "changed vault bytes", 1500000100);
            EXPECT_EQ(runVaultBackup(), 1) << "a changed file is sent again";
            EXPECT_EQ(storedContents(), std::vector<std::string>{"Secret.txt=changed vault bytes"});
            secure("Other.txt", "more vault bytes", 1500000200);
        }
        storage.answerNextOf("putFile", HttpResponse::withFault(HttpResponse::Fault::Stall));
        app().startOnlineVaultBackup();
        ASSERT_TRUE(requested("putFile"));
        // Not the backup that isOnlineBackupRunning speaks of.
        EXPECT_FALSE(app().isOnlineBackupRunning());
        app().stop();
        const std::string seen = waitFor("online_vault_end");
        EXPECT_NE(m_last["online_vault_end"].find("<status>1</status>"), std::string::npos) << seen;
        // Every end is followed by a space refresh on the online queue.
        EXPECT_NE(waitFor("online_space").find("online_space"), std::string::npos);
        // Started again for the enciphered profile.
        ASSERT_EQ(start(), "engine_starting engine_started");
    }
}
} // namespace

namespace {

using VaultDropTest = AppFixture;

// Items dropped into the vault are copied on the main worker; a drop queued
// again replaces the one still queued, and a stop drops the queued one.
TEST_F(VaultDropTest, DroppedItemsGoIntoTheVault)
{
    ASSERT_EQ(start(), "engine_starting engine_started");
    const std::string drop = m_dir / "drop";
    ::mkdir(drop.c_str(), 0755);
    writeFile(drop + "/x.txt", "dropped");
    const Application::DroppedItems items = {{W(drop), {std::make_shared<std::string>(drop + "/x.txt")}}};

    // Not a vault profile.
    ASSERT_TRUE(app().createProfile(L"Plain", L"", L""));
    app().setCurrentProfile(L"Plain", L"");
    ASSERT_EQ(waitFor("profile_loaded"), "profile_loaded");
    EXPECT_EQ(outcomeOf([&] { app().secureDroppedItems("/PLAIN/", items); }), "logic: Bad Dao type");

    qx::test::ScopedMetaTag vault(L"IS_VAULT", L"true");
    ASSERT_TRUE(app().createProfile(L"Open", L"", L""));
    app().setCurrentProfile(L"Open", L"");
    ASSERT_EQ(waitFor("profile_loaded"), "profile_loaded") << m_last["exception"];
    app().secureDroppedItems("/OPEN/", items);
    EXPECT_NE(waitFor("sync_end").find("sync_begin sync_item sync_item"), std::string::npos);
    EXPECT_NE(m_last["sync_end"].find("COMPLETE"), std::string::npos) << m_last["sync_end"];
    EXPECT_NE(m_last["sync_item"].find("BACKEDUP"), std::string::npos) << m_last["sync_item"];
    drainMain();
    pending();

    // What the application pushes on hearing of a run's end (its sizing
    // thread's report may come any time) is left out.
    const auto without = [](const std::string& told) {
        std::string kept;
        std::string::size_type from = 0;
        while (from <= told.size()) {
            const std::string::size_type blank = told.find(' ', from);
            const std::string type = told.substr(from, blank == std::string::npos ? std::string::npos : blank - from);
            if (!type.empty() && type != "profile_last_backup_date" && type != "profile_last_backup_summary")
                kept += (kept.empty() ? "" : " ") + type;
            if (blank == std::string::npos)
                break;
            from = blank + 1;
        }
        return kept;
    };

    // Queued twice behind a held worker: the second replaces the first,
    // which tells its begin and its interrupted end at once and never runs.
    std::promise<void> gate;
    holdMain(gate.get_future().share());
    app().secureDroppedItems("/OPEN/", items);
    app().secureDroppedItems("/OPEN/", items);
    EXPECT_EQ(without(pending()), "sync_begin sync_end");
    EXPECT_NE(m_last["sync_end"].find("INTERRUPTED"), std::string::npos) << m_last["sync_end"];
    gate.set_value();
    EXPECT_EQ(without(waitFor("sync_end")), "sync_begin sync_item sync_item sync_end");
    EXPECT_NE(m_last["sync_end"].find("COMPLETE"), std::string::npos) << m_last["sync_end"];
    drainMain();
    EXPECT_EQ(without(pending()), "");

    // A queued drop stopped, by its own stop or by the engine's, never runs
    // and tells its end.
    const std::pair<const char*, std::function<void()>> stops[] = {
        {"its own stop", [&] { app().stopDroppedItemsAction(); }},
        {"the engine's stop", [&] { app().stop(); }},
    };
    for (const auto& stop : stops) {
        std::promise<void> again;
        holdMain(again.get_future().share());
        app().secureDroppedItems("/OPEN/", items);
        stop.second();
        again.set_value();
        drainMain();
        EXPECT_EQ(without(pending()), "sync_begin sync_end") << stop.first;
        EXPECT_NE(m_last["sync_end"].find("INTERRUPTED"), std::string::npos) << stop.first;
    }
}

// A drop cut short by an error ends "INTERRUPTED" with its cause right
// after the end, before what the application pushes on hearing of a run's
// end: a host reads the two together.
TEST_F(VaultDropTest, TheCauseOfAnInterruptedDropComesRightAfterItsEnd)
{
    ASSERT_EQ(start(), "engine_starting engine_started");
    qx::test::ScopedMetaTag vault(L"IS_VAULT", L"true");
    ASSERT_TRUE(app().createProfile(L"Open", L"", L""));
    app().setCurrentProfile(L"Open", L"");
    ASSERT_EQ(waitFor("profile_loaded"), "profile_loaded") << m_last["exception"];
    pending();
    // A path that does not lie in the folder it was dropped from: the drop
    // cannot list it and ends there.
    const std::string drop = m_dir / "drop";
    ::mkdir(drop.c_str(), 0755);
    app().secureDroppedItems("/OPEN/", {{W(drop), {std::make_shared<std::string>(m_dir / "elsewhere/x.txt")}}});
    drainMain();
    const std::string told = pending();
    EXPECT_EQ(told.substr(0, told.find(" profile_last_backup_date")), "sync_begin sync_end exception") << told;
    EXPECT_NE(told.find("profile_last_backup_date"), std::string::npos) << told;
    EXPECT_NE(m_last["sync_end"].find("INTERRUPTED"), std::string::npos) << m_last["sync_end"];
}

} // namespace
