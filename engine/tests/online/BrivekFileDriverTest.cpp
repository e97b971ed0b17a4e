// The online file driver against the loopback storage fake: which requests
// each operation sends (read from the service's request log), the tree kept
// in agreement with the service, the top form of the requests, unknown
// paths, copies through the file operator, and transfers that leave the
// tree readable and stop on request.
// ctest-label: integration

#include "orbeli/BrivekFileDriver.h"

#include "dao/Conveyor.h"
#include "diskfiledao/DiskFileDriver.h"
#include "drivers/DriverCapabilities.h"
#include "filedao/FileOperator.h"
#include "orbeli/OrbeliUtils.h"
#include "support/BoundedThread.h"
#include "support/HttpsTestService.h"
#include "support/OnlineTestInstallation.h"
#include "support/ScratchFolder.h"
#include "support/StorageServiceFake.h"
#include "tools/Md5.h"
#include "tools/Strings.h"
#include "OnlineStreams.h"
#include "OnlineTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>

using qx::orbeli::BrivekFileDriver;
using qx::orbeli::OrbeliUtils;
using qx::test::BytesInput;
using qx::test::HttpRequest;
using qx::test::HttpResponse;
using qx::test::HttpsTestService;
using qx::test::KeepingOutput;
using qx::test::Latch;
using qx::test::OnlineTestInstallation;
using qx::test::StorageServiceFake;
using qx::test::outcomeOf;
typedef boost::filesystem::path path;

namespace {

// The fixture gives every test a fresh installation, an HTTPS service and a fake holding a small
// tree. The fake hands out ids in sequence from 100, and several tests spell those ids out, so a
// new entry added in SetUp shifts the numbers they expect.
class FileDriverTest : public ::testing::Test {
  protected:
    // pointAt has to run before driver() is called, since driver() reads the service address
    // through OrbeliUtils at that moment. Sub is created as a folder inside Empty so that there is
    // a folder whose sole content is another folder.
    void SetUp() override
    {
        installation.pointAt(service.baseUrl());
        resource = fake.addResource("Backup");        // 100
        docs = fake.addFolder(resource, "Docs");      // 101
        file = fake.addFile(docs, "a.txt", "hello");  // 102
        top = fake.addFile(resource, "top.txt", "");  // 103
        empty = fake.addFolder(resource, "Empty");    // 104
        sub = fake.addFolder(empty, "Sub");           // 105
    }

    // Each call builds a new driver with a tree of its own, which is not loaded yet. The
    // constructor already sends getContainer to turn the resource name into an id, so a test that
    // counts requests clears the log afterwards.
    std::shared_ptr<BrivekFileDriver> driver(const std::string& resourceName = "Backup")
    {
        return std::make_shared<BrivekFileDriver>("1234", OrbeliUtils::storagePK(),
                                                  OrbeliUtils::getStorageServiceURL(), OrbeliUtils::getSoapEndPoint(),
                                                  resourceName, OrbeliUtils::getUserAgent());
    }

    // The method words of the requests since the log was last cleared.
    std::string methods()
    {
        std::string text;
        for (const HttpRequest& r : service.requests())
            text += (text.empty() ? "" : ",") + r.parameter("method");
        return text;
    }

    // The parameter of each request that names the parent, as "name=value".
    std::string parents()
    {
        // The top forms name the resource as parent, the others a folder. Requests that carry no
        // parent, such as renameFile, deleteFile or getResource, are missing from this map and add
        // nothing to the text, so parents() can hold fewer entries than methods().
        static const std::map<std::string, std::string> parentOf = {
            {"putFile", "folderid"},           {"putTopFile", "resourceid"},  {"createFolder", "folderidparent"},
            {"createTopFolder", "resourceid"}, {"moveFile", "folderid"},      {"moveTopFile", "resourceid"},
            {"moveFolder", "folderidparent"},  {"moveTopFolder", "resourceid"}};
        std::string text;
        for (const HttpRequest& r : service.requests()) {
            const auto found = parentOf.find(r.parameter("method"));
            if (found != parentOf.end())
                text += (text.empty() ? "" : ",") + found->second + "=" + r.parameter(found->second);
        }
        return text;
    }

    // The driver's tree in the form of StorageServiceFake::describe.
    static std::string describe(const BrivekFileDriver& d, const path& folder, int depth = 0)
    {
        // listDirectory returns files before folders, as WhatTheTreeTells shows, so the children
        // are sorted by the bytes of their names to match the order in the fake's description.
        // Upper case sorts first: Docs/ comes before a.txt.
        std::list<path> children = d.listDirectory(folder);
        children.sort([](const path& a, const path& b) { return a.filename().string() < b.filename().string(); });
        std::string text;
        for (const path& child : children) {
            const bool isFolder = d.isDirectory(child);
            // Two spaces per level and a slash after folders, so /Docs/a.txt gives the line
            // "Docs/" followed by "  a.txt". The text is compared directly with the fake's, so
            // both formats have to change together.
            text += std::string(2 * depth, ' ') + child.filename().string() + (isFolder ? "/" : "") + "\n";
            if (isFolder)
                text += describe(d, child, depth + 1);
        }
        return text;
    }

    // The order of these members matters: the service takes its certificate from the installation
    // and the fake is built on the service. They are constructed in this order and destroyed in
    // reverse, so the fake goes before the service it uses.
    OnlineTestInstallation installation;
    HttpsTestService service{installation.serverCertificate()};
    StorageServiceFake fake{service, OnlineTestInstallation::kStorageKey, "1234"};
    std::string resource, docs, file, top, empty, sub;
};

// Construction costs one getContainer, and the first lookup adds one getResource. The two lookups
// after it, including the miss on /Docs/b.txt, send nothing more. A path is found with or without
// its leading slash.
TEST_F(FileDriverTest, LoadsTheTreeOnceOnFirstUse)
{
    std::shared_ptr<BrivekFileDriver> d = driver();
    EXPECT_EQ(methods(), "getContainer");
    EXPECT_EQ(d->getResourceId(), resource);
    EXPECT_TRUE(d->find("/Docs/a.txt"));
    EXPECT_TRUE(d->find("Docs"));
    EXPECT_FALSE(d->find("/Docs/b.txt"));
    EXPECT_EQ(methods(), "getContainer,getResource");

    // A failed load is tried again by the next operation.
    std::shared_ptr<BrivekFileDriver> again = driver();
    // The second driver has already sent its own getContainer. Clearing the log here leaves just
    // the two load attempts to be counted.
    service.clearLog();
    fake.answerNext(HttpResponse::withStatus(502, "<html>Bad Gateway</html>"));
    EXPECT_EQ(outcomeOf([&] { again->find("/Docs"); }), "storage: getResource HTTP status 502");
    EXPECT_TRUE(again->find("/Docs"));
    // The first getResource met the 502 and raised, the second loaded the tree. Had the failure
    // been remembered as an empty tree, the second find would have returned false without a
    // request.
    EXPECT_EQ(methods(), "getResource,getResource");

    // The name is resolved in the constructor, so an unknown resource raises there and no driver
    // comes into being.
    EXPECT_EQ(outcomeOf([&] { driver("No such resource"); }),
              "invalid: BrivekRawDriver::getResourceIdByName resource name not found. resourceName=No such resource");
}

TEST_F(FileDriverTest, CreatesFoldersFromTheTopDown)
{
    // A resource without entries, so the folder ids that follow can be predicted. With the six
    // entries of SetUp it gets id 106.
    const std::string fresh = fake.addResource("Fresh");
    std::shared_ptr<BrivekFileDriver> d = driver("Fresh");
    // Loading the tree beforehand keeps its getResource out of the log that is checked below.
    d->find("/"); // loaded
    service.clearLog();
    d->createFolder("/a/b/c");
    // One request per missing level: a goes directly under the resource and takes the top form,
    // while b and c are created under the folder made just before.
    EXPECT_EQ(methods(), "createTopFolder,createFolder,createFolder");
    // New folders take the next ids in sequence. With fresh at 106, a is 107 and b is 108, so the
    // parents must read 106, 107, 108.
    const std::string a = std::to_string(std::stoi(fresh) + 1), b = std::to_string(std::stoi(fresh) + 2);
    EXPECT_EQ(parents(), "resourceid=" + fresh + ",folderidparent=" + a + ",folderidparent=" + b);
    EXPECT_EQ(fake.describe(fresh), "a/\n  b/\n    c/\n");
    EXPECT_TRUE(d->isDirectory("/a") && d->isDirectory("/a/b") && d->isDirectory("/a/b/c"));

    // Creating folders that the tree already holds succeeds and sends nothing, also for a relative
    // path with a trailing slash.
    service.clearLog();
    d->createFolder("/a/b/c");
    d->createFolder("a/b/");
    EXPECT_EQ(methods(), "");

    // A copy into missing folders creates them first; one at the top takes
    // the top form.
    qx::test::ScratchFolder scratch;
    qx::test::writeFile(scratch / "f.txt", "content");
    // The log still stands empty from the check above, so it ends up holding the requests of both
    // copies. /a exists already, which leaves x and y as the two createFolder requests before
    // putFile.
    d->directCopy(scratch / "f.txt", "/a/x/y/f.txt");
    d->directCopy(scratch / "f.txt", "/f.txt");
    EXPECT_EQ(methods(), "createFolder,createFolder,putFile,putTopFile");
    EXPECT_EQ(fake.describe(fresh), "a/\n  b/\n    c/\n  x/\n    y/\n      f.txt\nf.txt\n");
    EXPECT_EQ(describe(*d, "/"), fake.describe(fresh));
    // The digest of an uploaded file is available from the tree without reloading it.
    EXPECT_EQ(d->getFileMD5("/a/x/y/f.txt"), qx::tools::Md5::compute(std::string("content")));

    // A folder where the tree holds a file is refused before anything is sent.
    service.clearLog();
    // Only the first eight characters are compared, the kind and number of the error, which leaves
    // the message text free to change. The second path runs into the same file one level higher.
    EXPECT_EQ(outcomeOf([&] { d->createFolder("/f.txt"); }).substr(0, 8), "file 17:");
    EXPECT_EQ(outcomeOf([&] { d->createFolder("/f.txt/deeper"); }).substr(0, 8), "file 17:");
    EXPECT_EQ(methods(), "");
}

TEST_F(FileDriverTest, EntriesOfTheTopTakeTheTopForm)
{
    std::shared_ptr<BrivekFileDriver> d = driver();
    qx::test::ScratchFolder scratch;
    qx::test::writeFile(scratch / "f.txt", "hello");
    qx::drivers::FileAttributes attributes;
    attributes.size = 5;
    attributes.md5 = qx::tools::Md5::compute(std::string("hello"));
    // The stream is a plain sequence of bytes, so its size and digest are announced for the target
    // path beforehand. The target here must equal the path given to readFromInputStream in the
    // second case.
    d->preCopyAttributes(attributes, "/x", "/t2.bin");
    // The cases run in order against one driver and one fake, and each works on what the earlier
    // ones left. Operations without a result return true so that they fit the same signature as
    // the moves.
    const struct {
        const char* label;
        std::function<bool()> call;
        const char* method;
        std::string parent;
    } cases[] = {
        {"directCopy", [&] { d->directCopy(scratch / "f.txt", "/t1.bin"); return true; }, "putTopFile",
         "resourceid=" + resource},
        {"readFromInputStream",
         [&] {
             d->readFromInputStream("/t2.bin", std::make_shared<BytesInput>("hello"));
             return true;
         },
         "putTopFile", "resourceid=" + resource},
        {"createFolder", [&] { d->createFolder("/T"); return true; }, "createTopFolder", "resourceid=" + resource},
        {"moveFile", [&] { return d->moveFile("/Docs/a.txt", "/a.txt"); }, "moveTopFile", "resourceid=" + resource},
        {"moveFolder", [&] { return d->moveFolder("/Empty/Sub", "/Sub"); }, "moveTopFolder",
         "resourceid=" + resource},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The first pass loads the tree here, before the log is cleared. In later passes this is a
        // lookup in the loaded tree.
        d->find("/");
        service.clearLog();
        EXPECT_TRUE(c.call());
        // Exactly one request is expected. Both moves keep the name of their entry, so no rename
        // follows.
        EXPECT_EQ(methods(), c.method);
        EXPECT_EQ(parents(), c.parent); // never the root's placeholder id "0"
    }
    // Docs and Empty stay behind without content, because a.txt and Sub were moved out of them to
    // the top.
    EXPECT_EQ(fake.describe(resource), "Docs/\nEmpty/\nSub/\nT/\na.txt\nt1.bin\nt2.bin\ntop.txt\n");
    EXPECT_EQ(describe(*d, "/"), fake.describe(resource));
}

// The rows form a chain: each starts from the tree the previous one left, so they cannot be
// reordered or removed singly. The file a.txt, for instance, becomes Docs/c.txt, goes to
// Empty/Sub, travels to Docs/Inner with its folder and ends as Empty/c.txt.
TEST_F(FileDriverTest, MovesKeepTreeAndServiceInAgreement)
{
    // b.txt is the file that gets replaced later. The top.txt in Docs blocks that name, so moving
    // /top.txt there under its old name would collide, which is what forces the rename to come
    // first.
    fake.addFile(empty, "b.txt", "other");   // 106
    fake.addFile(docs, "top.txt", "in docs"); // 107
    std::shared_ptr<BrivekFileDriver> d = driver();
    // The usual order is move, then rename, even when the folder stays the same. When the target
    // folder already holds the old name, the order is reversed. An existing target file is deleted
    // last, after the new one has arrived. The refused moves and the move onto itself send
    // nothing, and of these just the last one reports true.
    const struct {
        const char* label;
        bool folder;
        const char* from;
        const char* to;
        bool failRename;
        bool result;
        const char* methods;
    } cases[] = {
        {"rename in place", false, "/Docs/a.txt", "/Docs/c.txt", false, true, "moveFile,renameFile"},
        {"to another folder, same name", false, "/Docs/c.txt", "/Empty/Sub/c.txt", false, true, "moveFile"},
        {"a folder, renamed", true, "/Empty/Sub", "/Docs/Inner", false, true, "moveFolder,renameFolder"},
        {"the rename fails: moved under the old name", false, "/Docs/Inner/c.txt", "/Empty/d.txt", true, false,
         "moveFile,renameFile"},
        {"the old name is taken there: renamed first", false, "/top.txt", "/Docs/e.txt", false, true,
         "renameFile,moveFile"},
        {"onto an existing file: it is replaced", false, "/Docs/e.txt", "/Empty/b.txt", false, true,
         "moveFile,renameFile,deleteFile"},
        {"a folder onto an existing entry", true, "/Docs", "/Empty", false, false, ""},
        {"a folder into itself", true, "/Docs", "/Docs/Inner/Docs", false, false, ""},
        {"onto itself", false, "/Empty/b.txt", "/Empty/b.txt", false, true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        d->find("/");
        service.clearLog();
        // The queued answer is reserved for renameFile, so the moveFile sent before it is still
        // carried out. The row therefore ends half done: moveFile returns false and the file lies
        // in Empty as c.txt, not d.txt.
        if (c.failRename)
            fake.answerNextOf("renameFile", HttpResponse::ok("<StorageError><Code>StorageException</Code>"
                                                             "<Message>no</Message></StorageError>"));
        EXPECT_EQ(c.folder ? d->moveFolder(c.from, c.to) : d->moveFile(c.from, c.to), c.result);
        EXPECT_EQ(methods(), c.methods);
        // Checked after each row, so a tree that drifts is reported with the row that caused it.
        // After the failed rename too, the tree must show the place the file really has.
        EXPECT_EQ(describe(*d, "/"), fake.describe(resource));
    }
    EXPECT_EQ(fake.describe(resource), "Docs/\n  Inner/\n  top.txt\nEmpty/\n  b.txt\n  c.txt\n");
    EXPECT_EQ(fake.contentOf(top), ""); // the moved file holds the name...
    // Size 0 identifies the file: the moved top.txt was empty, whereas the replaced b.txt held the
    // five bytes of "other".
    EXPECT_EQ(d->getFileAttributes("/Empty/b.txt").size, 0u);
    EXPECT_EQ(fake.nameOf("106"), ""); // ...and the one it replaced is gone

    // The lookups at the start raise.
    service.clearLog();
    // Unlike a refused move, which returns false, a source or target folder that cannot be found
    // raises. The message names the path looked up: the source itself here, the parent of the
    // target in the next line.
    EXPECT_EQ(outcomeOf([&] { d->moveFile("/nope.txt", "/Docs/x.txt"); }), "invalid: Can't find folder PATH:/nope.txt");
    EXPECT_EQ(outcomeOf([&] { d->moveFile("/Empty/b.txt", "/Nope/x.txt"); }), "invalid: Can't find folder PATH:/Nope");
    EXPECT_EQ(outcomeOf([&] { d->moveFolder("/Empty/b.txt", "/x"); }),
              "invalid: Can't find folder: /Empty/b.txt is a file");
    EXPECT_EQ(methods(), "");
}

// The methods differ in how they report an unknown path. Removals and isDirectory return false,
// while the transfers and getFileAttributes raise. An entry of the wrong kind is treated like a
// missing one.
TEST_F(FileDriverTest, PathsTheTreeDoesNotHold)
{
    std::shared_ptr<BrivekFileDriver> d = driver();
    d->find("/");
    service.clearLog();
    EXPECT_FALSE(d->removeFile("/nope.txt"));
    EXPECT_FALSE(d->removeFile("/Docs")); // a folder is no file
    EXPECT_FALSE(d->removeFolder("/Docs/a.txt"));
    EXPECT_FALSE(d->removeFolder("/"));
    auto out = std::make_shared<KeepingOutput>();
    EXPECT_EQ(outcomeOf([&] { d->writeToOutputStream("/Docs", out); }), "runtime: unknow file /Docs");
    EXPECT_EQ(outcomeOf([&] { d->writeToOutputStream("/Docs/nope", out); }), "runtime: unknow file /Docs/nope");
    EXPECT_EQ(outcomeOf([&] { d->readFromInputStream("/Nope/x.txt", std::make_shared<BytesInput>("x")); }),
              "invalid: Can't find folder PATH:/Nope");
    EXPECT_EQ(outcomeOf([&] { d->getFileAttributes("/nope"); }), "invalid: Can't find folder PATH:/nope");
    EXPECT_EQ(methods(), ""); // nothing was sent
    EXPECT_FALSE(d->isDirectory("/Docs/a.txt"));
    EXPECT_FALSE(d->isDirectory("/nope"));
    EXPECT_TRUE(d->isDirectory("/Docs"));
    EXPECT_TRUE(d->isDirectory("/"));
    // isEmpty counts sub-folders as content, not just files.
    EXPECT_FALSE(d->isEmpty("/Empty")); // it holds an empty folder
    EXPECT_TRUE(d->isEmpty("/Empty/Sub"));

    // What the tree holds goes.
    EXPECT_TRUE(d->removeFile("/Docs/a.txt"));
    // A folder with content is removed by a single deleteFolder. Sub gets no request of its own,
    // yet it has to disappear from the tree as well.
    EXPECT_TRUE(d->removeFolder("/Empty"));
    EXPECT_EQ(methods(), "deleteFile,deleteFolder");
    EXPECT_EQ(describe(*d, "/"), "Docs/\ntop.txt\n");
    EXPECT_EQ(fake.describe(resource), describe(*d, "/"));
}

TEST_F(FileDriverTest, AnUploadStoredWithAnotherDigestLeavesNoEntry)
{
    std::shared_ptr<BrivekFileDriver> d = driver();
    qx::drivers::FileAttributes attributes;
    attributes.size = 5;
    // The announced digest belongs to the bytes that are really sent, so the mismatch comes from
    // the answer alone.
    attributes.md5 = qx::tools::Md5::compute(std::string("HELLO"));
    d->preCopyAttributes(attributes, "/x", "/Docs/a.txt");
    // The service replaced a.txt, then answers with a digest of its own.
    fake.answerNextOf("putFile", HttpResponse::ok("<FileInfo Id='" + file + "' Name='a.txt' Size='5' "
                                                  "Date='2010-05-12T14:30:00+02:00' "
                                                  "Md5='00000000000000000000000000000000'/>"));
    d->find("/");
    service.clearLog();
    EXPECT_EQ(outcomeOf([&] { d->readFromInputStream("/Docs/a.txt", std::make_shared<BytesInput>("HELLO")); })
                  .substr(0, 30),
              "runtime: <putFile> putFile fai");
    // The answer carries the id of a.txt, 102, and the driver uses it to delete what was stored.
    // The wrong upload therefore disappears from the service and from the tree, and the earlier
    // a.txt does not come back.
    EXPECT_EQ(methods(), "putFile,deleteFile");
    EXPECT_FALSE(d->find("/Docs/a.txt"));
    EXPECT_EQ(describe(*d, "/"), fake.describe(resource));
}

TEST_F(FileDriverTest, WhatTheTreeTells)
{
    std::shared_ptr<BrivekFileDriver> d = driver();
    const qx::drivers::FileAttributes a = d->getFileAttributes("/Docs/a.txt");
    EXPECT_EQ(a.size, 5u);
    EXPECT_EQ(a.md5, "5d41402abc4b2a76b9719d911017c592");
    EXPECT_EQ(a.name, L"a.txt");
    EXPECT_EQ(a.lastWriteTime, 1273667400); // 2010-05-12T12:30:00Z
    // The root reports "0" as its digest, any other folder an empty string.
    EXPECT_EQ(d->getFileMD5("/"), "0");
    EXPECT_EQ(d->getFileMD5("/Docs"), "");
    std::list<path> top = d->listDirectory("/");
    // The list holds full paths, files first and then folders. The order is compared as it comes,
    // without sorting.
    EXPECT_EQ(std::vector<path>(top.begin(), top.end()), (std::vector<path>{"/top.txt", "/Docs", "/Empty"}));
    // A plus marks a folder, and each level adds one bar. The number is the id, which for the root
    // is the placeholder 0 and not the id of the resource.
    EXPECT_EQ(d->toString("/"), L"+ 0  /\n| 103  top.txt  \n| + 101  Docs\n| | 102  a.txt  \n| + 104  Empty\n"
                                L"| | + 105  Sub\n");
    // An unknown path yields an error text here instead of an exception.
    EXPECT_EQ(d->toString("/nope"), L"Error at /nope\n");
    const auto drives = d->getLogicalDrives();
    ASSERT_EQ(drives.size(), 1u);
    EXPECT_EQ(drives.front().path + L"|" + drives.front().name + L"|" + drives.front().description, L"Backup|BRIVEK|orbeli remote driver");
    EXPECT_EQ(drives.front().driveType, qx::tools::Drive::REMOTE);
    const auto capabilities = d->getCapabilities();
    EXPECT_TRUE(capabilities->isDirectCopySupported() && capabilities->isStreamUserSupported());
    EXPECT_FALSE(capabilities->isStreamingSupported() || capabilities->isTransactionSupported());
    // The two capabilities that are reported as unsupported correspond to methods that raise when
    // called, so callers have to ask first.
    EXPECT_EQ(outcomeOf([&] { d->makeTransaction(); }), "logic: Transaction not supported, bad driver");
    EXPECT_EQ(outcomeOf([&] { d->newInputStream("/Docs/a.txt"); }), "logic: Streaming not supported, bad driver");
    EXPECT_EQ(d->getSHA256("/Docs/a.txt", false), "");
    EXPECT_TRUE(d->isPathEquivalent("/Docs", "/Docs"));
    // Paths are compared with regard to case, in line with a service on which Docs and docs can
    // exist side by side.
    EXPECT_FALSE(d->isPathEquivalent("/Docs", "/docs"));

    // The request empties the service, and the tree has to follow without a new load.
    d->emptyResource();
    EXPECT_EQ(fake.describe(resource), "");
    EXPECT_TRUE(d->listDirectory("/").empty());
}

// Drives the online driver the way a copy does: the conveyor pairs a local operator as source with
// the online one as target, and the online operator does the writing.
TEST_F(FileDriverTest, CopiesThroughTheFileOperator)
{
    qx::test::ScratchFolder scratch;
    qx::test::writeFile(scratch / "new.txt", "new content");
    auto local = std::make_shared<qx::filedao::FileOperator>(std::make_shared<qx::diskfiledao::DiskFileDriver>(true));
    std::shared_ptr<BrivekFileDriver> d = driver();
    auto online = std::make_shared<qx::filedao::FileOperator>(d);
    auto conveyor = std::make_shared<qx::dao::Conveyor>(local, online, false);

    ASSERT_EQ(outcomeOf([&] { online->createFile(conveyor, scratch / "new.txt", "/Docs/Deeper/new.txt"); }), "ok");
    // This listing is kept for the comparison after the update. It would reveal a temporary entry
    // left behind by updateFile.
    const std::string created = fake.describe(docs);
    EXPECT_EQ(created, "Deeper/\n  new.txt\na.txt\n");
    // createFile does not overwrite. The old content is checked on the service afterwards, since a
    // refusal that came too late would already have replaced it.
    EXPECT_EQ(outcomeOf([&] { online->createFile(conveyor, scratch / "new.txt", "/Docs/a.txt"); }).substr(0, 8),
              "file 17:");
    EXPECT_EQ(fake.contentOf(file), "hello");

    // An update replaces the file once the new content is complete: one
    // entry under the name, holding the new content.
    ASSERT_EQ(outcomeOf([&] { online->updateFile(nullptr, nullptr, conveyor, scratch / "new.txt", "/Docs/a.txt"); }),
              "ok");
    EXPECT_EQ(fake.describe(docs), created);
    // The name now belongs to another id: the new content was stored as an entry of its own and
    // took over the name, rather than being written into entry 102.
    EXPECT_EQ(fake.nameOf(file), ""); // the old entry is gone
    EXPECT_EQ(d->getFileMD5("/Docs/a.txt"), qx::tools::Md5::compute(std::string("new content")));
    auto out = std::make_shared<KeepingOutput>();
    d->writeToOutputStream("/Docs/a.txt", out);
    EXPECT_EQ(out->bytes, "new content");
    EXPECT_EQ(describe(*d, "/"), fake.describe(resource));
}

// One thread uploads and is held inside a read of its input, while a second one queries the tree.
// After stop() the upload must fail and leave nothing behind.
TEST_F(FileDriverTest, TransfersLeaveTheTreeReadableAndStop)
{
    std::shared_ptr<BrivekFileDriver> d = driver();
    d->find("/");
    const std::string content(1 << 20, 'x');
    qx::drivers::FileAttributes attributes;
    attributes.size = content.size();
    attributes.md5 = qx::tools::Md5::compute(content);
    d->preCopyAttributes(attributes, "/x", "/Docs/big.bin");
    // The upload opens inside once it is in the middle of the transfer and then waits on stopped.
    // This fixes the order of events without sleeping.
    Latch inside, stopped;
    auto input = std::make_shared<BytesInput>(content);
    input->beforeRead = [&](int read) {
        if (read == 1) {
            inside.open();
            stopped.wait();
        }
    };
    // Written by the upload thread and read after its join, so it needs no lock.
    std::string outcome;
    qx::test::BoundedThread upload(
        [&] { outcome = outcomeOf([&] { d->readFromInputStream("/Docs/big.bin", input); }); });
    ASSERT_TRUE(inside.wait());
    // The body is on its way: the tree answers all the same.
    bool answered = false;
    // The lookups run in a thread of their own with a time limit. If they had to wait for a lock
    // held during the upload, the join would fail after 15 seconds instead of hanging the test.
    qx::test::BoundedThread reader([&] { answered = d->find("/Docs/a.txt") && d->isDirectory("/Docs"); });
    ASSERT_TRUE(reader.join(std::chrono::seconds(15)));
    EXPECT_TRUE(answered);
    // stop() comes before the latch is opened. The other way round, the upload could run to its
    // end before it was told to stop.
    d->stop();
    stopped.open();
    ASSERT_TRUE(upload.join(std::chrono::seconds(15)));
    EXPECT_EQ(outcome, "file 4: stopped operation");
    // Neither side shows the partial file, so a later upload under this name starts from nothing.
    EXPECT_FALSE(d->find("/Docs/big.bin"));
    EXPECT_EQ(fake.describe(docs), "a.txt\n");

    // Stopped for good for transfers; the other requests still work.
    EXPECT_EQ(outcomeOf([&] { d->writeToOutputStream("/Docs/a.txt", std::make_shared<KeepingOutput>()); }),
              "file 4: stopped operation");
    EXPECT_EQ(outcomeOf([&] { d->createFolder("/Docs/New"); }), "ok");
}

} // namespace
