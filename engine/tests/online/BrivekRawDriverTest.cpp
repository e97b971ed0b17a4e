// The storage web service client against the loopback fake: every request
// as it reaches the service, the signature, the answers read into entries
// and the tree, and every way a request fails.
// ctest-label: integration

#include "orbeli/BrivekRawDriver.h"

#include "orbeli/BrivekOat.h"
#include "orbeli/OrbeliUtils.h"
#include "support/BoundedThread.h"
#include "support/HttpsTestService.h"
#include "support/OnlineTestInstallation.h"
#include "support/Sandbox.h"
#include "support/ScratchFolder.h"
#include "support/StorageServiceFake.h"
#include "support/TraceCapture.h"
#include "tools/SerializableException.h"
#include "tools/Strings.h"
#include "OnlineTestSupport.h"

#include <boost/date_time/posix_time/posix_time.hpp>
#include <gtest/gtest.h>
#include <openssl/hmac.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

using qx::orbeli::BrivekOat;
using qx::orbeli::BrivekRawDriver;
using qx::orbeli::FileInfoList;
using qx::orbeli::FileInfoPtr;
using qx::orbeli::OrbeliUtils;
using qx::orbeli::RemoteRepository;
using qx::test::HttpRequest;
using qx::test::HttpResponse;
using qx::test::HttpsTestService;
using qx::test::OnlineTestInstallation;
using qx::test::StorageServiceFake;
using qx::test::outcomeOf;

namespace {

// Computes the expected signature directly with OpenSSL, so that BrivekOat is compared with a
// second computation and not with itself.
std::string hexHmac(const std::string& key, const std::string& text)
{
    // An SHA-1 digest has 20 bytes, which makes 40 hex digits below.
    unsigned char digest[20];
    unsigned int length = 0;
    HMAC(EVP_sha1(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(text.data()),
         text.size(), digest, &length);
    static const char hex[] = "0123456789abcdef";
    std::string out;
    // The high half of the byte comes first, then the low half, in lower case: 0xC3 becomes "c3".
    for (unsigned int i = 0; i < length; ++i)
        out += std::string{hex[digest[i] >> 4], hex[digest[i] & 15]};
    return out;
}

std::string join(const std::vector<std::string>& list)
{
    std::string text;
    for (const std::string& s : list)
        text += (text.empty() ? "" : ",") + s;
    return text;
}

// Folders are marked with a slash, so one string shows order, names and kinds, such as
// "Docs/,a.txt".
std::string entries(const FileInfoList& list)
{
    std::string text;
    for (const FileInfoPtr& e : list)
        text += (text.empty() ? "" : ",") + e->name + (e->isFolder ? "/" : "");
    return text;
}

// The tree as "path=id" lines in the order the entries were added to each
// folder; "-" for a node without record.
void shape(const RemoteRepository::Tree& node, const std::string& path, std::string& text)
{
    // A child is written before its own subtree, and the path grows on the way down. The fixture's
    // tree gives "top.txt=103 Docs=101/ Docs/a.txt=102 Empty=104/ ". The record is tested for null
    // before its id or kind is read.
    for (const auto& child : node) {
        const std::string childPath = path + qx::tools::narrow(child.first);
        text += childPath + "=" + (child.second.data() ? child.second.data()->id : "-") +
                (child.second.data() && child.second.data()->isFolder ? "/" : "") + " ";
        shape(child.second, childPath + "/", text);
    }
}

std::string shape(const RemoteRepository& repository)
{
    std::string text;
    // The walk starts below the root, which is not written itself. A tree without entries
    // therefore gives an empty string.
    shape(repository.getNode(""), "", text);
    return text;
}

// The service reports errors of its own in the body, and by default under status 200. Callers that
// want another status set it on the returned answer.
HttpResponse storageError(const std::string& code, const std::string& message)
{
    return HttpResponse::ok("<StorageError><Code>" + code + "</Code><Message>" + message + "</Message></StorageError>");
}

// The same set-up as for the file driver, but without the folder Sub. The next free id is
// therefore 105, which the tests below rely on when they create entries.
class StorageTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        installation.pointAt(service.baseUrl());
        resource = fake.addResource("Backup");        // 100
        docs = fake.addFolder(resource, "Docs");      // 101
        file = fake.addFile(docs, "a.txt", "hello");  // 102
        top = fake.addFile(resource, "top.txt", "");  // 103
        empty = fake.addFolder(resource, "Empty");    // 104
    }

    // Address and key are read through OrbeliUtils at each call. A test that changes the
    // installation has to ask for a new client to see the change.
    std::unique_ptr<BrivekRawDriver> client(const std::string& accountId = "1234")
    {
        return std::unique_ptr<BrivekRawDriver>(new BrivekRawDriver(accountId, OrbeliUtils::storagePK(),
                                                                    OrbeliUtils::getStorageServiceURL(),
                                                                    OrbeliUtils::getSoapEndPoint(),
                                                                    OrbeliUtils::getUserAgent()));
    }

    // Returns an empty request when the log holds none, so that a check after it fails on a
    // comparison and not on an invalid access.
    HttpRequest lastRequest()
    {
        const std::vector<HttpRequest> log = service.requests();
        return log.empty() ? HttpRequest() : log.back();
    }

    // Declared in order of dependence: the certificate comes from the installation, and the fake
    // needs the service.
    OnlineTestInstallation installation;
    HttpsTestService service{installation.serverCertificate()};
    StorageServiceFake fake{service, OnlineTestInstallation::kStorageKey, "1234"};
    std::string resource, docs, file, top, empty;
};

TEST(BrivekOat, WorkedExampleAndOrder)
{
    // The account id given here appears twice in the signed text: in its first line and again
    // among the sorted values.
    BrivekOat oat("partner key", "1234");
    // The signed text is the account line, the method line in lower case and then the values,
    // sorted and each ended by a newline. Sorting goes by bytes and not by number, so 1234 comes
    // before 98. The method name among the values keeps its upper case letters.
    oat.initialize("getFileInfo") << std::string("getFileInfo") << std::string("98") << std::string("xml");
    EXPECT_EQ(oat.compute(),
              hexHmac("partner key", "accountid=1234\nmethod=getfileinfo\n1234\n98\ngetFileInfo\nxml\n"));

    // Bytewise: digits, upper case, lower case, then bytes above 127; a
    // prefix first; wide values as UTF-8; nothing of the last request left.
    oat.initialize("renameFolder") << std::string("renameFolder") << std::wstring(L"\u00e9t\u00e9")
                                   << std::string("Zed") << std::string("ab") << std::string("a") << std::string("xml");
    // The values were added in another order than they are signed in. The accented name comes last
    // because its first UTF-8 byte, C3, is above the ASCII letters.
    EXPECT_EQ(oat.compute(), hexHmac("partner key", "accountid=1234\nmethod=renamefolder\n1234\nZed\na\nab\n"
                                                    "renameFolder\nxml\n\xC3\xA9t\xC3\xA9\n"));
    EXPECT_EQ(BrivekOat::hmacsha1("partner key", "text"), hexHmac("partner key", "text"));
}

// Sends each kind of request once through one client and compares the query text literally,
// including the order of the parameters. The cases share the fake, and later ones depend on the
// ids and names made by earlier ones.
TEST_F(StorageTest, GoldenRequests)
{
    // The capture starts before the client exists, so whatever its construction traces is checked
    // as well.
    qx::test::TraceCapture trace;
    std::unique_ptr<BrivekRawDriver> storage = client();
    struct Case {
        const char* label;
        std::function<std::string(BrivekRawDriver&)> call;
        const char* query; // without "&oat=..."
        const char* result;
    };
    const Case cases[] = {
        {"getContainerInfo",
         [](BrivekRawDriver& s) {
             // The pair holds the used space first and the maximum second, the reverse of the
             // attribute order in the answers of the ContainerInfo test.
             const auto space = s.getContainerInfo();
             return std::to_string(space.first) + "/" + std::to_string(space.second);
         },
         "method=getContainerInfo&accountid=1234&format=xml", "1000/5000"},
        {"getResourceIdByName", [](BrivekRawDriver& s) { return s.getResourceIdByName("Backup"); },
         "method=getContainer&accountid=1234&format=xml", "100"},
        {"getResource tree", [](BrivekRawDriver& s) { return shape(*s.getResource("100")); },
         "method=getResource&accountid=1234&resourceid=100&format=xml&rec=true",
         "top.txt=103 Docs=101/ Docs/a.txt=102 Empty=104/ "},
        {"getResource listing",
         [](BrivekRawDriver& s) { return entries(s.getResource("100", BrivekRawDriver::FILTER_ALL)); },
         "method=getResource&accountid=1234&resourceid=100&format=xml&rec=false", "Docs/,Empty/,top.txt"},
        {"getFolder", [](BrivekRawDriver& s) { return entries(s.getFolder("101", BrivekRawDriver::FILTER_ALL)); },
         "method=getFolder&accountid=1234&folderid=101&format=xml&rec=false", "a.txt"},
        {"getFolderInfo", [](BrivekRawDriver& s) { return s.getFolderInfo("101")->name; },
         "method=getFolderInfo&accountid=1234&folderid=101&format=xml", "Docs"},
        {"getFileInfo",
         [](BrivekRawDriver& s) {
             // The service's date of 14:30 with offset +02:00 is held in UTC, hence 12:30.
             FileInfoPtr f = s.getFileInfo("102");
             return f->name + " " + f->md5 + " " + std::to_string(f->size) + " " +
                    boost::posix_time::to_iso_extended_string(f->date);
         },
         "method=getFileInfo&accountid=1234&fileid=102&format=xml",
         "a.txt 5d41402abc4b2a76b9719d911017c592 5 2010-05-12T12:30:00"},
        {"createTopFolder", [](BrivekRawDriver& s) { return s.createTopFolder(L"My Photos", "100")->id; },
         "method=createTopFolder&accountid=1234&foldername=My%20Photos&resourceid=100&format=xml", "105"},
        {"createFolder", [](BrivekRawDriver& s) { return s.createFolder(L"\u00c9t\u00e9.d", "101")->name; },
         "method=createFolder&accountid=1234&foldername=%C3%89t%C3%A9%2Ed&folderidparent=101&format=xml",
         "\xC3\x89t\xC3\xA9.d"},
        {"renameFile", [](BrivekRawDriver& s) { s.renameFile("102", L"b.txt"); return std::string(); },
         "method=renameFile&accountid=1234&fileid=102&filename=b%2Etxt&format=xml", ""},
        {"renameFolder", [](BrivekRawDriver& s) { s.renameFolder("104", L"Old"); return std::string(); },
         "method=renameFolder&accountid=1234&folderid=104&foldername=Old&format=xml", ""},
        {"moveFile", [](BrivekRawDriver& s) { s.moveFile("102", "104"); return std::string(); },
         "method=moveFile&accountid=1234&fileid=102&folderid=104&format=xml", ""},
        {"moveTopFile", [](BrivekRawDriver& s) { s.moveTopFile("102", "100"); return std::string(); },
         "method=moveTopFile&accountid=1234&fileid=102&resourceid=100&format=xml", ""},
        {"moveFolder", [](BrivekRawDriver& s) { s.moveFolder("104", "101"); return std::string(); },
         "method=moveFolder&accountid=1234&folderid=104&folderidparent=101&format=xml", ""},
        {"moveTopFolder", [](BrivekRawDriver& s) { s.moveTopFolder("104", "100"); return std::string(); },
         "method=moveTopFolder&accountid=1234&folderid=104&resourceid=100&format=xml", ""},
        {"deleteFile", [](BrivekRawDriver& s) { s.deleteFile("103"); return std::string(); },
         "method=deleteFile&accountid=1234&fileid=103&format=xml", ""},
        {"deleteFolder", [](BrivekRawDriver& s) { s.deleteFolder("101"); return std::string(); },
         "method=deleteFolder&accountid=1234&folderid=101&format=xml", ""},
        {"emptyResource", [](BrivekRawDriver& s) { s.emptyResource("100"); return std::string(); },
         "method=emptyResource&accountid=1234&resourceid=100&format=xml", ""},
    };
    // Filled after moveTopFolder, the last case before the deletions. At the end the resource is
    // empty and its description would say nothing about the renames and moves.
    std::string after;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::string result;
        EXPECT_EQ(outcomeOf([&] { result = c.call(*storage); }), "ok");
        EXPECT_EQ(result, c.result);
        const HttpRequest request = lastRequest();
        EXPECT_EQ(request.method, "GET");
        EXPECT_EQ(request.path, "/ws/storage.do");
        const std::string query = request.query;
        // The signature is the last parameter, so the search runs from the end. The text before it
        // is what the table spells out, while the signature is checked separately.
        const std::size_t oat = query.rfind("&oat=");
        ASSERT_NE(oat, std::string::npos);
        EXPECT_EQ(query.substr(0, oat), c.query);
        // The expected value is computed from the request as it arrived. A parameter that was
        // signed in one form and sent in another would show up here.
        EXPECT_EQ(query.substr(oat + 5), StorageServiceFake::oat(request, OnlineTestInstallation::kStorageKey));
        EXPECT_EQ(query.substr(oat + 5).find_first_not_of("0123456789abcdef"), std::string::npos);
        // Five characters are taken by "&oat=", and the rest must be the 40 hex digits of an SHA-1
        // value with nothing after them.
        EXPECT_EQ(query.size() - oat - 5, 40u);
        if (std::string(c.label) == "moveTopFolder")
            after = fake.describe(resource);
    }
    // Traces of the earlier cases: a.txt became b.txt and went through Empty to the top. Empty
    // became Old, went into Docs and came back. The new folder with the accented name stayed in
    // Docs.
    EXPECT_EQ(after, "Docs/\n  \xC3\x89t\xC3\xA9.d/\nMy Photos/\nOld/\nb.txt\ntop.txt\n");
    // deleteFile and deleteFolder took single entries, and emptyResource removed what was left.
    EXPECT_EQ(fake.describe(resource), "");
    EXPECT_EQ(fake.badSignatures(), 0);
    EXPECT_EQ(service.handshakes(), 1); // one connection for everything

    // The requests are traced; the key and the signed texts are not.
    std::string all;
    // The cells are joined with newlines so that one search covers them together.
    for (const std::string& cell : trace.cells())
        all += cell + "\n";
    // The address is traced with the method in its original spelling.
    EXPECT_NE(all.find("request = " + service.baseUrl() + "ws/storage.do?method=getFileInfo&accountid=1234&"),
              std::string::npos);
    EXPECT_EQ(all.find(OnlineTestInstallation::kStorageKey), std::string::npos);
    // The method in lower case occurs in the signed text but not in an address, so finding it
    // would mean that the signed text was traced. The next check looks in the same way for its
    // first line, where a newline follows the account id directly.
    EXPECT_EQ(all.find("method=getfileinfo"), std::string::npos);
    EXPECT_EQ(all.find("accountid=1234\n"), std::string::npos);
}

TEST_F(StorageTest, AwkwardNamesAndIdsArriveIntact)
{
    std::unique_ptr<BrivekRawDriver> storage = client();
    // Holds the characters that separate or encode parameters, a space and a letter outside ASCII.
    // The %41 is there because a percent sign sent as it stands would be decoded to A on arrival.
    const std::string awkward = "a&b=c+d \xC3\xA9%41;x";
    FileInfoPtr created;
    ASSERT_EQ(outcomeOf([&] { created = storage->createFolder(qx::tools::widen(awkward), docs); }), "ok");
    EXPECT_EQ(created->name, awkward);
    EXPECT_EQ(fake.nameOf(created->id), awkward);
    // The list of names shows that the & and = inside the value did not start a parameter of their
    // own.
    EXPECT_EQ(join(lastRequest().parameterNames()), "method,accountid,foldername,folderidparent,format,oat");
    ASSERT_EQ(outcomeOf([&] { storage->renameFile(file, qx::tools::widen(awkward + ".txt")); }), "ok");
    EXPECT_EQ(fake.nameOf(file), awkward + ".txt");

    // An id cannot add a parameter either; the service sees one odd id.
    EXPECT_EQ(outcomeOf([&] { storage->getFileInfo("102&fileid=103"); }),
              "storage: getFileInfo no such item 102&fileid=103");
    EXPECT_EQ(join(lastRequest().parameterNames()), "method,accountid,fileid,format,oat");
    // Client and fake agree on the signature for these values as well, so the encoding for the
    // address and the text that is signed do not get mixed up.
    EXPECT_EQ(fake.badSignatures(), 0);

    // A name that is not text is refused before anything is sent.
    service.clearLog();
    // 0xD800 is half of a surrogate pair and has no UTF-8 form when it stands alone. The
    // conversion has to fail, since a replacement character would create a folder under another
    // name.
    EXPECT_EQ(outcomeOf([&] { storage->createFolder(std::wstring(1, static_cast<wchar_t>(0xD800)), docs); })
                  .substr(0, 7),
              "file 5:");
    EXPECT_TRUE(service.requests().empty());
}

// Shows how the two numbers are read. Blanks around them are dropped. Negative values do not pass
// through: a maximum of -1 becomes 1 and a use of -5 becomes 0, whereas a maximum of 0 stays 0.
// The largest signed 64-bit value still fits. A missing attribute or one with a unit is a
// conversion error, and another root element is reported as an invalid answer.
TEST_F(StorageTest, ContainerInfo)
{
    std::unique_ptr<BrivekRawDriver> storage = client();
    const struct {
        const char* answer;
        const char* outcome;
    } cases[] = {
        {"<ContainerInfo MaxSpace='5000' UsedSpace='1000'/>", "1000/5000"},
        {"<ContainerInfo MaxSpace=' 5000 ' UsedSpace=' 7 '/>", "7/5000"},
        {"<ContainerInfo MaxSpace='-1' UsedSpace='-5'/>", "0/1"},
        {"<ContainerInfo MaxSpace='0' UsedSpace='0'/>", "0/0"},
        {"<ContainerInfo MaxSpace='9223372036854775807' UsedSpace='1'/>", "1/9223372036854775807"},
        {"<ContainerInfo MaxSpace='5000'/>", "conversion"},
        {"<ContainerInfo MaxSpace='5 GB' UsedSpace='1'/>", "conversion"},
        {"<Other/>", "invalid: BrivekRawDriver::getContainerInfo = error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        fake.answerNext(HttpResponse::ok(c.answer));
        std::string result;
        const std::string outcome = outcomeOf([&] {
            const auto space = storage->getContainerInfo();
            result = std::to_string(space.first) + "/" + std::to_string(space.second);
        });
        // One column of the table serves both results: the numbers when the call succeeds, the
        // error text when it does not.
        EXPECT_EQ(outcome == "ok" ? result : outcome, c.outcome);
    }
}

TEST_F(StorageTest, AnAnswerNestedTooDeeplyIsRefusedBeforeItIsParsed)
{
    std::string deep;
    // 100000 open elements of 15 characters make about 1.5 MB of text without a single end tag. A
    // parser that recurses per level could exhaust the stack on it.
    for (int i = 0; i < 100000; ++i)
        deep += "<ContainerInfo>";
    std::unique_ptr<BrivekRawDriver> storage = client();
    fake.answerNext(HttpResponse::ok(deep));
    // The text is malformed too, so a failure alone would prove little. The words "deeper than"
    // show that the depth was the reason. The missing exception is reported by hand, because
    // without it the test would pass in silence.
    try {
        storage->getContainerInfo();
        ADD_FAILURE() << "a deep answer was taken";
    } catch (const qx::tools::SerializableException& e) {
        EXPECT_NE(std::string(e.what()).find("deeper than"), std::string::npos) << e.what();
    }
}

TEST_F(StorageTest, ResourceNamesMatchByteForByte)
{
    // Differs from the fixture's resource by case alone and gets id 105. The second Backup added
    // next gets 106 and must not be chosen, since the first match in the list wins.
    const std::string lower = fake.addResource("backup");
    fake.addResource("Backup");
    fake.addResource("\xC3\xA9t\xC3\xA9");
    std::unique_ptr<BrivekRawDriver> storage = client();
    // The name asked for is appended as it was given, so the row with the trailing blank expects
    // that blank in the message, and the empty name leaves the message without an ending.
    const std::string notFound = "invalid: BrivekRawDriver::getResourceIdByName resource name not found. resourceName=";
    const struct {
        std::string name;
        std::string outcome;
    } cases[] = {
        {"Backup", "100"}, // the first of two
        {"backup", lower},
        {"BACKUP", notFound + "BACKUP"},
        {"Backup ", notFound + "Backup "},
        {"Back", notFound + "Back"},
        {"", notFound},
    };
    for (const auto& c : cases) {
        std::string id;
        const std::string outcome = outcomeOf([&] { id = storage->getResourceIdByName(c.name); });
        EXPECT_EQ(outcome == "ok" ? id : outcome, c.outcome) << c.name;
    }
    fake.answerNext(HttpResponse::ok("<Nothing/>"));
    // An answer with an unknown root counts as a list without resources, so the caller gets the
    // same error as for a name that does not exist.
    EXPECT_EQ(outcomeOf([&] { storage->getResourceIdByName("Backup"); }), notFound + "Backup");
}

TEST_F(StorageTest, ListingsAndFilters)
{
    std::unique_ptr<BrivekRawDriver> storage = client();
    // Files and folders alternate in the answer on purpose. The listing puts the folders first and
    // keeps the order of the answer within each kind, giving Sub, Zed, a.txt, b.txt.
    const std::string folder =
        "<Folder Id='1'><Files Id='2' Name='a.txt' Date='2010-05-12T14:30:00+02:00' Size='1' Md5='m'/>"
        "<Folders Id='3' Name='Sub' Date='2010-05-12T14:30:00+02:00'/>"
        "<Files Id='4' Name='b.txt' Date='2010-05-12T14:30:00+02:00' Shared='true'/>"
        "<Folders Id='5' Name='Zed' Date='2010-05-12T14:30:00+02:00'/></Folder>";
    const struct {
        BrivekRawDriver::filter_t filter;
        const char* names;
    } cases[] = {
        {BrivekRawDriver::FILTER_ALL, "Sub/,Zed/,a.txt,b.txt"},
        {BrivekRawDriver::FILTER_FILES, "a.txt,b.txt"},
        {BrivekRawDriver::FILTER_FOLDERS, "Sub/,Zed/"},
    };
    // The filter is applied to the answer by the client, as the same answer leads to three
    // different lists.
    for (const auto& c : cases) {
        fake.answerNext(HttpResponse::ok(folder));
        EXPECT_EQ(entries(storage->getFolder("1", c.filter)), c.names);
        fake.answerNext(HttpResponse::ok(std::string(folder).replace(1, 6, "Resource").replace(folder.size() - 4, 6, "Resource>")));
        EXPECT_EQ(entries(storage->getResource("1", c.filter)), c.names);
    }
    fake.answerNext(HttpResponse::ok(folder));
    const FileInfoList all = storage->getFolder("1", BrivekRawDriver::FILTER_FILES);
    // Digest, size and shared flag written without separators: m, 1 and 0. The second file has
    // neither Md5 nor Size and is shared, so it gives an empty digest, 0 and 1.
    EXPECT_EQ(all[0]->md5 + std::to_string(all[0]->size) + std::to_string(all[0]->shared), "m10");
    EXPECT_EQ(all[1]->md5 + std::to_string(all[1]->size) + std::to_string(all[1]->shared), "01");
    // Another root element: an empty listing.
    fake.answerNext(HttpResponse::ok(folder));
    EXPECT_EQ(entries(storage->getResource("1", BrivekRawDriver::FILTER_ALL)), "");
}

// The answer is nested and lists its elements in a deliberately awkward order. The tree that comes
// out is compared with its order of insertion, because shape() does not sort.
TEST_F(StorageTest, TreeOfAResource)
{
    std::unique_ptr<BrivekRawDriver> storage = client();
    const std::string date = "Date='2010-05-12T14:30:00+02:00'";
    // Folders listed before files, a folder's sub-folder before its files.
    fake.answerNext(HttpResponse::ok(
        "<Resource Id='100'>"
        "<Folders Id='1' Name='Docs' " + date + "><Folders Id='2' Name='Sub' " + date + ">"
        "<Files Id='3' Name='deep.txt' " + date + "/></Folders>"
        "<Files Id='4' Name='a.txt' " + date + "/></Folders>"
        "<Files Id='5' Name='top.txt' " + date + "/>"
        "<Folders Id='6' Name='docs' " + date + "/>"
        "</Resource>"));
    std::shared_ptr<RemoteRepository> tree = storage->getResource("100");
    // A folder's files reach the tree before the folder, and the folder
    // before its sub-folders; top files before top folders.
    EXPECT_EQ(shape(*tree), "top.txt=5 Docs=1/ Docs/a.txt=4 Docs/Sub=2/ Docs/Sub/deep.txt=3 docs=6/ ");
    // Looked up without a leading slash and through two levels. The names Docs and docs remain two
    // separate folders.
    EXPECT_EQ(tree->getFile("Docs/Sub/deep.txt")->id, "3");

    fake.answerNext(HttpResponse::ok("<Folder/>"));
    // Another root element gives an empty tree and no error, as it gives an empty list in the
    // listing form.
    EXPECT_EQ(shape(*storage->getResource("100")), "");
}

// A name from the service becomes a part of a path, so names that are empty, that mean a folder
// itself or its parent, or that contain a slash are left out. The remaining entries of the same
// answer are still taken.
TEST_F(StorageTest, EntriesWithNamesThatCannotBePathsAreSkipped)
{
    qx::test::TraceCapture trace;
    std::unique_ptr<BrivekRawDriver> storage = client();
    const std::string date = "Date='2010-05-12T14:30:00+02:00'";
    // Builds one element. With inner text it becomes a pair of tags around that text, otherwise a
    // closed single tag.
    auto entry = [&](const char* kind, int id, const std::string& name, const std::string& inside = "") {
        return std::string("<") + kind + " Id='" + std::to_string(id) + "' Name='" + name + "' " + date +
               (inside.empty() ? "/>" : ">" + inside + "</" + kind + ">");
    };
    const std::string body = "<Resource Id='100'>" + entry("Files", 1, "") + entry("Files", 2, ".") +
                             entry("Files", 3, "a/b") + entry("Files", 4, "ok.txt") + entry("Files", 5, "\xFF\xFE") +
                             entry("Folders", 6, "..", entry("Files", 7, "escaped.txt")) +
                             entry("Folders", 8, "Good", entry("Files", 9, "x/y") + entry("Files", 10, "in.txt")) +
                             "</Resource>";
    fake.answerNext(HttpResponse::ok(body));
    // The folder named with two dots is dropped together with its content, so escaped.txt does not
    // turn up anywhere else. Good stays although one of its files, x/y, is left out.
    EXPECT_EQ(shape(*storage->getResource("100")), "ok.txt=4 Good=8/ Good/in.txt=10 ");
    fake.answerNext(HttpResponse::ok(body));
    // The flat listing keeps names as bytes, so the name that is not valid UTF-8 remains in it.
    // The tree uses wide names as keys and cannot hold it.
    EXPECT_EQ(entries(storage->getResource("100", BrivekRawDriver::FILTER_ALL)), "Good/,ok.txt,\xFF\xFE");
    std::string all;
    for (const std::string& cell : trace.cells())
        all += cell + "\n";
    // What is left out is not lost without a word: the trace names it, here for a file and for a
    // folder.
    EXPECT_NE(all.find("name = a/b"), std::string::npos) << all;
    EXPECT_NE(all.find("name = .."), std::string::npos) << all;
}

// Covers how the attributes of an entry are read. Blanks are trimmed, a missing size is 0, and
// Shared counts solely in lower case, so TRUE gives 0. The offset is taken off to reach UTC: 14:30
// at -05:00 becomes 19:30, 14:30 at +05:30 becomes 09:00, and 23:30 at -01:00 on the last day of
// the year moves to the next year.
TEST_F(StorageTest, EntryValues)
{
    std::unique_ptr<BrivekRawDriver> storage = client();
    // Two kinds of failure are told apart. Text that is no number or no date is a conversion
    // error. A date that does not exist, such as 30 February, or one that is missing or too short
    // to hold an offset is a range error.
    const struct {
        const char* attributes;
        const char* outcome;
    } cases[] = {
        {"Id=' 7 ' Name=' n ' Md5=' m ' Size=' 12 ' Shared='true' Date='2010-05-12T14:30:00+02:00'",
         "7|n|m|12|1|2010-05-12T12:30:00"},
        {"Id='7' Name='n' Shared='TRUE' Date='2010-05-12T14:30:00-05:00'", "7|n||0|0|2010-05-12T19:30:00"},
        {"Id='7' Name='n' Date='2010-05-12T14:30:00+00:00'", "7|n||0|0|2010-05-12T14:30:00"},
        {"Id='7' Name='n' Date='2010-12-31T23:30:00-01:00'", "7|n||0|0|2011-01-01T00:30:00"},
        {"Id='7' Name='n' Date='2010-05-12T14:30:00+05:30'", "7|n||0|0|2010-05-12T09:00:00"},
        {"Id='7' Size='-1' Date='2010-05-12T14:30:00+02:00'", "conversion"},
        {"Id='7' Size='1k' Date='2010-05-12T14:30:00+02:00'", "conversion"},
        {"Id='7' Date='2010-05-12T14:30:00+0x:00'", "conversion"},
        {"Id='7' Date='yesterday at noon+02:00'", "conversion"},
        {"Id='7' Date='2010-02-30T14:30:00+02:00'", "range"},
        {"Id='7' Date='+02:0'", "range"},
        {"Id='7'", "range"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attributes);
        fake.answerNext(HttpResponse::ok(std::string("<FileInfo ") + c.attributes + "/>"));
        std::string result;
        std::string outcome = outcomeOf([&] {
            FileInfoPtr f = storage->getFileInfo("7");
            result = f->id + "|" + f->name + "|" + f->md5 + "|" + std::to_string(f->size) + "|" +
                     std::to_string(f->shared) + "|" + boost::posix_time::to_iso_extended_string(f->date);
        });
        // Cuts an error down to its kind, the part before the first colon. An "ok" has no colon,
        // so find returns npos and the text stays whole.
        outcome = outcome.substr(0, outcome.find(':'));
        EXPECT_EQ(outcome == "ok" ? result : outcome, c.outcome);
    }
}

// Runs each kind of request through the same seven answers: three error bodies, two failing
// statuses, a redirect and an empty success. The point is that no method treats an error in its
// own way.
TEST_F(StorageTest, ErrorAnswersOfEveryRequest)
{
    std::unique_ptr<BrivekRawDriver> storage = client();
    // The last column is where the methods differ. Those that must return or confirm an entry
    // raise on an empty answer, and so do the two folder moves. The file moves, the renames and
    // the deletions accept it, and the listings come back empty.
    struct Case {
        const char* word;
        std::function<void(BrivekRawDriver&)> call;
        const char* emptyAnswer; // a 200 answer without body
    };
    const Case cases[] = {
        {"createTopFolder", [](BrivekRawDriver& s) { s.createTopFolder(L"New", "100"); },
         "invalid: BrivekRawDriver::createTopFolder = error, foldername=New"},
        {"createFolder", [](BrivekRawDriver& s) { s.createFolder(L"New", "101"); },
         "invalid: BrivekRawDriver::createFolder = error, foldername=New"},
        {"getContainerInfo", [](BrivekRawDriver& s) { s.getContainerInfo(); },
         "invalid: BrivekRawDriver::getContainerInfo = error"},
        {"getContainer", [](BrivekRawDriver& s) { s.getResourceIdByName("Backup"); },
         "invalid: BrivekRawDriver::getResourceIdByName resource name not found. resourceName=Backup"},
        {"getResource", [](BrivekRawDriver& s) { s.getResource("100"); }, "ok"},
        {"getResource", [](BrivekRawDriver& s) { s.getResource("100", BrivekRawDriver::FILTER_ALL); }, "ok"},
        {"getFolder", [](BrivekRawDriver& s) { s.getFolder("101", BrivekRawDriver::FILTER_ALL); }, "ok"},
        {"getFolderInfo", [](BrivekRawDriver& s) { s.getFolderInfo("101"); },
         "invalid: BrivekRawDriver::getFolderInfo = error, folderID=101"},
        {"getFileInfo", [](BrivekRawDriver& s) { s.getFileInfo("102"); },
         "invalid: BrivekRawDriver::getFileInfo = error, fileID=102"},
        {"renameFile", [](BrivekRawDriver& s) { s.renameFile("102", L"b"); }, "ok"},
        {"renameFolder", [](BrivekRawDriver& s) { s.renameFolder("101", L"b"); }, "ok"},
        {"moveFile", [](BrivekRawDriver& s) { s.moveFile("102", "104"); }, "ok"},
        {"moveTopFile", [](BrivekRawDriver& s) { s.moveTopFile("102", "100"); }, "ok"},
        {"moveFolder", [](BrivekRawDriver& s) { s.moveFolder("104", "101"); },
         "invalid: BrivekRawDriver::moveFolder = error, folderID=104"},
        {"moveTopFolder", [](BrivekRawDriver& s) { s.moveTopFolder("104", "100"); },
         "invalid: BrivekRawDriver::moveTopFolder = error, folderID=104"},
        {"emptyResource", [](BrivekRawDriver& s) { s.emptyResource("100"); }, "ok"},
        {"deleteFile", [](BrivekRawDriver& s) { s.deleteFile("102"); }, "ok"},
        {"deleteFolder", [](BrivekRawDriver& s) { s.deleteFolder("101"); }, "ok"},
    };
    const std::string word = " ";
    // Each queued answer is consumed by the call that follows it, so answers and calls have to
    // stay in pairs. The fake's entries are not changed by these calls, which is why the ids stay
    // valid from case to case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        const std::string prefix = std::string("storage: ") + c.word + " ";
        // Every code alike, whatever the status.
        fake.answerNext(storageError("AccountNotFound", " no such account "));
        // The message is trimmed, and the code AccountNotFound does not appear in the error.
        EXPECT_EQ(outcomeOf([&] { c.call(*storage); }), prefix + "no such account");
        HttpResponse forbidden = storageError("AccessDenied", "denied");
        forbidden.status = 403;
        fake.answerNext(forbidden);
        // A body with a storage error is preferred to the status: the caller reads "denied" and
        // not "HTTP status 403".
        EXPECT_EQ(outcomeOf([&] { c.call(*storage); }), prefix + "denied");
        fake.answerNext(HttpResponse::ok("<StorageError/>"));
        // Without a message the error ends after the method word and its blank. It is an error all
        // the same.
        EXPECT_EQ(outcomeOf([&] { c.call(*storage); }), prefix);
        // An error page is an error, never an empty success.
        fake.answerNext(HttpResponse::withStatus(502, "<html><body>Bad Gateway</body></html>"));
        EXPECT_EQ(outcomeOf([&] { c.call(*storage); }), prefix + "HTTP status 502");
        fake.answerNext(HttpResponse::withStatus(500, ""));
        EXPECT_EQ(outcomeOf([&] { c.call(*storage); }), prefix + "HTTP status 500");
        fake.answerNext(HttpResponse::redirect(service.baseUrl() + "elsewhere"));
        // The redirect is reported like any other unexpected status. The signature belongs to one
        // request, and nothing is sent to the address in the answer.
        EXPECT_EQ(outcomeOf([&] { c.call(*storage); }), prefix + "HTTP status 302");
        fake.answerNext(HttpResponse::ok(""));
        EXPECT_EQ(outcomeOf([&] { c.call(*storage); }), c.emptyAnswer);
    }
    // Nothing was followed or retried: one request per call.
    EXPECT_EQ(service.requests().size(), 7 * (sizeof cases / sizeof cases[0]));
}

TEST_F(StorageTest, SignatureRefused)
{
    // The file is rewritten before a client is made, because the key is read when client() runs.
    // The fake keeps the right key, so the signatures no longer match.
    installation.writeKeyFile(OnlineTestInstallation::keyFileLines("storage", "MORVANE", "not the key"));
    EXPECT_EQ(outcomeOf([&] { client()->deleteFile(file); }), "storage: deleteFile bad signature");
    EXPECT_EQ(fake.badSignatures(), 1);
    // The key is still the wrong one, but the unknown account is what gets reported. The two
    // refusals therefore reach the caller as different texts.
    EXPECT_EQ(outcomeOf([&] { client("999")->deleteFile(file); }), "storage: deleteFile no such account");
    // Neither refused request has deleted the file.
    EXPECT_EQ(fake.nameOf(file), "a.txt");
}

// Separates two kinds of failure. A service that is silent, too slow or not reachable gives engine
// 65, while a connection that breaks gives a runtime error with the address and the text from
// CURL.
TEST_F(StorageTest, TransportFailures)
{
    using Fault = HttpResponse::Fault;
    // The answer itself is a valid entry, so a failure can come from the fault alone. The interval
    // has an effect for the trickled answers.
    auto faulty = [](Fault fault, int trickle = 50) {
        HttpResponse r = HttpResponse::ok("<FileInfo Id='102' Name='a.txt' Date='2010-05-12T14:30:00+02:00'/>");
        r.fault = fault;
        r.trickleMilliseconds = trickle;
        return r;
    };
    // The client exists before the time limit is shortened, so the limit has to reach clients that
    // are already built.
    std::unique_ptr<BrivekRawDriver> storage = client();
    // No progress for 2 s (in place of a minute) ends a request.
    BrivekRawDriver::setLowSpeedTimeForTesting(2);
    const std::string broken = "runtime: <" + service.baseUrl() + "ws/storage.do?method=getFileInfo&";
    const std::string outOfReach = "engine 65: ";
    // The two trickled rows differ in their interval alone, 250 against 5 milliseconds. The first
    // stays below the low-speed limit and is ended, the second is slow but keeps above it and has
    // to succeed.
    const struct {
        const char* label;
        HttpResponse answer;
        std::string outcome; // its beginning
    } cases[] = {
        {"stalled", faulty(Fault::Stall), outOfReach},
        {"a few bytes a second", faulty(Fault::Trickle, 250), outOfReach},
        {"truncated", faulty(Fault::TruncatedBody), broken},
        {"closed without answer", faulty(Fault::CloseWithoutAnswer), broken},
        {"trickled above the low-speed limit", faulty(Fault::Trickle, 5), "ok"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        fake.answerNext(c.answer);
        std::string outcome;
        // Each request ends by itself, well within the bound.
        qx::test::BoundedThread request([&] { outcome = outcomeOf([&] { storage->getFileInfo("102"); }); });
        // A request that did not end would fail here after a minute instead of blocking the whole
        // run.
        ASSERT_TRUE(request.join(std::chrono::seconds(60)));
        EXPECT_EQ(outcome.substr(0, c.outcome.size()), c.outcome) << outcome;
        if (c.outcome == broken) {
            // The broken connections carry the text from CURL after the address. The rows that ran
            // out of time have another form and are not checked for it.
            EXPECT_NE(outcome.find("> CURL says : "), std::string::npos) << outcome;
        }
    }
    // The setting is static and outlives this test, so it is put back for the ones that follow.
    BrivekRawDriver::setLowSpeedTimeForTesting(0);

    // A port on which connections are refused. New clients are made from here on, because the
    // address is taken when a client is built.
    HttpsTestService::RefusedPort refused;
    installation.pointAt("https://127.0.0.1:" + std::to_string(refused.port()) + "/");
    EXPECT_EQ(outcomeOf([&] { client()->getFileInfo("102"); }).substr(0, 10), "engine 65:");
    // The port is the right one, but the address uses plain HTTP while the service speaks HTTPS.
    // This comes back as a runtime error naming the address, not as an unreachable service.
    installation.pointAt("http://127.0.0.1:" + std::to_string(service.port()) + "/");
    EXPECT_EQ(outcomeOf([&] { client()->getFileInfo("102"); }).substr(0, 16), "runtime: <http:/");
}

// An answer is read into memory only up to its bound: a service that sends
// 100 MiB costs the client nothing near that.
TEST_F(StorageTest, AHugeAnswerIsRefusedWithoutBeingHeld)
{
    // The body is given as a number of bytes to generate, 100 times 2 to the power of 20. A string
    // of that size in the test would distort the measurement of memory below.
    HttpResponse huge = HttpResponse::ok("");
    huge.generatedBytes = std::uint64_t(100) << 20;
    std::unique_ptr<BrivekRawDriver> storage = client();
    fake.answerNext(huge);
    std::string outcome;
    // Measures the peak and not the final use, since a buffer that was filled and then released
    // would otherwise go unnoticed.
    const long long growth =
        qx::test::peakMemoryGrowth([&] { outcome = outcomeOf([&] { storage->getFileInfo("102"); }); });
    EXPECT_EQ(outcome.substr(0, 11), "engine 65: ") << outcome;
    // The limit of 32 MiB leaves room for buffers and for the service in the same test, yet lies
    // far below the 100 MiB offered.
    EXPECT_LT(growth, 32ll << 20);
    // The client serves the next request as before.
    EXPECT_EQ(outcomeOf([&] { storage->getFileInfo("102"); }), "ok");
}

// No service here: the child is forked from a process without threads of
// its own, so that libcurl's resolver thread may start in it.
TEST(StorageWithoutNetwork, UnresolvableHost)
{
    // pointAt is not called, so the client uses the address the installation starts with. Inside
    // the child's private network that host name cannot be resolved.
    OnlineTestInstallation installation;
    // The child builds the client, sends one request and hands its outcome back as text. The check
    // is made in the parent, where a failed expectation is counted.
    QX_RUN_IN_CHILD(child, qxtest::kPrivateNetwork, [&] {
        return outcomeOf([&] {
            BrivekRawDriver("1234", OrbeliUtils::storagePK(), OrbeliUtils::getStorageServiceURL(),
                            OrbeliUtils::getSoapEndPoint(), OrbeliUtils::getUserAgent())
                .getFileInfo("1");
        });
    });
    // A name that cannot be resolved is reported with the same number as a refused port or a
    // stalled service.
    EXPECT_EQ(child.text.substr(0, 10), "engine 65:") << child.text;
}

// The certificates are loaded while the client is constructed, so a damaged bundle is reported
// there and not by the first request.
TEST_F(StorageTest, CertificateBundleThatCannotBeLoaded)
{
    const boost::filesystem::path bundle = installation.bundle() / "Contents" / "Resources" / "cacert.pem";
    // The markers of the PEM format are right and the content between them is not. The file is
    // found and read, and the failure comes from loading the certificate.
    qx::test::writeFile(bundle, "-----BEGIN CERTIFICATE-----\nnot a certificate\n-----END CERTIFICATE-----\n");
    EXPECT_EQ(outcomeOf([&] { client(); }).substr(0, 7), "logic: ");
    installation.ca().writeBundle(bundle.string());
    // After the bundle has been written anew, the next client works. The earlier failure is not
    // remembered.
    EXPECT_EQ(outcomeOf([&] { client(); }), "ok");
}

TEST(StorageCertificates, RefusedBeforeAnyHandlerRuns)
{
    OnlineTestInstallation installation;
    // An authority that the installation's bundle does not contain. It issues its certificate for
    // the right host names, so the unknown issuer is the one thing wrong with it.
    qx::test::TestCertificateAuthority stranger("Stranger CA");
    // Each row breaks one condition and meets the other: an unknown issuer with a fitting name,
    // then a known issuer with a name that does not fit 127.0.0.1.
    const struct {
        const char* label;
        qx::test::TestCertificate certificate;
    } cases[] = {
        {"another CA", stranger.issue({"127.0.0.1", "localhost"})},
        {"another name", installation.ca().issue({"storage.other.example"})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Every row needs a service of its own, because the certificate is fixed when the service
        // is made. The installation is then pointed at it before the client reads the address.
        HttpsTestService service(c.certificate);
        StorageServiceFake fake(service, OnlineTestInstallation::kStorageKey, "1234");
        installation.pointAt(service.baseUrl());
        BrivekRawDriver storage("1234", OrbeliUtils::storagePK(), OrbeliUtils::getStorageServiceURL(),
                                OrbeliUtils::getSoapEndPoint(), OrbeliUtils::getUserAgent());
        // Constructing the client succeeds in both rows. The certificate of the service is
        // examined when the first request opens the connection.
        const std::string outcome = outcomeOf([&] { storage.getContainerInfo(); });
        EXPECT_EQ(outcome.substr(0, 10), "runtime: <") << outcome;
        // The empty log shows that the connection ended before the request was sent, so neither
        // the account id nor a signature reached the service.
        EXPECT_TRUE(service.requests().empty());
    }
}

} // namespace
