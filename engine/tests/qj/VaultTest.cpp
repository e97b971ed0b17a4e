// The vault: its DAO set, its ids, and files added, listed, moved, read
// back and deleted through the enciphered catalogue, with faults made for
// real (full volume, forced second attempt, killed writer).
// ctest-label: integration

#include "app/LockvaneDaoFactory.h"
#include "app/PasswordManager.h"
#include "dao/ContentDigest.h"
#include "dao/Conveyor.h"
#include "dao/CypheredStreamFactory.h"
#include "dao/IInputStream.h"
#include "diskfiledao/DeviceTestTools.h"
#include "diskfiledao/SQLFileDriver.h"
#include "diskfiledao/sqlite/database.h"
#include "diskfiledao/sqlite/query.h"
#include "drivers/IFileDriver.h"
#include "drivers/TransactionManager.h"
#include "encrypt/AES128CryptoAlgorithm.h"
#include "filedao/CatalogDecorator.h"
#include "filedao/CatalogFileOperator.h"
#include "filedao/Folder.h"
#include "filedao/SameVersion.h"
#include "filedao/StoredFormOperator.h"
#include "platform/Env.h"
#include "platform/linux/LinuxFileSystem.h"
#include "options/Options.h"
#include "qj/DummyMd5Consumer.h"
#include "qj/LockvaneDeviceFileDao.h"
#include "qj/LockvaneHostFileDao.h"
#include "support/Sandbox.h"
#include "support/ScopedMetaTag.h"
#include "support/TestDrivers.h"
#include "support/TraceCapture.h"
#include "tools/FileException.h"
#include "tools/FileSystemTools.h"
#include "tools/Md5.h"
#include "tools/Strings.h"

#include <boost/filesystem.hpp>
#include <boost/thread/exceptions.hpp>
#include <gtest/gtest.h>

#include <cerrno>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace qxtest;
using qx::diskfiledao::SQLFileDriver;
using qx::filedao::CatalogFileOperator;
using qx::qj::LockvaneDeviceFileDao;
using qx::qj::LockvaneHostFileDao;
using qx::tools::FileException;
namespace fs = boost::filesystem;
// Drives a vault through its DAO calls and checks what each step leaves in three places: the
// catalogue rows, the numbered files on the disk and the bytes read back. The Vault fixture joins
// a device DAO and an enciphered SQL catalogue under one decorator, while a dropped-files DAO
// supplies the sources that a conveyor copies in. Tests add or update content, then usually call
// open() again, so that the answers come from the disk and not from objects still in memory. Fault
// tests use a forked child or replace the platform's file system, and judge what remains
// afterwards.
typedef fs::path path;

namespace {

// Sixteen bytes, the key length of AES-128. open() uses it by default, so a reopened vault can
// decipher what the earlier one wrote.
const std::string kKey = "0123456789abcdef";

// Turns the way a step ends into one text, so that a test can compare success, error code and
// message with a single literal. A boost::thread_interrupted is no std::exception and passes
// through both handlers to the caller.
std::string outcomeOf(const std::function<void()>& step)
{
    try {
        step();
        return "ok";
    } catch (const FileException& e) {
        // The code comes first, as in "94|The stored content does not match its MD5"; tests that
        // care only about a two-digit code cut the text with substr(0, 2).
        return std::to_string(e.getErrorCode()) + "|" + e.what();
    } catch (const std::exception& e) {
        // With no code in front, a text such as "Not a stored name" also shows that the error was
        // not a FileException.
        return e.what();
    }
}

// A conveyor that fails its first `failures` copies as asked.
class FailingConveyor : public qx::dao::Conveyor {
  public:
    // The failure is expected to throw: if it returned, the copy would simply go on. Both
    // overrides draw on the same count of failures.
    FailingConveyor(std::shared_ptr<qx::dao::IOperator> source, std::shared_ptr<qx::dao::IOperator> destination,
                    int failures, std::function<void()> failure)
        : Conveyor(source, destination, true), m_failures(failures), m_failure(failure)
    {
    }
    void convey(const path& source, const path& destination) const override
    {
        // The count is compared before it grows. With one failure allowed, the first call sees 0 <
        // 1 and fails, the second sees 1 < 1 and copies; with two, a second attempt fails as well.
        if (m_calls++ < m_failures)
            m_failure();
        Conveyor::convey(source, destination);
    }
    bool conveyToRename(const path& source, const path& written, const path& named, bool takeStatus) const override
    {
        // Counts together with convey(), so the failures fall on the first attempts whichever of
        // the two ways of copying the vault chooses.
        if (m_calls++ < m_failures)
            m_failure();
        return Conveyor::conveyToRename(source, written, named, takeStatus);
    }

  private:
    int m_failures;
    std::function<void()> m_failure;
    // Mutable because both overrides are const. It is not reset, so each add or update that should
    // fail needs a new conveyor.
    mutable int m_calls = 0;
};

// Every file below the folder, relative, sorted.
std::vector<std::string> filesBelow(const std::string& folder)
{
    std::vector<std::string> all;
    // The iterator would throw on a missing folder. An empty list lets a test ask "no file here"
    // without caring whether the folder itself was ever made or has been removed.
    if (!fs::exists(folder))
        return all;
    // symlink_status does not follow links, so a link to a file is not counted as one. The folder
    // must come without a final slash: below "/v/P" the cut is at 4 + 1, which leaves
    // "database.db" of "/v/P/database.db".
    for (fs::recursive_directory_iterator it(folder), end; it != end; ++it)
        if (fs::is_regular_file(it->symlink_status()))
            all.push_back(it->path().string().substr(folder.size() + 1));
    // Directory order is unspecified; the expected lists in the tests are written in sorted order.
    std::sort(all.begin(), all.end());
    return all;
}

// Every file below the folder, relative, with its bytes.
std::map<std::string, std::string> contentsBelow(const std::string& folder)
{
    // Keyed by relative path, so two snapshots of a folder compare with one ==, and one can be
    // looked up in the other to prove that a given content kept its bytes.
    std::map<std::string, std::string> all;
    for (const std::string& file : filesBelow(folder))
        all[file] = readFile(folder + "/" + file);
    return all;
}

// The temporary folder is shared with the other test programs running at the
// same time: only the temporaries of this process are ours to judge.
std::vector<std::string> ownTemporaries(const std::string& folder)
{
    // The dash after the process id matters: without it, process 12 would also claim the
    // temporaries of process 123. The rfind from position 0 below accepts the prefix at the start
    // of the name only.
    const std::string prefix = ".qxtmp-" + std::to_string(::getpid()) + "-";
    std::vector<std::string> own;
    // Other programs may remove entries during the walk. With an error code the walk ends at the
    // first such failure instead of throwing.
    boost::system::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().filename().string().rfind(prefix, 0) == 0)
            own.push_back(it->path().string().substr(folder.size() + 1));
    std::sort(own.begin(), own.end());
    return own;
}

// Gives the first column of the first row, or -1 when the query has no row, which keeps "no
// answer" apart from a count of 0. It opens its own connection, so it sees committed rows and not
// those of a batch still open elsewhere.
long long count(const std::string& file, const std::string& sql)
{
    qx::diskfiledao::sqlite::database db(file.c_str());
    qx::diskfiledao::sqlite::query q(db, sql.c_str());
    auto it = q.begin();
    return it == q.end() ? -1 : (*it).get<long long>(0);
}

// One store with what is needed to fill and reread it. Given a base folder, it opens whatever
// store already lies there, which is how a parent process examines what its killed child wrote.
struct Vault {
    explicit Vault(const std::string& base = "") : t(), root(base.empty() ? t.path() : base)
    {
        // The drop folder lies beside P, not in it, so filesBelow(p) lists only what the vault
        // stored, and a volume mounted on P is not filled by the source files.
        p = root + "/P";
        files = p + "/FILES";
        drop = root + "/drop";
        fs::create_directories(drop);
        open();
    }

    // Can be called again at any time to replace the DAO set by a new one over the same files; the
    // drop folder's DAO is left as it is.
    void open(const std::string& key = kKey)
    {
        // The decorator is released first because it was given the other two. Only then can
        // resetting them close the old catalogue before a new one opens the same database.db.
        vault.reset();
        raw.reset();
        catalogue.reset();
        const auto cypher = aesCypher(key);
        raw = std::make_shared<LockvaneDeviceFileDao>(path(files), path(), L"SPFS", nullptr, cypher, 0);
        catalogue = std::make_shared<SQLFileDriver>(path(p) / "database.db", path(p), cypher, digest);
        // Must be taken before the decorator is built. Later on, raw's operator is the
        // CatalogFileOperator that op() expects, and its driver is no longer this physical one.
        const auto physical = std::dynamic_pointer_cast<qx::drivers::IFileDriver>(raw->getOperator()->getDriver());
        vault = std::make_shared<qx::filedao::CatalogDecorator>(raw, physical, catalogue, path(files),
                                                                 path(p) / ".tmp");
        // Runs at each opening, also over a vault that already has its folder: a reopened store
        // still shows one folder at the top.
        qx::app::LockvaneDaoFactory().createVaultFolder(vault, path(files), L"MyVault");
    }

    // The cast gives null if raw has another kind of operator; callers use the result without a
    // check, so call it only once open() has finished.
    std::shared_ptr<CatalogFileOperator> op() const
    {
        return std::dynamic_pointer_cast<CatalogFileOperator>(raw->getOperator());
    }

    // The dropped-files DAO for one file of the drop folder, into a folder of the vault.
    Item dropped(const std::string& name, const std::string& folderId)
    {
        // Kept as a member because conveyor() takes its operator from here. The rule includes this
        // one file, so files that earlier adds left in the drop folder are no candidates.
        host = std::make_shared<LockvaneHostFileDao>(path(drop), L"HPFS", folderId, ruleIncluding({drop + "/" + name}),
                                                     true, nullptr);
        return walkTo(*host, drop + "/" + name);
    }

    // dropped() must have run first, since host is null until then. A conveyor made earlier keeps
    // the operator of the host DAO that was current at that time.
    std::shared_ptr<qx::dao::Conveyor> conveyor() const
    {
        return std::make_shared<qx::dao::Conveyor>(host->getOperator(), raw->getOperator(), true);
    }

    // Works for the vault folder and for an item directly in it, file or folder: the levels above
    // are listed before the item is asked for. For anything deeper the caller lists the containing
    // folder first, as the move test does with childNames() on the subfolder.
    Item folder(const std::string& id)
    {
        vault->getChildren("");
        if (id != "/MYVAULT/")
            vault->getChildren("/MYVAULT/");
        return vault->getItem(id);
    }

    // Puts a file into the drop folder and adds it as a user's drop would be added. The returned
    // item is empty when the vault made none, hence the ASSERT_TRUE around many calls.
    Item add(const std::string& name, const std::string& bytes, const std::string& folderId = "/MYVAULT/",
             std::shared_ptr<qx::dao::Conveyor> through = nullptr)
    {
        writeFile(drop + "/" + name, bytes);
        // A fixed time, 100 s earlier than the one update() sets, so that an updated source is
        // clearly newer however fast the test runs.
        setMtime(drop + "/" + name, 1700000000);
        const Item source = dropped(name, folderId);
        // Lists the vault down to the destination before the item is created in it. After open()
        // nothing has been listed yet.
        folder(folderId);
        return vault->createItem(source, through ? through : conveyor());
    }

    // Replaces the content of an item that lies directly in the vault folder: the source gets its
    // id under /MYVAULT/ whatever the target is, so a target in a subfolder would not correspond
    // to it.
    void update(const Item& target, const std::string& name, const std::string& bytes,
                std::shared_ptr<qx::dao::Conveyor> through = nullptr)
    {
        writeFile(drop + "/" + name, bytes);
        setMtime(drop + "/" + name, 1700000100);
        const Item source = dropped(name, "/MYVAULT/");
        vault->updateItem(source, target, through ? through : conveyor());
    }

    // Reads by way of the catalogue: getRealUri turns the item into its numbered file, and the
    // driver's stream deciphers it and checks it against the row. A wrong length or MD5 comes out
    // as an exception.
    std::string read(const Item& item) const
    {
        const auto input = raw->getOperator()->getDriver()->newInputStream(raw->getRealUri(item));
        std::string all;
        char buffer[4096];
        // Goes on until read gives 0 or less. The MD5 can be judged only with the last bytes, so a
        // test that stopped earlier would not see the mismatch.
        for (int n; (n = input->read(buffer, sizeof buffer)) > 0;)
            all.append(buffer, n);
        return all;
    }

    // The names keep the case they were given, unlike the ids. They are sorted so that a test need
    // not know the order in which the catalogue lists them.
    std::vector<std::string> childNames(const std::string& id)
    {
        std::vector<std::string> names;
        for (const Item& child : vault->getChildren(id))
            names.push_back(path(child->getUri()).filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // Declared first for two reasons: root is initialised from t.path(), and members are destroyed
    // in reverse order, so the DAOs and the catalogue are gone before the folder's owner is. With
    // a base folder given, it is made but not used.
    TempDir t;
    std::string root, p, files, drop;
    // The catalogue's form of digests (none: the plain MD5); see keyed().
    std::shared_ptr<const qx::dao::ContentDigest> digest;
    std::shared_ptr<LockvaneDeviceFileDao> raw;
    std::shared_ptr<SQLFileDriver> catalogue;
    std::shared_ptr<qx::filedao::CatalogDecorator> vault;
    std::shared_ptr<LockvaneHostFileDao> host;
};

// The digest form of a profile whose master key is 32 times `fill`, keyed as
// the factories key it (PasswordManager::deriveContentDigestKey).
std::shared_ptr<const qx::dao::ContentDigest> keyedForm(char fill = 'k')
{
    // Lowers the iteration count while the profile is built and its key derived, to keep the many
    // calls quick. The setting ends with this function.
    qx::test::ScopedMetaTag quick(L"PASSWORD_KEY_ITERATIONS", L"1000");
    // The same fill gives the same digest key in a new object, and another fill gives another key.
    // The tests rely on both to tell "same key" from "same pointer".
    const qx::app::PasswordManager profile(L"a secret 1", qx::encrypt::SecretBytes(std::string(32, fill)),
                                           [](const std::string& key) {
                                               return std::make_shared<qx::encrypt::AES128CryptoAlgorithm>(key);
                                           });
    return std::make_shared<const qx::dao::ContentDigest>(profile.deriveContentDigestKey());
}

// A vault whose catalogue keeps keyed digests.
struct KeyedVault : Vault {
    explicit KeyedVault(const std::string& base = "") : Vault(base)
    {
        // The base constructor has already opened the vault with no digest form. The catalogue
        // receives the form when it is constructed, so setting the member has no effect until
        // open() builds a new one.
        digest = keyedForm();
        open();
    }
    // What the row of the file keeps: "keyed", "plain" (the MD5 of
    // `content`) or the text itself.
    std::string rowForm(const std::string& name, const std::string& content) const
    {
        const std::string md5 = catalogue->getFileAttributes(path(files) / "MyVault" / name).md5;
        // Anything that is neither form, such as an empty digest or one under another key, is
        // returned as it is, so that a failed comparison shows what the row really held.
        return md5 == digest->keyed(qx::tools::Md5::compute(content))  ? "keyed"
               : md5 == qx::tools::Md5::compute(content) ? "plain"
                                                          : md5;
    }
    // Lets go of all DAOs, host included, but keeps digest, which the next open() needs. A volume
    // with a file open for writing cannot be remounted read-only, so this must come before such a
    // remount.
    void close()
    {
        vault.reset();
        raw.reset();
        catalogue.reset();
        host.reset();
    }
};

} // namespace

// Five hundred ids share a folder: 499 stays in folder 0, 500 is folder 1 and file 0, 1000 is
// folder 2 and file 0. The way back gives 2 * 500 + 234 = 1234.
TEST(Vault, ContentsAreNumberedFiles)
{
    const path root("/v/FILES");
    EXPECT_EQ(path("/v/FILES/00000000/1"), CatalogFileOperator::getPhysicalPathFromCatalogID(root, 1));
    EXPECT_EQ(path("/v/FILES/00000000/499"), CatalogFileOperator::getPhysicalPathFromCatalogID(root, 499));
    EXPECT_EQ(path("/v/FILES/00000001/0"), CatalogFileOperator::getPhysicalPathFromCatalogID(root, 500));
    EXPECT_EQ(path("/v/FILES/00000002/0"), CatalogFileOperator::getPhysicalPathFromCatalogID(root, 1000));
    EXPECT_EQ(1234u, CatalogFileOperator::getCatalogIDFromPhysicalPath(path("/v/FILES/00000002/234")));
    EXPECT_THROW(CatalogFileOperator::getCatalogIDFromPhysicalPath(path("/v/FILES/a/1")), std::invalid_argument);
}

// Ids are upper-cased in ASCII only, so the bytes of an accented letter stay as they were. The
// second root name has an accented letter too, which makes its length in bytes differ from its
// length in characters.
TEST(Vault, IdsAreCutFromTheRootByComponents)
{
    TempDir t;
    for (const std::string& rootName : {std::string("FILES"), std::string("Fich\xc3\xa9")}) {
        const std::string root = t.path() + "/" + rootName;
        LockvaneDeviceFileDao dao(path(root), path(), L"SPFS", nullptr, nullptr, 0);
        EXPECT_EQ("/MYFILES/REPORT.TXT/", dao.getIdFromFullPath(path(root + "/MyFiles/Report.txt")));
        EXPECT_EQ("/MYFILES/\xc3\xa9T\xc3\xa9/", dao.getIdFromFullPath(path(root + "/MyFiles/\xc3\xa9t\xc3\xa9")));
        EXPECT_EQ("/", dao.getIdFromFullPath(path(root)));
        // This path begins with the same text as the root but is a different folder. A plain
        // prefix comparison would accept it and cut a wrong id.
        EXPECT_THROW(dao.getIdFromFullPath(path(root + "2/MyFiles")), std::invalid_argument);
        EXPECT_THROW(dao.getIdFromFullPath(path("/elsewhere/MyFiles")), std::invalid_argument);
        EXPECT_EQ("/MYFILES/", dao.computeParentId("/MYFILES/REPORT.TXT/"));
        // A top-level item has the empty id as its parent, not "/", and the root has the same.
        EXPECT_EQ("", dao.computeParentId("/MYFILES/"));
        EXPECT_EQ("", dao.computeParentId("/"));
    }
    const std::string drop = t.path() + "/Drop";
    fs::create_directories(drop);
    // The root is written with a final slash on purpose: the ids must come out as they would
    // without it. For this DAO the root stands for the destination folder, so its id is /MYFILES/
    // and not "/".
    LockvaneHostFileDao host(path(drop + "/"), L"HPFS", "/MYFILES/", ruleIncluding({drop + "/a.txt"}), true, nullptr);
    EXPECT_EQ("/MYFILES/A.TXT/", host.getIdFromFullPath(path(drop + "/a.txt")));
    EXPECT_EQ("/MYFILES/", host.getIdFromFullPath(path(drop)));
    EXPECT_THROW(host.getIdFromFullPath(path(drop + "2/a.txt")), std::invalid_argument);
    EXPECT_TRUE(std::dynamic_pointer_cast<qx::filedao::Folder>(host.getItem("/MYFILES/")));

    // Accepts bytes and reports how many, yet has no digest to offer: after five bytes the result
    // is still empty.
    DummyMd5Consumer sink;
    EXPECT_EQ(0, sink.write(nullptr, 0));
    EXPECT_EQ(5, sink.write("abcde", 5));
    EXPECT_EQ("", sink.getLastStreamMD5());
}

TEST(Vault, TheFactoryBuildsThreeDaosAndANewCatalogue)
{
    qx::test::ScopedMetaTag iterations(L"PASSWORD_KEY_ITERATIONS", L"1000");
    TempDir t;
    const path profile = path(t.path()) / "Vault1";
    qx::options::Options options(std::make_shared<qx::options::EmptyTargetfactory>(), nullptr, nullptr, "");
    const auto aes = [](const std::string& key) -> qx::app::PasswordManager::CipherPtr {
        return std::make_shared<qx::encrypt::AES128CryptoAlgorithm>(key);
    };
    auto passwords = std::make_shared<qx::app::PasswordManager>(
        L"secret", qx::app::PasswordManager::generateMasterKey(), aes);
    {
        const auto daos = qx::app::LockvaneDaoFactory().createDao(options, profile / "FILES", profile / "FILES",
                                                                  profile / ".FILES", {}, profile, passwords, true,
                                                                  L"Vault1");
        ASSERT_EQ(3u, daos.size());
        std::vector<std::string> ids;
        for (const auto& dao : daos)
            ids.push_back(qx::tools::narrow(dao->getRootId().getId()));
        // The order counts as well as the set: the vault comes last, and the code below takes it
        // with daos.back().
        EXPECT_EQ((std::vector<std::string>{"HPFS", "DPFS", "SPFS"}), ids);
        const auto decorator = std::dynamic_pointer_cast<qx::filedao::CatalogDecorator>(daos.back());
        ASSERT_TRUE(decorator);
        const auto catalogue = std::dynamic_pointer_cast<SQLFileDriver>(decorator->getCatalogDriver());
        EXPECT_EQ(std::list<path>{profile / "FILES"}, catalogue->listDirectory(profile));
        EXPECT_EQ(std::list<path>{profile / "FILES/Vault1"}, catalogue->listDirectory(profile / "FILES"));
    }
    // A baseline for the second createDao below, which must find these folders and add no row. The
    // inner block has released the first DAO set by now.
    EXPECT_EQ(3, count((profile / "database.db").string(), "SELECT count(*) FROM folder;"));
    // Opened again: nothing added.
    qx::app::LockvaneDaoFactory().createDao(options, profile / "FILES", profile / "FILES", profile / ".FILES", {},
                                            profile, passwords, true, L"Vault1");
    EXPECT_EQ(3, count((profile / "database.db").string(), "SELECT count(*) FROM folder;"));

    // Without a password manager: a plain vault folder, no catalogue.
    const path plain = path(t.path()) / "Plain";
    const auto daos = qx::app::LockvaneDaoFactory().createDao(options, plain / "FILES", plain / "FILES",
                                                              plain / ".FILES", {}, plain, nullptr, true, L"Plain");
    EXPECT_TRUE(std::dynamic_pointer_cast<LockvaneDeviceFileDao>(daos.back()));
    EXPECT_FALSE(fs::exists(plain / "database.db"));
}

// Follows files from the drop to their deletion. The vault is reopened after the adds and again
// after the move, so a change that had reached only the objects in memory would show up as a
// failure.
TEST(Vault, FilesAreAddedListedMovedRenamedReadAndDeleted)
{
    Vault v;
    // The second content is 70000 bytes, far more than the 4096-byte buffer of Vault::read, so it
    // takes at least 18 reads to bring it back.
    const std::string a = "first content\n", b(70000, 'b');
    ASSERT_TRUE(v.add("Secret-a.txt", a));
    ASSERT_TRUE(v.add("Secret-b.txt", b));
    EXPECT_EQ((std::vector<std::string>{"Secret-a.txt", "Secret-b.txt"}), v.childNames("/MYVAULT/"));

    // Nothing on the device bears a name.
    for (const std::string& stored : filesBelow(v.p))
        EXPECT_EQ(std::string::npos, stored.find("Secret")) << stored;
    // Ids start at 1, and the exact list also proves that no temporary file stayed behind.
    EXPECT_EQ((std::vector<std::string>{"FILES/00000000/1", "FILES/00000000/2", "database.db"}), filesBelow(v.p));

    // A new DAO set reads the same back, byte for byte.
    v.open();
    const Item itemA = v.folder("/MYVAULT/SECRET-A.TXT/");
    ASSERT_TRUE(itemA);
    EXPECT_EQ(a, v.read(itemA));
    EXPECT_EQ(b, v.read(v.folder("/MYVAULT/SECRET-B.TXT/")));
    const auto fileA = std::dynamic_pointer_cast<qx::filedao::File>(itemA);
    EXPECT_EQ(a.size(), fileA->getSize());
    EXPECT_EQ(qx::tools::Md5::compute(a), fileA->getMd5());

    // Rename and move keep the catalogue id, so no content moves.
    const std::string id = v.catalogue->getFileAttributes(fileA->getFullPath()).catalogID;
    const Item renamed = v.vault->renameItem(itemA, L"Secret-c.txt");
    ASSERT_TRUE(renamed);
    auto sub = v.raw->createFolder(path(), path(v.files) / "MyVault/Sub", v.folder("/MYVAULT/"));
    ASSERT_TRUE(sub);
    const Item moved = v.vault->moveItem(sub, renamed);
    ASSERT_TRUE(moved);
    EXPECT_EQ("/MYVAULT/SUB/SECRET-C.TXT/", moved->getId());
    v.open();
    const Item again = v.folder("/MYVAULT/SUB/");
    ASSERT_TRUE(again);
    EXPECT_EQ((std::vector<std::string>{"Secret-c.txt"}), v.childNames("/MYVAULT/SUB/"));
    const Item c = v.vault->getItem("/MYVAULT/SUB/SECRET-C.TXT/");
    EXPECT_EQ(id, v.catalogue->getFileAttributes(std::dynamic_pointer_cast<qx::filedao::File>(c)->getFullPath()).catalogID);
    EXPECT_EQ(a, v.read(c));

    // Deleting the folder takes its numbered files with it.
    v.vault->deleteItem(again);
    EXPECT_FALSE(v.vault->getItem("/MYVAULT/SUB/"));
    EXPECT_EQ((std::vector<std::string>{"FILES/00000000/2", "database.db"}), filesBelow(v.p));
    EXPECT_EQ(1, count(v.p + "/database.db", "SELECT count(*) FROM file;"));
}

TEST(Vault, ACopyHasItsOwnIdAndTheSameBytes)
{
    Vault v;
    ASSERT_TRUE(v.add("a.txt", "to be copied"));
    const path from = path(v.files) / "MyVault/a.txt", to = path(v.files) / "MyVault/copy.txt";
    v.op()->copyFile(from, to);
    const auto rowFrom = v.catalogue->getFileAttributes(from), rowTo = v.catalogue->getFileAttributes(to);
    EXPECT_NE(rowFrom.catalogID, rowTo.catalogID);
    EXPECT_EQ(rowFrom.md5, rowTo.md5);
    EXPECT_EQ(rowFrom.size, rowTo.size);
    // Compares the bytes as they lie on the disk, not deciphered: the copy is a second file with
    // its own number and identical stored content.
    EXPECT_EQ(readFile(v.op()->getRealUri(from).string()), readFile(v.op()->getRealUri(to).string()));
    // A copy onto a path that has a row is refused, and leaves it as it was.
    EXPECT_EQ("17", outcomeOf([&] { v.op()->copyFile(from, to); }).substr(0, 2));
    EXPECT_EQ(2, count(v.p + "/database.db", "SELECT count(*) FROM file;"));
}

TEST(Vault, ASwappedOrCutContentIsAnError)
{
    Vault v;
    // The first two contents are both 10 bytes long, so after the swap only the MD5 can tell them
    // apart. The third has 16 bytes; putting a 10-byte content in its place is caught by the
    // length instead.
    ASSERT_TRUE(v.add("a.txt", "AAAAAAAAAA"));
    ASSERT_TRUE(v.add("b.txt", "BBBBBBBBBB"));
    ASSERT_TRUE(v.add("c.txt", "a longer content"));
    const std::string one = v.files + "/00000000/1", two = v.files + "/00000000/2", three = v.files + "/00000000/3";
    const std::string first = readFile(one);
    writeFile(one, readFile(two));
    writeFile(two, first);
    v.open();
    EXPECT_EQ("94|The stored content does not match its MD5",
              outcomeOf([&] { v.read(v.folder("/MYVAULT/A.TXT/")); }));
    writeFile(three, first);
    EXPECT_EQ("92|The stored content does not have its catalogued length",
              outcomeOf([&] { v.read(v.folder("/MYVAULT/C.TXT/")); }));

    // In a catalogue of an older build a mismatch only clears the MD5,
    // which the vault then computes again.
    v.vault.reset();
    v.raw.reset();
    v.catalogue.reset();
    // Executed while the vault is closed, so that the next open() finds version 0 and treats the
    // catalogue as an old one.
    ASSERT_EQ(0, qx::diskfiledao::sqlite::database((v.p + "/database.db").c_str()).execute("PRAGMA user_version = 0;"));
    v.open();
    // The swapped bytes are handed out instead of an error, and the row's MD5 is emptied. After
    // the next opening the item has the MD5 of what is really stored, and the row has it again
    // too.
    EXPECT_EQ("BBBBBBBBBB", v.read(v.folder("/MYVAULT/A.TXT/")));
    EXPECT_EQ("", v.catalogue->getFileAttributes(path(v.files) / "MyVault/a.txt").md5);
    v.open();
    const auto a = std::dynamic_pointer_cast<qx::filedao::File>(v.folder("/MYVAULT/A.TXT/"));
    EXPECT_EQ(10u, a->getSize());
    EXPECT_EQ(qx::tools::Md5::compute("BBBBBBBBBB"), a->getMd5());
    EXPECT_EQ(qx::tools::Md5::compute("BBBBBBBBBB"), v.catalogue->getFileAttributes(a->getFullPath()).md5);
}

// The row takes the MD5 of the new content as it was written, so that
// every later read of it is checked.
TEST(Vault, AnUpdateReplacesTheContentAndItsMd5)
{
    Vault v;
    const Item a = v.add("a.txt", "old");
    v.update(a, "a.txt", "the new content");
    EXPECT_EQ(qx::tools::Md5::compute("the new content"),
              v.catalogue->getFileAttributes(path(v.files) / "MyVault/a.txt").md5);
    v.open();
    const auto file = std::dynamic_pointer_cast<qx::filedao::File>(v.folder("/MYVAULT/A.TXT/"));
    EXPECT_EQ("the new content", v.read(file));
    EXPECT_EQ(15u, file->getSize());
    EXPECT_EQ(qx::tools::Md5::compute("the new content"), file->getMd5());
    // Still number 1: an update keeps the row's id, and neither the old content nor a temporary is
    // left beside the new one.
    EXPECT_EQ((std::vector<std::string>{"FILES/00000000/1", "database.db"}), filesBelow(v.p));
}

// The vault as it lies on the disk, for a copy that must not hold it in the
// clear: stored names, stored bytes with their size and MD5, the same from
// one walk to the next, another MD5 once the content changed; read only.
TEST(Vault, TheStoredFormShowsNoClearNameOrContent)
{
    Vault v;
    const std::string secret = "secret content of a";
    const Item a = v.add("Secret-a.txt", secret);
    ASSERT_TRUE(a);
    // Builds a new view at each call, so two walks share nothing but the vault below. The DAO gets
    // no cipher of its own; the stored-form operator put in its place supplies the names and
    // contents.
    const auto storedView = [&v] {
        auto view = std::make_shared<LockvaneDeviceFileDao>(path(v.files), path(), L"SPFS", nullptr, nullptr, 0);
        view->setFileOperator(v.vault->newStoredFormOperator());
        return view;
    };
    // A stored name is the enciphered name written in hexadecimal. Undoing both steps gives the
    // clear name and shows that the view's names are real and not just made up.
    const auto clearName = [&v](const Item& item) {
        return v.catalogue->decrypt(qx::tools::hexaToString(path(item->getUri()).filename().string()));
    };
    // The one file below the one folder, as the view shows it.
    const auto storedFile = [](const std::shared_ptr<LockvaneDeviceFileDao>& view) {
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
        // lambda that returns one.
        const std::list<Item> top = view->getChildren("");
        EXPECT_EQ(1u, top.size());
        const std::list<Item> inside = view->getChildren(top.front()->getId());
        EXPECT_EQ(1u, inside.size());
        return std::dynamic_pointer_cast<qx::filedao::File>(inside.back());
    };

    auto view = storedView();
    const std::list<Item> top = view->getChildren("");
    ASSERT_EQ(1u, top.size());
    EXPECT_EQ("MyVault", clearName(top.front()));
    const auto file = storedFile(view);
    ASSERT_TRUE(file);
    EXPECT_EQ("Secret-a.txt", clearName(file));
    for (const Item& item : {top.front(), Item(file)})
        EXPECT_EQ(std::string::npos, item->getUri().find("Secret")) << item->getUri();

    // The bytes are those stored, with their size and MD5, never the plain ones.
    const path content = v.op()->getRealUri(path(v.files) / "MyVault/Secret-a.txt");
    const std::string stored = readFile(content.string());
    EXPECT_EQ(std::string::npos, stored.find(secret));
    const auto op = std::dynamic_pointer_cast<qx::filedao::StoredFormOperator>(view->getOperator());
    ASSERT_TRUE(op);
    // The path given here is the view's, made of enciphered names, and no such file exists on the
    // disk. The driver has to find the numbered content behind it.
    const auto input = op->getDriver()->newInputStream(file->getFullPath());
    std::string read;
    char buffer[4096];
    for (int n; (n = input->read(buffer, sizeof buffer)) > 0;)
        read.append(buffer, n);
    EXPECT_EQ(stored, read);
    EXPECT_EQ(stored.size(), file->getSize());
    EXPECT_EQ(qx::tools::Md5::compute(stored), file->getMd5());
    EXPECT_EQ(op->toCatalogPath(file->getFullPath()), path(v.files) / "MyVault/Secret-a.txt");

    // A new DAO set shows the same names and MD5; a changed content another MD5.
    v.open();
    const auto secondView = storedView();
    const auto again = storedFile(secondView);
    ASSERT_TRUE(again);
    // Holds only if enciphering a name gives the same text each time; otherwise a copy of the
    // vault would see every file as new on each walk.
    EXPECT_EQ(file->getFullPath(), again->getFullPath());
    EXPECT_EQ(stored.size(), again->getSize()); // loads the item
    EXPECT_EQ(file->getMd5(), again->getMd5());
    v.update(v.folder("/MYVAULT/SECRET-A.TXT/"), "Secret-a.txt", "another secret");
    const auto thirdView = storedView();
    const auto changed = storedFile(thirdView);
    ASSERT_TRUE(changed);
    EXPECT_EQ(file->getFullPath(), changed->getFullPath());
    EXPECT_LT(0u, changed->getSize()); // loads the item
    EXPECT_NE(file->getMd5(), changed->getMd5());

    // Names that are no stored form, and every change, are refused.
    EXPECT_FALSE(op->find(path(v.files) / "MyVault"));
    // "00ff" is readable hexadecimal, but not the enciphered form of a name, so valid digits alone
    // are not enough.
    EXPECT_EQ("Not a stored name", outcomeOf([&] { op->getFileAttributes(path(v.files) / "00ff"); }));
    EXPECT_EQ("The stored form of a store is read only",
              outcomeOf([&] { op->createFolder(path(), file->getFullPath().parent_path() / "x"); }));
    EXPECT_EQ("The stored form of a store is read only", outcomeOf([&] { op->removeFile(file->getFullPath()); }));
}

TEST(Vault, AForcedSecondAttemptLeavesNoOtherFile)
{
    Vault v;
    const std::string temp = qx::tools::narrow(qx::tools::FileSystemTools::getTempPath());
    // Taken before any work and compared at the end, so temporaries that earlier tests of this
    // process left do not count against this one.
    const auto before = ownTemporaries(temp);
    fs::create_directories(v.p + "/.tmp");
    writeFile(v.p + "/.tmp/20200101T000000", "a plain copy an older build left");
    v.open();
    EXPECT_TRUE(filesBelow(v.p + "/.tmp").empty());

    const auto fail = [] { throw FileException("refused once", std::wstring(), std::wstring(), 5); };
    writeFile(v.drop + "/a.txt", "second attempt");
    // Called only to fill v.host: the FailingConveyor below needs its operator before add() gets
    // to call dropped() itself.
    v.dropped("a.txt", "/MYVAULT/");
    // One failure is planned, so the add can succeed only because the vault makes a second attempt
    // by itself. The update below gets a conveyor of its own, with its count at 0.
    const Item a = v.add("a.txt", "second attempt", "/MYVAULT/",
                         std::make_shared<FailingConveyor>(v.host->getOperator(), v.raw->getOperator(), 1, fail));
    ASSERT_TRUE(a);
    v.update(a, "a.txt", "updated twice", std::make_shared<FailingConveyor>(v.host->getOperator(), v.raw->getOperator(), 1, fail));
    v.open();
    EXPECT_EQ("updated twice", v.read(v.folder("/MYVAULT/A.TXT/")));
    EXPECT_EQ((std::vector<std::string>{"FILES/00000000/1", "database.db"}), filesBelow(v.p));
    EXPECT_EQ(before, ownTemporaries(temp));
}

TEST(Vault, AFailedOrInterruptedAddLeavesNoRowAndNoContent)
{
    Vault v;
    // Three ways to stop: two FileExceptions with different codes and a thread interruption, which
    // is no std::exception. Cleaning up must not depend on the type of what was thrown.
    const std::vector<std::function<void()>> failures = {
        [] { throw FileException("stopped", std::wstring(), std::wstring(), 4); },
        [] { throw FileException("broken", std::wstring(), std::wstring(), 5); },
        [] { throw boost::thread_interrupted(); },
    };
    for (const auto& failure : failures) {
        writeFile(v.drop + "/a.txt", "never stored");
        v.dropped("a.txt", "/MYVAULT/");
        // Two failures: the second attempt fails too.
        const auto through = std::make_shared<FailingConveyor>(v.host->getOperator(), v.raw->getOperator(), 2, failure);
        EXPECT_ANY_THROW(v.add("a.txt", "never stored", "/MYVAULT/", through));
        EXPECT_EQ(0, count(v.p + "/database.db", "SELECT count(*) FROM file;"));
        EXPECT_EQ((std::vector<std::string>{"database.db"}), filesBelow(v.p));
        // The item must be missing from the open DAO as well, not only from the catalogue and the
        // disk.
        EXPECT_FALSE(v.vault->getItem("/MYVAULT/A.TXT/"));
    }
}

TEST(Vault, TracesHoldNoName)
{
    qx::test::TraceCapture trace;
    {
        // The vault lives in an inner block, so what it traces while closing is captured too
        // before the cells are read.
        Vault v;
        const Item a = v.add("Zebra-secret.txt", "content");
        v.update(a, "Zebra-secret.txt", "content 2");
        v.open();
        v.read(v.folder("/MYVAULT/ZEBRA-SECRET.TXT/"));
        v.vault->deleteItem(v.folder("/MYVAULT/ZEBRA-SECRET.TXT/"));
    }
    std::string all;
    for (const std::string& cell : trace.cells())
        all += cell;
    // Guards against an empty capture: without one expected word, the searches for names below
    // would pass on no trace at all.
    EXPECT_NE(std::string::npos, all.find("createFile"));
    // The first letter is left out so that "Zebra-secret" and "zebra-secret" are both caught; the
    // next line looks for the upper-case form that ids have.
    EXPECT_EQ(std::string::npos, all.find("ebra-sec"));
    EXPECT_EQ(std::string::npos, all.find("EBRA-SEC"));
    EXPECT_EQ(std::string::npos, all.find("MyVault"));
    EXPECT_EQ(std::string::npos, all.find("MYVAULT"));
}

TEST(VaultFaults, AFullVolumeDuringAnUpdateKeepsTheOldContent)
{
    QX_RUN_IN_CHILD(r, kPrivateMounts, [] {
        TempDir t;
        fs::create_directories(t / "P");
        // Mounted before the vault is made, so that its catalogue and contents lie on the small
        // volume. The drop folder stays outside it, and writing the large source does not fail.
        mountTmpfs(t / "P", "size=512k");
        Vault v(t.path());
        const Item a = v.add("a.txt", "the old content");
        // 600 << 10 is 614400 bytes, more than the 524288 of the whole volume, so the new content
        // cannot fit at any point.
        const std::string big(600 << 10, 'N');
        const std::string out = outcomeOf([&] { v.update(a, "a.txt", big); });
        fs::remove(v.drop + "/a.txt");
        v.open();
        // Three results in one text: the error code, the content after a reopening, and the number
        // of files. Two files means the catalogue and one content, with no half-written one left
        // over.
        return out.substr(0, 2) + ";" + v.read(v.folder("/MYVAULT/A.TXT/")) + ";" +
               std::to_string(filesBelow(v.p).size());
    });
    EXPECT_EQ("28;the old content;2", r.text);
}

TEST(VaultFaults, AWriterKilledMidBatchLeavesAWholeCatalogue)
{
    TempDir t;
    const pid_t child = ::fork();
    ASSERT_NE(-1, child);
    // The child must not return into the test runner, or the remaining tests would run twice. It
    // ends by the kill, or by _exit(1), which WIFSIGNALED in the parent then reports as a failure.
    if (child == 0) {
        try {
        Vault v(t.path());
        auto* manager = qx::drivers::TransactionManager::getInstance();
        manager->begin();
        for (int i = 0; i < 20; ++i)
            v.add("kept" + std::to_string(i), "kept content " + std::to_string(i));
        manager->commit();
        // This second batch is never committed. The kill leaves its contents on the disk and its
        // rows in an open transaction.
        manager->begin();
        for (int i = 0; i < 20; ++i)
            v.add("lost" + std::to_string(i), "lost content " + std::to_string(i));
        ::kill(::getpid(), SIGKILL);
        } catch (...) {
        }
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(child, ::waitpid(child, &status, 0));
    ASSERT_TRUE(WIFSIGNALED(status));

    const std::string catalogue = t.path() + "/P/database.db";
    {
        // Checked before a Vault opens the store, so the answer is about what the kill left and
        // what SQLite recovers by itself, not about anything the DAOs do at opening.
        qx::diskfiledao::sqlite::database db(catalogue.c_str());
        qx::diskfiledao::sqlite::query check(db, "PRAGMA integrity_check;");
        EXPECT_EQ("ok", (*check.begin()).get<std::string>(0));
    }
    Vault v(t.path());
    EXPECT_EQ(20, count(catalogue, "SELECT count(*) FROM file;"));
    const auto names = v.childNames("/MYVAULT/");
    ASSERT_EQ(20u, names.size());
    for (const std::string& name : names) {
        EXPECT_EQ(0u, name.find("kept"));
        // The number after the four letters ties name, id and content together: "kept7" must hold
        // "kept content 7". A row pointing at another file's content would be noticed.
        EXPECT_EQ("kept content " + name.substr(4), v.read(v.vault->getItem("/MYVAULT/KEPT" + name.substr(4) + "/")));
    }
    // The killed batch's contents lie where a new row would get its id
    // again: they stay as they are, and a new file is stored above them.
    const std::map<std::string, std::string> orphans = contentsBelow(v.files);
    ASSERT_TRUE(v.add("after.txt", "after the crash"));
    v.open();
    EXPECT_EQ("after the crash", v.read(v.folder("/MYVAULT/AFTER.TXT/")));
    const std::map<std::string, std::string> after = contentsBelow(v.files);
    for (const auto& orphan : orphans)
        EXPECT_EQ(after.at(orphan.first), orphan.second) << orphan.first;
    // Exactly one file more: the new content took a number of its own and no orphan was removed.
    EXPECT_EQ(after.size(), orphans.size() + 1);
}

namespace {

// The platform's file system, refusing files with no name (with the errno
// given), or stopping the process just before or just after it links one.
class VaultUnnamedFiles : public qx::platform::LinuxFileSystem {
  public:
    // Zero passes the call on to the real file system; any other value is returned as its error,
    // and no file is opened.
    int refusal = 0;
    std::function<void()> beforeLink, afterLink;
    int openUnnamed(int at, const std::string& folder, int& fd) override
    {
        return refusal != 0 ? refusal : LinuxFileSystem::openUnnamed(at, folder, fd);
    }
    // The hooks run on either side of the real link. Its result is kept first, so the caller gets
    // the link's own error whatever the second hook does.
    int linkUnnamed(int fd, int at, const std::string& name) override
    {
        if (beforeLink)
            beforeLink();
        const int error = LinuxFileSystem::linkUnnamed(fd, at, name);
        if (afterLink)
            afterLink();
        return error;
    }
};

} // namespace

// A numbered content is written with no name and takes its number whole: an
// add killed before that leaves no content, one killed just after it the
// whole content (which the next add leaves alone, as every orphan). Where the
// device makes no file without a name, the content is made at its number.
TEST(VaultFaults, AContentKilledOnEitherSideOfItsLinkIsWholeUnderItsNumberOrNowhere)
{
    // Three MiB, so that a content linked before it was completely written would be visibly too
    // short.
    const std::string data(3 << 20, 'q');
    for (const bool linked : {false, true}) {
        SCOPED_TRACE(linked ? "after the link" : "before the link");
        TempDir t;
        const pid_t child = ::fork();
        ASSERT_NE(-1, child);
        if (child == 0) {
            try {
                Vault v(t.path());
                // The child stops itself at the chosen side of the link, and the parent then kills
                // it there. The moment of death is thus fixed and not a matter of timing.
                const auto hooked = std::make_shared<VaultUnnamedFiles>();
                (linked ? hooked->afterLink : hooked->beforeLink) = [] { ::raise(SIGSTOP); };
                // Set after the vault was opened, so that the first link to meet the hook is the
                // added content's. It happens in the child only; the parent keeps its own file
                // system.
                qx::platform::Env::set(hooked);
                v.add("a.txt", data);
            } catch (...) {
            }
            ::_exit(3); // never reached the hook
        }
        ASSERT_TRUE(killOnceStopped(child)) << "not stopped at its hook";
        const std::vector<std::string> contents = filesBelow(t.path() + "/P/FILES");
        if (linked) {
            ASSERT_EQ(std::vector<std::string>{"00000000/1"}, contents);
            // The stored form may be longer than the plain content but not shorter, so "at least"
            // is enough to show that it is whole.
            EXPECT_LE(data.size(), fs::file_size(t.path() + "/P/FILES/00000000/1"));
        } else {
            EXPECT_TRUE(contents.empty()) << contents.size();
        }
    }
}

TEST(Vault, WhereTheDeviceMakesNoFileWithoutANameAContentIsMadeAtItsNumber)
{
    // Linux gives the first when the file system has no unnamed files and the second when the
    // kernel does not know the flag. Both must lead to the same fallback.
    for (const int refusal : {EOPNOTSUPP, EISDIR}) {
        SCOPED_TRACE(refusal);
        Vault v;
        const auto refusing = std::make_shared<VaultUnnamedFiles>();
        refusing->refusal = refusal;
        // Replaces the file system for this round only; the scope ends before the next value is
        // tried.
        qx::platform::Env::Scoped<qx::platform::FileSystem> scoped(refusing);
        ASSERT_TRUE(v.add("a.txt", "at its number"));
        v.open();
        EXPECT_EQ("at its number", v.read(v.folder("/MYVAULT/A.TXT/")));
        EXPECT_EQ((std::vector<std::string>{"FILES/00000000/1", "database.db"}), filesBelow(v.p));
    }
}

// A batch that rolls back takes the contents it wrote along with its rows,
// and only those; no add ever writes over or removes a content it did not
// make: one a lost catalogue named, or one that appears at the next number.
TEST(Vault, ARolledBackBatchTakesOnlyItsOwnContentsAndNoAddTouchesAnother)
{
    Vault v;
    fs::create_directories(v.files + "/00000000");
    // A content with no row. Numbering by rows alone would begin at 1 and reach this file with the
    // third add, so the first add must already go above it, to 4.
    writeFile(v.files + "/00000000/3", "a content of a catalogue that was lost");
    const Item kept = v.add("kept.txt", "kept");
    ASSERT_TRUE(kept);
    EXPECT_EQ("4", v.catalogue->getFileAttributes(path(v.files) / "MyVault/kept.txt").catalogID)
        << "above what lies there";
    const std::map<std::string, std::string> before = contentsBelow(v.files);

    auto* manager = qx::drivers::TransactionManager::getInstance();
    manager->begin();
    ASSERT_TRUE(v.add("lost1.txt", "rolled back 1"));
    ASSERT_TRUE(v.add("lost2.txt", "rolled back 2"));
    // Contents are written as each add runs, while their rows wait for the commit. A rollback
    // therefore has files to remove and not only rows to forget.
    EXPECT_EQ(before.size() + 2, contentsBelow(v.files).size());
    manager->rollback();
    EXPECT_EQ(before, contentsBelow(v.files)) << "the batch's contents went with its rows, and only they";
    EXPECT_EQ(1, count(v.p + "/database.db", "SELECT count(*) FROM file;"));

    v.open();
    ASSERT_TRUE(v.add("next.txt", "after the rollback"));
    // The batch had used 5 and 6. With its files gone, 5 is free again, while 3 and 4 still hold
    // the numbers below.
    EXPECT_EQ("5", v.catalogue->getFileAttributes(path(v.files) / "MyVault/next.txt").catalogID);
    // Placed after the vault was opened and had stored number 5. The next add must notice it at
    // the moment of storing and take 7; a number worked out in advance would hit this file.
    writeFile(v.files + "/00000000/6", "appeared at the next number");
    const std::map<std::string, std::string> planted = contentsBelow(v.files);
    ASSERT_TRUE(v.add("last.txt", "above it"));
    v.open();
    EXPECT_EQ("after the rollback", v.read(v.folder("/MYVAULT/NEXT.TXT/")));
    EXPECT_EQ("above it", v.read(v.folder("/MYVAULT/LAST.TXT/")));
    EXPECT_EQ("kept", v.read(v.folder("/MYVAULT/KEPT.TXT/")));
    const std::map<std::string, std::string> after = contentsBelow(v.files);
    for (const auto& content : planted)
        EXPECT_EQ(after.at(content.first), content.second) << content.first;
    EXPECT_EQ("7", v.catalogue->getFileAttributes(path(v.files) / "MyVault/last.txt").catalogID);
}

// In an enciphered profile every digest the catalogue gets is keyed: the
// new row's, the added and the updated content's, and the one the vault
// computes for a row without any.
TEST(VaultDigest, EveryDigestWrittenIsKeyed)
{
    KeyedVault v;
    const auto md5OfRow = [&](const std::string& name) {
        return v.catalogue->getFileAttributes(path(v.files) / "MyVault" / name).md5;
    };
    v.catalogue->createEmptyFile(path(v.files) / "MyVault/new");
    EXPECT_EQ(v.digest->ofEmptyContent(), md5OfRow("new"));
    const Item a = v.add("a.txt", "the content");
    const Item empty = v.add("empty.txt", "");
    EXPECT_EQ(v.digest->keyed(qx::tools::Md5::compute("the content")), md5OfRow("a.txt"));
    EXPECT_EQ(v.digest->ofEmptyContent(), md5OfRow("empty.txt"));
    v.update(a, "a.txt", "the new content");
    EXPECT_EQ(v.digest->keyed(qx::tools::Md5::compute("the new content")), md5OfRow("a.txt"));

    // An emptied digest stands for a row that never had one. After the reopening, asking the item
    // for its MD5 makes the vault compute it, and both the item and the row must then hold the
    // keyed form.
    const long long id = v.catalogue->getFileId(path(v.files) / "MyVault/a.txt");
    v.catalogue->clearMd5(id);
    v.open();
    const auto file = std::dynamic_pointer_cast<qx::filedao::File>(v.folder("/MYVAULT/A.TXT/"));
    EXPECT_EQ(v.digest->keyed(qx::tools::Md5::compute("the new content")), file->getMd5());
    EXPECT_EQ(file->getMd5(), md5OfRow("a.txt"));
    EXPECT_EQ("the new content", v.read(file));
}

// A row an earlier build wrote (the plain MD5) reads, and is keyed by that
// read; on a read-only volume it reads all the same and stays as it was.
TEST(VaultDigest, AnEarlierRowIsKeyedWhenReadUnlessTheVaultIsReadOnly)
{
    const std::string content = "BBBBBBBBBB";
    const auto earlierRowThenRead = [&](KeyedVault& v, const std::function<void()>& beforeRead) {
        v.add("b.txt", content);
        // Overwrites the keyed digest that the add has just written with the plain MD5, the form
        // an earlier build would have left.
        v.catalogue->setMd5(v.catalogue->getFileId(path(v.files) / "MyVault/b.txt"), qx::tools::Md5::compute(content));
        v.close();
        beforeRead();
        v.open();
        // Collected as text because the read-only case runs in a child process and has only its
        // returned string to report with.
        const std::string read = outcomeOf([&] { EXPECT_EQ(content, v.read(v.folder("/MYVAULT/B.TXT/"))); });
        return read + ";" + v.rowForm("b.txt", content);
    };
    KeyedVault writable;
    EXPECT_EQ("ok;keyed", earlierRowThenRead(writable, [] {}));

    QX_RUN_IN_CHILD(r, kPrivateMounts, [&] {
        TempDir t;
        fs::create_directories(t / "P");
        mountTmpfs(t / "P", "size=4m");
        KeyedVault v(t.path());
        // The remount falls between close() and open(), so the vault is opened read-only from the
        // start. The read must still succeed although the row cannot be keyed.
        return earlierRowThenRead(v, [&] { remountReadOnly(t / "P"); });
    });
    EXPECT_EQ("ok;plain", r.text);
}

// isSameAge of a dropped file (its MD5 computed from the computer) against
// the vault's copy, with the times more than 2 s apart: the digests decide,
// the computer's keyed under the vault's key first.
TEST(VaultDigest, TheSameContentMatchesItsKeyedRowAndOtherContentDoesNot)
{
    // Both contents in a case have 10 bytes and their times lie 100 s apart, so neither size nor
    // time can settle the comparison.
    struct Case {
        const char* name;
        std::string stored;  // the vault's content
        std::string dropped; // the computer's, of the same size
        std::string row;     // "keyed", "plain" (an earlier build's), "other key"
        bool sameAge;
    } const cases[] = {
        {"same content, keyed row", "0123456789", "0123456789", "keyed", true},
        {"other content, keyed row", "0123456789", "9876543210", "keyed", false},
        {"same content, earlier plain row", "0123456789", "0123456789", "plain", true},
        {"other content, earlier plain row", "0123456789", "9876543210", "plain", false},
        {"same content, keyed under another key", "0123456789", "0123456789", "other key", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KeyedVault v;
        v.add("f.txt", c.stored);
        const long long id = v.catalogue->getFileId(path(v.files) / "MyVault/f.txt");
        if (c.row == "plain")
            v.catalogue->setMd5(id, qx::tools::Md5::compute(c.stored));
        // Digests under two keys say nothing about each other, so even the same content counts as
        // different here.
        if (c.row == "other key")
            v.catalogue->setMd5(id, keyedForm('o')->keyed(qx::tools::Md5::compute(c.stored)));
        // Reopened so that the item is loaded from the altered row and not from what the add left
        // in memory.
        v.open();
        const Item stored = v.folder("/MYVAULT/F.TXT/");
        writeFile(v.drop + "/f.txt", c.dropped);
        setMtime(v.drop + "/f.txt", 1700000100);
        const Item dropped = v.dropped("f.txt", "/MYVAULT/");
        // Makes the dropped file compute its MD5 now; without a digest on this side the comparison
        // could not succeed for the right reason.
        ASSERT_FALSE(std::dynamic_pointer_cast<qx::filedao::File>(dropped)->getMd5().empty());
        EXPECT_EQ(c.sameAge, dropped->isSameAge(stored));
        EXPECT_EQ(c.sameAge, stored->isSameAge(dropped)) << "either way round";
    }
}

// The digest step on its own, as a walk over listing records uses it.
TEST(VaultDigest, DigestsOfOneFormCompareAsTheyAreAndAPlainOneIsKeyedFirst)
{
    const auto mine = keyedForm('m');
    // A second object with the same key: digests must be compared as one form when the keys agree,
    // even if the pointers differ.
    const auto again = keyedForm('m');
    const auto other = keyedForm('o');
    const std::string md5 = qx::tools::Md5::compute("x"), md5y = qx::tools::Md5::compute("y");
    using qx::filedao::isSameDigest;
    EXPECT_TRUE(isSameDigest(md5, nullptr, md5, nullptr));
    EXPECT_FALSE(isSameDigest(md5, nullptr, md5y, nullptr));
    // Two missing digests do not match. Otherwise two files whose contents nobody has looked at
    // would count as the same.
    EXPECT_FALSE(isSameDigest("", nullptr, "", nullptr));
    EXPECT_TRUE(isSameDigest(mine->keyed(md5), mine.get(), mine->keyed(md5), again.get()));
    EXPECT_TRUE(isSameDigest(md5, nullptr, mine->keyed(md5), mine.get()));
    EXPECT_TRUE(isSameDigest(mine->keyed(md5), mine.get(), md5, nullptr));
    EXPECT_FALSE(isSameDigest(md5y, nullptr, mine->keyed(md5), mine.get()));
    EXPECT_FALSE(isSameDigest(mine->keyed(md5), mine.get(), other->keyed(md5), other.get()));
    EXPECT_FALSE(isSameDigest(md5, nullptr, "", mine.get()));

    using qx::filedao::isSameVersion;
    int asked = 0;
    // Counts how often it is called and answers true. Sizes 1 and 2 give false without it, and a
    // time difference of -2 is close enough without it; at 3 it is asked once and its answer
    // decides.
    const auto digests = [&] { return ++asked, true; };
    EXPECT_FALSE(isSameVersion(1, 2, 0, digests));
    EXPECT_TRUE(isSameVersion(1, 1, -2, digests));
    EXPECT_EQ(0, asked) << "the digests are asked only when size and time do not decide";
    EXPECT_TRUE(isSameVersion(1, 1, 3, digests));
    EXPECT_EQ(1, asked);
}

namespace {

// Linux lists one entry per thread of the process in this folder, including threads that the
// libraries started.
size_t threadsOfTheVaultTest()
{
    size_t n = 0;
    for (fs::directory_iterator it("/proc/self/task"), end; it != end; ++it)
        ++n;
    return n;
}

// The count once it is `expected`, else after 10 s: a joined thread may
// stay listed a moment while the system releases it.
size_t vaultThreadsSettledAt(size_t expected)
{
    // A steady clock, so a change of the system time cannot shorten or lengthen the wait. On a
    // timeout the last count is returned, and the caller's comparison fails with the real number.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    size_t n = threadsOfTheVaultTest();
    while (n != expected && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        n = threadsOfTheVaultTest();
    }
    return n;
}

// Holds a setting of the whole process for one round, so it must be made before the vault opens a
// stream.
struct DigestAside {
    explicit DigestAside(qx::dao::CypheredStreamFactory::Pipelining p) { qx::dao::CypheredStreamFactory::setPipelining(p); }
    ~DigestAside()
    {
        // Sets this fixed value and not the one found at construction; two of these nested would
        // not bring back the outer choice.
        qx::dao::CypheredStreamFactory::setPipelining(
            qx::dao::CypheredStreamFactory::Pipelining::kWhenAProcessorIsFree);
    }
};

std::string largeVaultContent()
{
    std::string bytes(3 << 20, '\0');
    // Repeats after 251 bytes, starting 0, 131, 11. As 251 is prime, the pattern does not line up
    // with chunks sized in powers of two, and chunks put in the wrong order would differ.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 131 % 251);
    return bytes;
}

} // namespace

// A large content digested on the second thread or on the reader's: it
// reads back whole, a byte changed in a middle chunk fails the read that
// would hand out the last byte (94), and the thread ends with the stream,
// also when it is dropped halfway (a stopped restore).
TEST(VaultDigest, ALargeContentIsCheckedWhetherDigestedAsideOrNot)
{
    using Pipelining = qx::dao::CypheredStreamFactory::Pipelining;
    const std::string content = largeVaultContent();
    for (const Pipelining pipelining : {Pipelining::kAlways, Pipelining::kNever}) {
        SCOPED_TRACE(pipelining == Pipelining::kAlways ? "aside" : "on the reader's thread");
        DigestAside choice(pipelining);
        KeyedVault v;
        v.add("big.bin", content);
        v.open();
        const Item big = v.folder("/MYVAULT/BIG.BIN/");
        // Compares inside EXPECT_TRUE so that a failure does not print two texts of 3 MiB.
        EXPECT_TRUE(v.read(big) == content);

        // Counted before the stream below is opened, when the stream of the whole read above is
        // already gone.
        const size_t before = vaultThreadsSettledAt(threadsOfTheVaultTest());
        {
            const auto input = v.raw->getOperator()->getDriver()->newInputStream(v.raw->getRealUri(big));
            std::vector<char> buffer(128 * 1024);
            // Ten reads of at most 128 KiB take no more than 1.25 MiB of the 3 MiB, so the stream
            // is dropped with content left and, when digesting aside, with its thread still there.
            for (int i = 0; i < 10; ++i)
                ASSERT_GT(input->read(buffer.data(), static_cast<int>(buffer.size())), 0);
            if (pipelining == Pipelining::kAlways)
                EXPECT_EQ(before + 1, threadsOfTheVaultTest());
        }
        EXPECT_EQ(before, vaultThreadsSettledAt(before));

        const std::string stored = v.files + "/00000000/1";
        std::string bytes = readFile(stored);
        // One bit in the middle changes and the length does not, so the length check passes and
        // only the digest can find it.
        bytes[bytes.size() / 2] ^= 0x01;
        writeFile(stored, bytes);
        v.open();
        EXPECT_EQ("94|The stored content does not match its MD5",
                  outcomeOf([&] { v.read(v.folder("/MYVAULT/BIG.BIN/")); }));
        // A read that ends in an exception must give back its thread as well, not only one that
        // ends normally or is dropped.
        EXPECT_EQ(before, vaultThreadsSettledAt(before));
    }
}
