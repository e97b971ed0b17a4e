// unity-build: off
// ctest-label: integration
// Files dropped into an enciphered vault (the key derived from a password)
// on a real worker: the events of each run, the transaction batches, and
// every way a run ends, with faults made for real. After each run the
// vault is opened again from disk and must hold exactly the items reported
// "BACKEDUP".

#include "app/LockvaneDaoFactory.h"
#include "app/PasswordManager.h"
#include "app/SecureDroppedItemsAction.h"
#include "dao/IInputStream.h"
#include "diskfiledao/sqlite/database.h"
#include "diskfiledao/sqlite/query.h"
#include "drivers/TransactionManager.h"
#include "encrypt/AES128CryptoAlgorithm.h"
#include "engine/RunSupport.h"
#include "filedao/File.h"
#include "filedao/FileOperator.h"
#include "qj/LockvaneHostFileDao.h"
#include "filedao/IFileDao.h"
#include "options/EmptyTargetfactory.h"
#include "options/Options.h"
#include "support/BoundedThread.h"
#include "support/Sanitizers.h"
#include "support/ScopedMetaTag.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <cstdio>
#include <map>
#include <set>

using namespace qxtest;
using qx::app::SecureDroppedItemsAction;
namespace fs = boost::filesystem;
typedef std::vector<std::string> Texts;

namespace {

// A vault profile P below the base folder, keyed from a password, and the
// folder drop whose files are dropped into the vault folder "MyVault".
struct DropVault {
    explicit DropVault(const std::string& base)
        : root(base), profile(base + "/P"), files(profile + "/FILES"), drop(base + "/drop"),
          passwords(std::make_shared<qx::app::PasswordManager>(
              L"a password", qx::app::PasswordManager::generateMasterKey(),
              [](const std::string& key) -> qx::app::PasswordManager::CipherPtr {
                  return std::make_shared<qx::encrypt::AES128CryptoAlgorithm>(key);
              }))
    {
        fs::create_directories(files);
        fs::create_directories(drop);
        open();
    }

    // The DAO set built anew from what is on disk (a new session).
    void open()
    {
        vault.reset();
        daos.clear();
        qx::options::Options options(std::make_shared<qx::options::EmptyTargetfactory>(), nullptr, nullptr, "");
        daos = qx::app::LockvaneDaoFactory().createDao(options, files, files, profile + "/.FILES", {}, profile,
                                                       passwords, false, L"MyVault");
        vault = std::dynamic_pointer_cast<qx::filedao::IFileDao>(daos.back());
    }

    std::shared_ptr<SecureDroppedItemsAction> action(const SecureDroppedItemsAction::DroppedItems& items,
                                                     const std::list<std::wstring>& excluded = {})
    {
        return std::make_shared<SecureDroppedItemsAction>("/MYVAULT/", vault, items, runner.events, excluded);
    }

    // Runs the action on the worker and waits (bounded) until it and the
    // worker's report of its error are done. The worker shares the promise:
    // after a wait that ran out it still reaches it. Under a sanitizer the
    // bound is larger (the 1,200 files' drop took over 100 s beside other
    // tests under ASan); it only guards against a hang.
    Texts run(const std::shared_ptr<SecureDroppedItemsAction>& drop)
    {
        runner.recorder->clear();
        const auto done = std::make_shared<std::promise<void>>();
        runner.queue->push(drop);
        runner.queue->push(qx::test::action([done] { done->set_value(); }));
        const std::chrono::seconds bound(kThreadSanitizer || kAddressSanitizer ? 300 : 100);
        if (done->get_future().wait_for(bound) != std::future_status::ready)
            return {"no end"};
        return runner.recorder->texts();
    }

    // Every item below the vault folder, by its path there, as a new session
    // reads the catalogue.
    std::set<std::string> stored()
    {
        open();
        std::set<std::string> out;
        const std::string top = files + "/MyVault/";
        std::function<void(const std::string&)> walk = [&](const std::string& id) {
            for (const auto& child : vault->getChildren(id)) {
                out.insert(child->getUri().substr(top.size()));
                if (!std::dynamic_pointer_cast<qx::filedao::File>(child))
                    walk(child->getId());
            }
        };
        vault->getChildren("");
        walk("/MYVAULT/");
        return out;
    }

    // The paths below drop of the items reported with the status.
    static std::set<std::string> reported(const Texts& texts, const std::string& status)
    {
        std::set<std::string> out;
        const std::string head = status + " /drop/";
        for (const std::string& t : texts)
            if (t.compare(0, head.size(), head) == 0)
                out.insert(t.substr(head.size()));
        return out;
    }

    std::string root, profile, files, drop;
    std::shared_ptr<qx::app::PasswordManager> passwords;
    std::list<std::shared_ptr<qx::dao::IDao>> daos;
    std::shared_ptr<qx::filedao::IFileDao> vault;
    Runner runner{root};
};

SecureDroppedItemsAction::Paths paths(const std::string& folder, const std::vector<std::string>& names)
{
    SecureDroppedItemsAction::Paths out;
    for (const std::string& name : names)
        out.push_back(std::make_shared<std::string>(folder + "/" + name));
    return out;
}

std::string join(const Texts& texts)
{
    std::string out;
    for (const std::string& t : texts)
        out += (out.empty() ? "" : ";") + t;
    return out;
}

// Fewer rounds of the password's key derivation: the keys stay real.
class SecureDroppedItems : public ::testing::Test {
  protected:
    qx::test::ScopedMetaTag iterations{L"PASSWORD_KEY_ITERATIONS", L"1000"};
};

} // namespace

TEST_F(SecureDroppedItems, OneFileGivesItsFourEventsAndIsStoredEnciphered)
{
    TempDir t;
    DropVault v(t.path());
    writeFile(v.drop + "/Report secret.txt", "the report");
    std::vector<std::string> ids;
    const auto idsOf = std::make_shared<QueueObserverOf>([&](const qx::events::IEvent& e) {
        if (const auto item = dynamic_cast<const qx::engine::AbstractSyncItemEvent*>(&e))
            ids.push_back(item->getId());
    });
    v.runner.events->addObserver(idsOf);
    const auto drop = v.action({{W(v.drop), paths(v.drop, {"Report secret.txt"})}});
    EXPECT_TRUE(drop->isFinished());
    const Texts texts = v.run(drop);
    v.runner.events->removeObserver(idsOf);
    EXPECT_EQ("sync_begin;BACKINGUP /drop/Report secret.txt;BACKEDUP /drop/Report secret.txt;sync_end COMPLETE",
              join(texts));
    EXPECT_EQ((std::vector<std::string>{"/MYVAULT/REPORT SECRET.TXT/", "/MYVAULT/REPORT SECRET.TXT/"}), ids);
    EXPECT_TRUE(drop->isFinished());
    EXPECT_EQ(0u, qx::drivers::TransactionManager::getInstance()->getOpenTransactionCount());
    EXPECT_EQ((std::set<std::string>{"Report secret.txt"}), v.stored());
    // Nothing on the device bears the name or the content in the clear.
    for (fs::recursive_directory_iterator it(v.profile), end; it != end; ++it) {
        EXPECT_EQ(std::string::npos, it->path().string().find("secret"));
        if (fs::is_regular_file(it->path())) {
            EXPECT_EQ(std::string::npos, readFile(it->path().string()).find("the report"));
        }
    }
}

TEST_F(SecureDroppedItems, AFolderAlreadyInTheVaultIsUpdatedNotDuplicated)
{
    TempDir t;
    DropVault v(t.path());
    fs::create_directories(v.drop + "/Docs/sub");
    writeFile(v.drop + "/Docs/a.txt", "first a");
    writeFile(v.drop + "/Docs/sub/b.txt", "first b");
    const SecureDroppedItemsAction::DroppedItems items = {{W(v.drop), paths(v.drop, {"Docs"})}};
    EXPECT_EQ("sync_end COMPLETE", v.run(v.action(items)).back());

    // Dropped again in a new session (nothing of the vault cached yet).
    writeFile(v.drop + "/Docs/a.txt", "second a, longer");
    writeFile(v.drop + "/Docs/c.txt", "new c");
    v.open();
    const Texts texts = v.run(v.action(items));
    EXPECT_EQ("sync_end COMPLETE", texts.back()) << join(texts);
    EXPECT_EQ((std::set<std::string>{"Docs", "Docs/a.txt", "Docs/c.txt", "Docs/sub", "Docs/sub/b.txt"}),
              DropVault::reported(texts, "BACKEDUP")) << join(texts);
    EXPECT_EQ(DropVault::reported(texts, "BACKEDUP"), v.stored());
    const auto a = v.vault->getItem("/MYVAULT/DOCS/A.TXT/");
    ASSERT_TRUE(a);
    const auto input = v.vault->getOperator()->getDriver()->newInputStream(v.vault->getRealUri(a));
    char buffer[64];
    const int n = input->read(buffer, sizeof buffer);
    EXPECT_EQ("second a, longer", std::string(buffer, n > 0 ? n : 0));
}

TEST_F(SecureDroppedItems, TwoFoldersGoInPathOrderUnderOneCounter)
{
    TempDir t;
    DropVault v(t.path());
    fs::create_directories(v.drop + "/b");
    fs::create_directories(v.drop + "/a");
    writeFile(v.drop + "/b/y.txt", "y");
    writeFile(v.drop + "/a/x.txt", "x");
    writeFile(v.drop + "/a/z.txt", "z");
    const Texts texts = v.run(v.action({{W(v.drop + "/b"), paths(v.drop + "/b", {"y.txt"})},
                                        {W(v.drop + "/a"), paths(v.drop + "/a", {"z.txt", "x.txt"})}}));
    EXPECT_EQ("sync_begin;BACKINGUP /drop/a/x.txt;BACKEDUP /drop/a/x.txt;BACKINGUP /drop/a/z.txt;"
              "BACKEDUP /drop/a/z.txt;BACKINGUP /drop/b/y.txt;BACKEDUP /drop/b/y.txt;sync_end COMPLETE",
              join(texts));
    // Both folders' items land directly in the vault folder.
    EXPECT_EQ((std::set<std::string>{"x.txt", "y.txt", "z.txt"}), v.stored());
}

// The catalogue is read from another connection while the run goes on: the
// rows committed when an item starts are those of the whole batches before.
// Under a sanitizer, which slows every access several times (the listing of
// the dropped folder asks the targets of each entry in turn), one batch
// boundary is crossed instead of two (1,200 items, not 2,500): the commit
// after each thousand items is still what is checked.
TEST_F(SecureDroppedItems, ManySmallFilesAreCommittedEveryThousandItems)
{
    TempDir t;
    DropVault v(t.path());
    const bool sanitized = kThreadSanitizer || kAddressSanitizer;
    const int count = sanitized ? 1200 : 2500;
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "f%04d", i);
        names.push_back(name);
        writeFile(v.drop + "/" + name, name);
    }
    std::map<int, long long> committed; // item number -> rows readable when it starts
    int started = 0;
    const std::string catalogue = v.profile + "/database.db";
    const auto readable = [&] {
        qx::diskfiledao::sqlite::database db(catalogue.c_str());
        qx::diskfiledao::sqlite::query q(db, "SELECT count(*) FROM file;");
        return (*q.begin()).get<long long>(0);
    };
    v.runner.recorder->onEvent = [&](const std::string& text) {
        if (text.compare(0, 8, "sync_end") == 0)
            committed[-1] = readable(); // everything, before the end is told
        if (text.compare(0, 9, "BACKINGUP") != 0)
            return;
        ++started;
        if (started == 1 || started % 1000 == 0 || started % 1000 == 1 || started == count)
            committed[started] = readable();
    };
    const Texts texts = v.run(v.action({{W(v.drop), paths(v.drop, names)}}));
    v.runner.recorder->setOnEvent(nullptr);
    EXPECT_EQ("sync_end COMPLETE", texts.back());
    const std::map<int, long long> expected =
        sanitized
            ? std::map<int, long long>{{-1, 1200}, {1, 0}, {1000, 0}, {1001, 1000}, {1200, 1000}}
            : std::map<int, long long>{{-1, 2500}, {1, 0},       {1000, 0},    {1001, 1000},
                                       {2000, 1000}, {2001, 2000}, {2500, 2000}};
    EXPECT_EQ(expected, committed);
    EXPECT_EQ(static_cast<std::size_t>(count), v.stored().size());
}

TEST_F(SecureDroppedItems, AnExcludedPathBelowADroppedFolderIsNeverCopied)
{
    TempDir t;
    DropVault v(t.path());
    fs::create_directories(v.drop + "/Docs/private");
    writeFile(v.drop + "/Docs/kept.txt", "kept");
    writeFile(v.drop + "/Docs/private/hidden.txt", "hidden");
    const Texts texts =
        v.run(v.action({{W(v.drop), paths(v.drop, {"Docs"})}}, {W(v.drop + "/Docs/private")}));
    EXPECT_EQ("sync_end COMPLETE", texts.back());
    for (const std::string& text : texts)
        EXPECT_EQ(std::string::npos, text.find("private")) << text;
    EXPECT_EQ((std::set<std::string>{"Docs", "Docs/kept.txt"}), v.stored());
}

// A drop whose computer side reads through a hooked driver.
class HookedDrop : public SecureDroppedItemsAction {
  public:
    using SecureDroppedItemsAction::SecureDroppedItemsAction;
    std::shared_ptr<qx::qj::LockvaneHostFileDao> createHostDao(const std::wstring& folder,
                                                               const Paths& paths) const override
    {
        const auto host = SecureDroppedItemsAction::createHostDao(folder, paths);
        const auto driver = std::dynamic_pointer_cast<qx::drivers::IFileDriver>(host->getOperator()->getDriver());
        hooked = std::make_shared<OpenedDriver>(driver);
        hooked->beforeRead = beforeRead;
        host->setFileOperator(std::make_shared<qx::filedao::FileOperator>(hooked));
        return host;
    }
    std::function<void(int)> beforeRead;
    mutable std::shared_ptr<OpenedDriver> hooked;
};

// A stop from another thread: between items (the next does not start), and
// in the middle of a copy (the vault's stop fails that item with code 4).
// The vault is not left stopped: the next drop works.
TEST_F(SecureDroppedItems, AStopFromAnotherThreadEndsTheRunInterrupted)
{
    struct Case {
        const char* name;
        bool duringCopy;
        const char* stoppedItem;
    } cases[] = {
        {"between items", false, "BACKEDUP"},
        {"during a copy", true, "INTERRUPTED"},
    };
    for (const Case& c : cases) {
        TempDir t;
        DropVault v(t.path());
        std::vector<std::string> names;
        for (int i = 0; i < 20; ++i) {
            names.push_back("f" + std::string(i < 10 ? "0" : "") + std::to_string(i));
            writeFile(v.drop + "/" + names.back(), std::string(i == 5 ? 400 << 10 : 1000, char('a' + i)));
        }
        auto drop = std::make_shared<HookedDrop>("/MYVAULT/", v.vault,
                                                 SecureDroppedItemsAction::DroppedItems{{W(v.drop), paths(v.drop, names)}},
                                                 v.runner.events, std::list<std::wstring>());
        std::atomic<bool> finishedWhileRunning{true};
        const auto stopNow = [&] {
            finishedWhileRunning = drop->isFinished();
            qx::test::BoundedThread stopper([&] { drop->stop(); });
            stopper.join();
        };
        if (c.duringCopy)
            drop->beforeRead = [&](int n) {
                if (n == 2 && drop->hooked->opened == "f05")
                    stopNow();
            };
        else
            v.runner.recorder->onEvent = [&](const std::string& text) {
                if (text == "BACKEDUP /drop/f05")
                    stopNow();
            };
        const Texts texts = v.run(drop);
        v.runner.recorder->setOnEvent(nullptr);
        EXPECT_FALSE(finishedWhileRunning) << c.name;
        EXPECT_TRUE(drop->isFinished()) << c.name;
        ASSERT_GE(texts.size(), 2u) << c.name;
        EXPECT_EQ(std::string(c.stoppedItem) + " /drop/f05", texts[texts.size() - 2]) << c.name;
        EXPECT_EQ("sync_end INTERRUPTED", texts.back()) << c.name;
        drop.reset(); // a session holds one vault: the one of the stopped drop goes
        EXPECT_EQ(DropVault::reported(texts, "BACKEDUP"), v.stored()) << c.name;

        const Texts again = v.run(v.action({{W(v.drop), paths(v.drop, {"f19"})}}));
        EXPECT_EQ("BACKEDUP /drop/f19;sync_end COMPLETE", join(Texts(again.end() - 2, again.end()))) << c.name;
    }
}

// The content store fails under the run, in a private mount namespace: a
// full disk or a read-only remount ends the run at that item; the catalogue
// (beside it) is committed, and lists exactly what was reported stored.
TEST_F(SecureDroppedItems, AFullOrReadOnlyContentStoreEndsTheRunAtThatItem)
{
    struct Case {
        const char* name;
        bool readOnly;
        const char* expected;
    } cases[] = {
        {"full", false,
         "BACKEDUP /drop/a;BACKINGUP /drop/b;ERROR_DISK_FULL /drop/b;sync_end INTERRUPTED;exception 28|a"},
        {"read-only", true, "BACKEDUP /drop/a;BACKINGUP /drop/b;ERROR /drop/b;sync_end INTERRUPTED;exception 30|a"},
    };
    for (const Case& c : cases) {
        TempDir t;
        fs::create_directories(t / "drop");
        writeFile(t / "drop/a", "a small one");
        writeFile(t / "drop/b", std::string(c.readOnly ? 10 : 900 << 10, 'b'));
        writeFile(t / "drop/c", "never tried");
        fs::create_directories(t / "P/FILES");
        QX_RUN_IN_CHILD(r, kPrivateMounts, [&] {
            mountTmpfs(t / "P/FILES", "size=512k");
            DropVault v(t.path());
            if (c.readOnly)
                v.runner.recorder->onEvent = [&](const std::string& text) {
                    if (text == "BACKEDUP /drop/a")
                        remountReadOnly(t / "P/FILES");
                };
            const Texts texts = v.run(v.action({{W(v.drop), paths(v.drop, {"a", "b", "c"})}}));
            v.runner.recorder->setOnEvent(nullptr);
            std::string stored;
            for (const std::string& s : v.stored())
                stored += s;
            return join(Texts(texts.begin() + 2, texts.end())) + "|" + stored;
        });
        EXPECT_EQ(c.expected, r.text) << c.name;
    }
}

// The catalogue's own volume fills up behind an item: that item fails, and
// so does the commit that follows (the journal finds no room). The run says
// so after "sync_end", rolls the batch back and leaves no transaction open.
TEST_F(SecureDroppedItems, ACommitThatFailsIsReportedAfterTheEnd)
{
    TempDir t;
    fs::create_directories(t / "drop");
    writeFile(t / "drop/a", "a");
    writeFile(t / "drop/b", std::string(64 << 10, 'b'));
    fs::create_directories(t / "P");
    QX_RUN_IN_CHILD(r, kPrivateMounts, [&] {
        mountTmpfs(t / "P", "size=2m");
        DropVault v(t.path());
        const std::string filler = t / "P/filler";
        v.runner.recorder->onEvent = [&](const std::string& text) {
            if (text != "BACKEDUP /drop/a")
                return;
            struct statvfs room;
            const int fd = ::open(filler.c_str(), O_CREAT | O_WRONLY, 0600);
            if (fd >= 0 && ::statvfs(filler.c_str(), &room) == 0)
                ::posix_fallocate(fd, 0, static_cast<off_t>(room.f_bavail * room.f_frsize));
            if (fd >= 0)
                ::close(fd);
        };
        const Texts texts = v.run(v.action({{W(v.drop), paths(v.drop, {"a", "b"})}}));
        v.runner.recorder->setOnEvent(nullptr);
        const std::size_t open = qx::drivers::TransactionManager::getInstance()->getOpenTransactionCount();
        fs::remove(filler);
        std::string stored;
        for (const std::string& s : v.stored())
            stored += s;
        return join(Texts(texts.begin() + 3, texts.end())) + "|" + std::to_string(open) + "|" + stored;
    });
    // The item's exception, then the commit's, both right after the end.
    EXPECT_EQ("BACKINGUP /drop/b;ERROR_DISK_FULL /drop/b;sync_end INTERRUPTED;exception 28;exception 28|0|", r.text);
}

// Without the right to read a file (a child that dropped root), that item
// fails and the run goes on to its end.
TEST_F(SecureDroppedItems, AnUnreadableFileIsAnErrorAndTheRunCompletes)
{
    TempDir t;
    const std::string base = t / "base";
    fs::create_directories(base + "/drop");
    writeFile(base + "/drop/a", "a");
    writeFile(base + "/drop/locked", "locked");
    writeFile(base + "/drop/z", "z");
    for (const std::string& p : {base, base + "/drop"})
        ::chmod(p.c_str(), 0777);
    ::chmod((base + "/drop/locked").c_str(), 0);
    QX_RUN_IN_CHILD(r, kDropRoot, [&] {
        DropVault v(base);
        const Texts texts = v.run(v.action({{W(v.drop), paths(v.drop, {"a", "locked", "z"})}}));
        std::string stored;
        for (const std::string& s : v.stored())
            stored += s + ",";
        return join(texts) + "|" + stored;
    });
    EXPECT_EQ("sync_begin;BACKINGUP /drop/a;BACKEDUP /drop/a;BACKINGUP /drop/locked;ERROR /drop/locked;"
              "BACKINGUP /drop/z;BACKEDUP /drop/z;sync_end COMPLETE|a,z,",
              r.text);
}

// A host DAO that cannot be built (a dropped path outside its folder) ends
// the run: committed, "sync_end" INTERRUPTED, then the error.
TEST_F(SecureDroppedItems, AHostDaoThatCannotBeBuiltEndsTheRun)
{
    TempDir t;
    DropVault v(t.path());
    fs::create_directories(v.drop + "/a");
    fs::create_directories(v.drop + "/b");
    writeFile(v.drop + "/a/x", "x");
    const Texts texts = v.run(v.action({{W(v.drop + "/a"), paths(v.drop + "/a", {"x"})},
                                        {W(v.drop + "/b"), paths(v.root + "/elsewhere", {"y"})}}));
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ("sync_end INTERRUPTED", texts[texts.size() - 2]);
    EXPECT_EQ("exception", texts.back().substr(0, 9));
    EXPECT_EQ((std::set<std::string>{"x"}), v.stored());
    EXPECT_EQ(0u, qx::drivers::TransactionManager::getInstance()->getOpenTransactionCount());
}

namespace {

// Keeps the computer side's DAO of the last folder, to look into its cache.
class KeptHostDrop : public SecureDroppedItemsAction {
  public:
    using SecureDroppedItemsAction::SecureDroppedItemsAction;
    std::shared_ptr<qx::qj::LockvaneHostFileDao> createHostDao(const std::wstring& folder,
                                                               const Paths& paths) const override
    {
        host = SecureDroppedItemsAction::createHostDao(folder, paths);
        return host;
    }
    mutable std::shared_ptr<qx::qj::LockvaneHostFileDao> host;
};

} // namespace

// A large drop holds no item of what it copied: a copied file leaves the
// computer side's cache at once, and the vault's once the walk has left its
// folder; the vault still finds all of it (a second drop in the same session
// updates every file, none is made twice).
TEST_F(SecureDroppedItems, CopiedFilesLeaveBothCachesOnceTheirFolderIsDone)
{
    TempDir t;
    DropVault v(t.path());
    std::vector<std::string> files; // ids, in the walk's order
    for (const std::string folder : {"a", "b", "c"}) {
        fs::create_directories(v.drop + "/Docs/" + folder);
        for (int i = 1; i <= 4; ++i) {
            const std::string name = "f" + std::to_string(i) + ".txt";
            writeFile(v.drop + "/Docs/" + folder + "/" + name, folder + name);
            files.push_back("/MYVAULT/DOCS/" + std::string(1, char(folder[0] - 'a' + 'A')) + "/F" +
                            std::to_string(i) + ".TXT/");
        }
    }
    writeFile(v.drop + "/Docs/top.txt", "top");
    const SecureDroppedItemsAction::DroppedItems items = {{W(v.drop), paths(v.drop, {"Docs"})}};
    const auto drop =
        std::make_shared<KeptHostDrop>("/MYVAULT/", v.vault, items, v.runner.events, std::list<std::wstring>());

    // At each file's start: which of the files copied before are cached still.
    std::vector<std::string> copied, heldBySource, heldByVault;
    const auto watch = std::make_shared<QueueObserverOf>([&](const qx::events::IEvent& e) {
        const auto item = dynamic_cast<const qx::engine::AbstractSyncItemEvent*>(&e);
        if (!item || std::find(files.begin(), files.end(), item->getId()) == files.end())
            return;
        if (item->getStatus() == qx::engine::AbstractSyncItemEvent::BACKEDUP) {
            copied.push_back(item->getId());
            return;
        }
        const std::string folder = item->getId().substr(0, item->getId().rfind('/', item->getId().size() - 2) + 1);
        for (const std::string& done : copied) {
            if (drop->host->getItem(done))
                heldBySource.push_back(item->getId() + " " + done);
            if (done.compare(0, folder.size(), folder) != 0 && v.vault->getItem(done))
                heldByVault.push_back(item->getId() + " " + done);
        }
    });
    v.runner.events->addObserver(watch);
    const Texts texts = v.run(drop);
    v.runner.events->removeObserver(watch);
    ASSERT_EQ("sync_end COMPLETE", texts.back()) << join(texts);
    EXPECT_EQ(files, copied);
    EXPECT_EQ(Texts(), heldBySource);
    EXPECT_EQ(Texts(), heldByVault);
    for (const std::string& id : files) {
        EXPECT_FALSE(drop->host->getItem(id)) << id;
        EXPECT_FALSE(v.vault->getItem(id)) << id;
    }

    // The same session drops the tree again with other contents.
    writeFile(v.drop + "/Docs/b/f2.txt", "b, second time");
    const Texts again = v.run(v.action(items));
    ASSERT_EQ("sync_end COMPLETE", again.back()) << join(again);
    EXPECT_EQ(DropVault::reported(texts, "BACKEDUP"), DropVault::reported(again, "BACKEDUP"));
    const auto b2 = v.vault->findItem("/MYVAULT/DOCS/B/F2.TXT/");
    ASSERT_TRUE(b2);
    const auto input = v.vault->getOperator()->getDriver()->newInputStream(v.vault->getRealUri(b2));
    char buffer[64];
    const int n = input->read(buffer, sizeof buffer);
    EXPECT_EQ("b, second time", std::string(buffer, n > 0 ? n : 0));
    EXPECT_EQ(DropVault::reported(texts, "BACKEDUP"), v.stored());
}
