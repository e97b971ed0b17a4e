// The item functions over a tree backed up through the exported functions:
// the DAO ids, the children document, items read at once and in batches,
// rename, move and copy inside the backup, full ids, device locations and
// parent paths; and what a DAO that fails while listing answers.
// ctest-label: integration

#include "api/BackedUpFixture.h"

#include "api/EngineCommom.h"
#include "app/Application.h"
#include "dao/IBusinessObject.h"
#include "dao/IDao.h"
#include "support/StubFileDao.h"
#include "tools/FileException.h"
#include "tools/Strings.h"

#include <qxBackup.h>

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <string>
#include <vector>

using qx::app::Application;
using namespace qxtest;

namespace {

// The children and items lists start with exactly this text, line break included. The rename and
// device-location answers are compared without it.
const std::wstring kDeclaration = L"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\n";

class Items : public BackedUpFixture {};

// The texts of the "id" children of a children document.
std::vector<std::string> childIds(const std::wstring& document)
{
    // An EXPECT is used below because an ASSERT cannot return from a function that gives a value.
    // The test therefore runs on after a wrong root.
    std::vector<std::string> ids;
    TiXmlDocument parsed;
    parsed.Parse(qx::tools::narrow(document).c_str());
    const TiXmlElement* root = parsed.RootElement();
    EXPECT_TRUE(root && root->ValueStr() == "children") << qx::tools::narrow(document);
    // A missing root ends the loop at once and gives an empty list. An id without text is kept as
    // an empty string, so the count still matches the document.
    for (const TiXmlElement* id = root ? root->FirstChildElement("id") : nullptr; id;
         id = id->NextSiblingElement("id"))
        ids.push_back(id->GetText() ? id->GetText() : "");
    return ids;
}

std::wstring childrenRequest(const std::vector<std::string>& fullIds)
{
    // The ids go in unescaped, so callers must pass ids without ampersands or angle brackets.
    std::string request = "<children>";
    for (const std::string& id : fullIds)
        request += "<id>" + id + "</id>";
    return W(request + "</children>");
}

TEST(FullIds, AreCutAtTheFirstColon)
{
    // Only the first colon counts: "SPFS:/A:B/C:D" is cut after four characters and the item id
    // keeps both of its own colons. Without a colon the whole text is the DAO and the item id is
    // empty, the same pair as with a trailing colon.
    const struct {
        const char* fullId;
        const char* dao;
        const char* item;
    } cases[] = {
        {"SPFS", "SPFS", ""},
        {"SPFS:", "SPFS", ""},
        {"SPFS:/HOME/A/", "SPFS", "/HOME/A/"},
        {"SPFS:/A:B/C:D", "SPFS", "/A:B/C:D"},
        {":/X/", "", "/X/"},
    };
    for (const auto& c : cases) {
        const auto pair = qx::engineCommom::splitFullId(c.fullId);
        EXPECT_EQ(pair.first, c.dao) << c.fullId;
        EXPECT_EQ(pair.second, c.item) << c.fullId;
    }
}

TEST(FullIds, AnItemsRequestGivesTheItemIdsInOrder)
{
    // Children before the first "id" are passed over, and from there on an element of another name
    // counts too, so "other" gives /B:C. The empty id adds no entry, while "/D" has no colon, is
    // taken as a DAO and gives the empty string at the end.
    EXPECT_EQ(qx::engineCommom::parseInItems(
                  "<items><x>SPFS:/SKIPPED/</x><id> OSRFS:/A/ </id><id></id><other>SPFS:/B:C</other><id>/D</id></items>"),
              (std::list<std::string>{"/A/", "/B:C", ""}));
    EXPECT_EQ(qx::engineCommom::parseInItems("<items/>"), std::list<std::string>());
    // A wrong root, text that is no XML and an empty text all end in the same exception with the
    // same message. An empty list, by contrast, is a valid request.
    for (const char* bad : {"<children><id>SPFS:/A/</id></children>", "not xml", ""}) {
        try {
            qx::engineCommom::parseInItems(bad);
            ADD_FAILURE() << "accepted " << bad;
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "parseInItems bad xml");
        }
    }
}

TEST_F(Items, TheDaoIdsAreAnsweredWhateverIsPending)
{
    const struct {
        const wchar_t* (*getter)();
        const wchar_t* id;
    } cases[] = {
        {qxBackup_GetHostFileSystemDaoRoot, L"HPFS"},
        {qxBackup_GetDeviceFileSystemDaoRoot, L"SPFS"},
        {qxBackup_GetLocalHostFileSystemDaoRoot, L"LHOSTPFS"},
        {qxBackup_GetOnlineFileSystemDaoRoot, L"OSRFS"},
        {qxBackup_OnlineGetLocalHostFileSystemDaoRoot, L"OLHOSTPFS"},
    };
    for (const auto& c : cases) {
        // Each getter clears the error, so every pass has to raise a new one. The ASSERT proves
        // that an error really is pending; without it the check after the getter would show
        // nothing.
        qxBackup_ReadProfile(L"no such profile");
        ASSERT_EQ(qxBackup_IsErrorSet(), 1);
        EXPECT_EQ(str(c.getter()), c.id);
        EXPECT_EQ(qxBackup_IsErrorSet(), 0) << qx::tools::narrow(c.id);
    }
}

TEST_F(Items, ChildrenAreListedByFullId)
{
    backUpTree();
    // "SPFS" and "SPFS:" both split into the DAO and an empty item id, which names the root. That
    // is why the two answers can be compared as whole texts.
    const std::wstring root = str(qxBackup_GetChildren(L"SPFS", 0));
    EXPECT_EQ(root.find(kDeclaration + L"<children>"), 0u) << qx::tools::narrow(root);
    EXPECT_FALSE(childIds(root).empty());
    // The number of items per event changes nothing.
    EXPECT_EQ(str(qxBackup_GetChildren(L"SPFS:", 7)), root);

    // idOf gives the item part only, so the DAO and the colon are put in front here. The empty
    // path stands for the backed-up folder itself.
    const std::wstring folder = str(qxBackup_GetChildren(W("SPFS:" + idOf("")).c_str(), 0));
    EXPECT_EQ(childIds(folder), (std::vector<std::string>{"SPFS:" + idOf("a.txt"), "SPFS:" + idOf("sub")}));
    // A file is a valid parent without children: the answer is an empty list and no error, unlike
    // the unknown ids below.
    EXPECT_EQ(str(qxBackup_GetChildren(W("SPFS:" + idOf("a.txt")).c_str(), 0)), kDeclaration + L"<children />\n");
    EXPECT_EQ(qxBackup_IsErrorSet(), 0);

    // Ids that name nothing: an unknown DAO, an item id that keeps its
    // second colon.
    for (const std::string& bad : {std::string("NOPE:") + idOf(""), "SPFS:" + idOf("") + ":x"}) {
        // The message repeats the full id as it was passed, DAO included, not the item part left
        // after the cut.
        EXPECT_EQ(errorMessage(str(qxBackup_GetChildren(W(bad).c_str(), 0))), W("Invalid Id: " + bad)) << bad;
        qxBackup_ClearLastError();
    }
}

TEST_F(Items, ItemsAreReadAtOnceOrInBatches)
{
    backUpTree();
    // Five is chosen so that batches of two leave a remainder. The order matters as well: index 3
    // must be sub/b.txt for the check on the uris.
    const std::vector<std::string> five = {"SPFS:" + idOf(""), "SPFS:" + idOf("a.txt"), "SPFS:" + idOf("sub"),
                                           "SPFS:" + idOf("sub/b.txt"), "SPFS:" + idOf("sub/deeper")};
    const std::wstring request = childrenRequest(five);
    // A batch size of 0 puts the whole document into the return value. Any error would show here
    // as a different root.
    const std::wstring atOnce = str(qxBackup_ReadItems(request.c_str(), 0));
    EXPECT_EQ(atOnce.find(kDeclaration + L"<items>"), 0u) << qx::tools::narrow(atOnce);
    TiXmlDocument parsed;
    parsed.Parse(qx::tools::narrow(atOnce).c_str());
    std::vector<std::string> uris;
    for (const TiXmlElement* item = parsed.RootElement()->FirstChildElement("item"); item;
         item = item->NextSiblingElement("item")) {
        const TiXmlElement* uri = item->FirstChildElement("uri");
        // An item without a uri still takes its place in the list, so the positions keep matching
        // the request.
        uris.push_back(uri && uri->GetText() ? uri->GetText() : "(no uri)");
    }
    // This must stop the test on a wrong count, since the next line reads the fourth element.
    ASSERT_EQ(uris.size(), 5u) << qx::tools::narrow(atOnce);
    EXPECT_NE(uris[3].find("sub/b.txt"), std::string::npos) << uris[3];

    // With a batch size above 0 the return value is empty and the items arrive as events, closed
    // by read_item_end.
    EXPECT_EQ(str(qxBackup_ReadItems(request.c_str(), 2)), L"");
    const std::vector<std::wstring> events = waitForEvent(L"read_item_end");
    std::vector<std::string> shape;
    for (const std::wstring& event : events) {
        TiXmlDocument one;
        one.Parse(qx::tools::narrow(event).c_str());
        const std::string type = one.RootElement()->Attribute("type");
        // The prefix is ten characters long. Events of other kinds may lie among those collected
        // and must not enter the shape.
        if (type.compare(0, 10, "read_item_") != 0)
            continue;
        // The begin and end events are not expected to hold items, so the count is written only
        // for read_item_info. An event without an "items" element starts the loop at null and
        // counts 0.
        int count = 0;
        for (const TiXmlElement* item = one.RootElement()->FirstChildElement("items")
                                            ? one.RootElement()->FirstChildElement("items")->FirstChildElement("item")
                                            : nullptr;
             item; item = item->NextSiblingElement("item"))
            ++count;
        shape.push_back(type + (type == "read_item_info" ? " " + std::to_string(count) : ""));
    }
    // Five items in batches of two make 2 + 2 + 1. The last batch is sent although it is not full.
    EXPECT_EQ(shape, (std::vector<std::string>{"read_item_begin", "read_item_info 2", "read_item_info 2",
                                               "read_item_info 1", "read_item_end"}));
}

TEST_F(Items, AReadRequestThatNamesNothingIsRefusedWhole)
{
    backUpTree();
    // The first request has the wrong root although its id is good, the second mixes a good id
    // with an unknown one, and the third has a known item under an unknown DAO. One bad id is
    // enough to lose the whole answer.
    const std::wstring requests[] = {
        W("<items><id>SPFS:" + idOf("a.txt") + "</id></items>"),
        childrenRequest({"SPFS:" + idOf("a.txt"), "SPFS:/NO/SUCH/ITEM"}),
        childrenRequest({"NOPE:" + idOf("a.txt")}),
    };
    for (const std::wstring& request : requests) {
        const std::wstring answer = str(qxBackup_ReadItems(request.c_str(), 0));
        // The message quotes the complete request, so it has to match to the last character.
        EXPECT_EQ(errorMessage(answer), L"[qxBackup_ReadItems] Invalid Xml: " + request);
        EXPECT_EQ(answer.find(L"<items"), std::wstring::npos);
        qxBackup_ClearLastError();
    }
}

TEST_F(Items, RenameAnswersTheItemWithoutDeclarationWhicheverDaoIsNamed)
{
    backUpTree();
    // The cases form a chain: a.txt becomes renamed.txt, then again.txt, then third.txt. Each one
    // looks up the name the case before it left, so they cannot be reordered or run alone.
    const struct {
        const char* dao;
        const char* from;
        const wchar_t* to;
    } cases[] = {
        {"SPFS", "a.txt", L"renamed.txt"},
        // The rename works on the backup; another DAO, held or not, that
        // has no such item still gets its description.
        {"HPFS", "renamed.txt", L"again.txt"},
        {"OSRFS", "again.txt", L"third.txt"},
    };
    for (const auto& c : cases) {
        const std::wstring answer =
            str(qxBackup_RenameItem(W(std::string(c.dao) + ":" + idOf(c.from)).c_str(), c.to));
        // Position 0 proves that nothing stands before the list, and the id starts with SPFS even
        // when the request named HPFS or OSRFS.
        EXPECT_EQ(answer.find(L"<items>\n    <item>\n        <id>SPFS:"), 0u) << c.dao << " " << qx::tools::narrow(answer);
        EXPECT_NE(answer.find(std::wstring(L"<name>") + c.to + L"</name>"), std::wstring::npos)
            << qx::tools::narrow(answer);
        EXPECT_EQ(qxBackup_IsErrorSet(), 0);
    }
    // idOf answers this text for a path the backup does not hold, which shows that the old name is
    // gone.
    EXPECT_EQ(idOf("a.txt"), "(none for a.txt)");
    EXPECT_EQ(errorMessage(str(qxBackup_RenameItem(L"SPFS:/NO/SUCH", L"x"))), L"Cant rename Item");
}

TEST_F(Items, MoveAndCopyWorkInsideTheBackup)
{
    backUpTree();
    const std::string folder = "SPFS:" + idOf("sub/deeper");
    const std::wstring copy = W("<items><id>SPFS:" + idOf("a.txt") + "</id></items>");
    // Success is an empty return value, so the effect has to be read back through idOf: the copy
    // exists and the source is still there.
    EXPECT_EQ(str(qxBackup_CopyItems(copy.c_str(), W(folder).c_str())), L"");
    EXPECT_NE(idOf("sub/deeper/a.txt"), "(none for sub/deeper/a.txt)");
    EXPECT_NE(idOf("a.txt"), "(none for a.txt)");

    // Ids of another DAO name the backup's items; an empty id is skipped.
    const std::wstring move = W("<items><id>OSRFS:" + idOf("sub/b.txt") + "</id><id> </id></items>");
    EXPECT_EQ(str(qxBackup_MoveItems(move.c_str(), W(folder).c_str())), L"");
    EXPECT_NE(idOf("sub/deeper/b.txt"), "(none for sub/deeper/b.txt)");
    // This is what tells a move from a copy: the item is no longer found at its old place.
    EXPECT_EQ(idOf("sub/b.txt"), "(none for sub/b.txt)");
    // A list without items is no error; nothing is moved and the answer is the one for success.
    EXPECT_EQ(str(qxBackup_MoveItems(L"<items/>", W(folder).c_str())), L"");

    // An unknown item, a wrong root and text that is no XML share one message per function, so a
    // caller cannot tell from it which of them happened. Both functions have the same signature,
    // which lets one table drive them.
    const struct {
        const wchar_t* (*call)(const wchar_t*, const wchar_t*);
        std::wstring request;
        const wchar_t* message;
    } refused[] = {
        {qxBackup_MoveItems, L"<items><id>SPFS:/NO/SUCH</id></items>", L"Cant Move Item"},
        {qxBackup_CopyItems, L"<items><id>SPFS:/NO/SUCH</id></items>", L"Cant copy Item"},
        {qxBackup_MoveItems, L"<children/>", L"Cant Move Item"},
        {qxBackup_CopyItems, L"not xml", L"Cant copy Item"},
    };
    for (const auto& r : refused) {
        EXPECT_EQ(errorMessage(str(r.call(r.request.c_str(), W(folder).c_str()))), r.message);
        qxBackup_ClearLastError();
    }
}

TEST_F(Items, TheDeviceLocationOfAnItem)
{
    backUpTree();
    const std::wstring file = W("SPFS:" + idOf("sub/b.txt"));
    // The place of the backup is checked only by its beginning and its end, whereas the computer's
    // path is known and compared in full below.
    const std::wstring ofBackup = str(qxBackup_GetDeviceUriFromItem(file.c_str(), L"SPFS"));
    EXPECT_EQ(ofBackup.find(L"<uri>"), 0u) << qx::tools::narrow(ofBackup);
    EXPECT_NE(ofBackup.find(L"sub/b.txt</uri>"), std::wstring::npos) << qx::tools::narrow(ofBackup);
    const std::wstring ofComputer = str(qxBackup_GetDeviceUriFromItem(file.c_str(), L"HPFS"));
    EXPECT_EQ(ofComputer, L"<uri>" + W(source() + "/sub/b.txt") + L"</uri>\n");

    // The computer no longer has it: no counterpart.
    ::unlink((source() + "/sub/b.txt").c_str());
    qxBackup_RefreshLocalDao(L"HPFS");
    // Drops whatever the refresh left pending, so that the error read below can only come from the
    // location request.
    qxBackup_ClearLastError();
    Application::getInstance().createDaos();
    const std::wstring none = str(qxBackup_GetDeviceUriFromItem(file.c_str(), L"HPFS"));
    EXPECT_EQ(errorMessage(none), L"Bad File Id in qxGetHostUriFromItem");
    // The criticity is ERROR with code 0, not FATAL with code 1, and other checks in this test
    // look at the message alone.
    EXPECT_NE(none.find(L"code=\"0\" criticity=\"ERROR\""), std::wstring::npos);
}

TEST_F(Items, TheParentPathIsAnsweredWhateverIsPending)
{
    // The text is cut at its last slash. "/a" keeps that slash because it is the root, "a" has
    // none and gives an empty parent, and letters outside ASCII come through unchanged.
    const struct {
        const wchar_t* path;
        const wchar_t* parent;
    } cases[] = {{L"/a/b/c", L"/a/b"}, {L"a", L""}, {L"/a", L"/"}, {L"r\u00e9/s\u00fb", L"r\u00e9"}};
    for (const auto& c : cases) {
        qxBackup_ReadProfile(L"no such profile");
        EXPECT_EQ(str(qxBackup_GetParentPath(c.path)), c.parent);
        EXPECT_EQ(qxBackup_IsErrorSet(), 0);
    }
}

// A DAO that fails while it lists answers an empty folder, never an error
// (the program would quit) and never a part of the list.
class FailingDao : public qx::test::StubFileDao {
  public:
    // "FAIL" is the DAO part of the full ids, as in "FAIL:/F/".
    explicit FailingDao(bool gone) : StubFileDao(L"FAIL"), m_gone(gone) {}
    item getItem(const std::string& id) const override
    {
        // The folder itself cannot be read here, so its listing fails before there is a child to
        // name.
        if (m_gone && id == "/GONE/")
            throw qx::tools::FileException("Failed to read : device not found", L"/gone",
                                            boost::system::errc::no_such_device);
        return StubFileDao::getItem(id);
    }
    std::string getFullId(const std::string& id) const override
    {
        // Only the second of the two children of /F/ fails. The listing breaks off inside the
        // folder, after the id of /F/ONE could be made.
        if (id == "/F/TWO")
            throw std::invalid_argument("Unknown id: " + id);
        return StubFileDao::getFullId(id);
    }

  private:
    // Switches the failure of getItem only; getFullId fails for /F/TWO in either case.
    bool m_gone;
};

TEST_F(Items, AFailingListingAnswersAnEmptyFolder)
{
    startEngine();
    auto dao = std::make_shared<FailingDao>(true);
    dao->addRoot();
    // The empty parent id is the root, the same one that the request "FAIL:" lists.
    dao->addFolderEntry("", "/F/", true);
    dao->addFolderEntry("/F/", "/F/ONE", false);
    dao->addFolderEntry("/F/", "/F/TWO", false);
    dao->addFolderEntry("", "/GONE/", true);
    Application::getInstance().addDao(dao);
    // Shows first that the DAO is reached and that both folders are listed. Otherwise an empty
    // answer below could simply mean that nothing was registered.
    ASSERT_EQ(childIds(str(qxBackup_GetChildren(L"FAIL:", 0))), (std::vector<std::string>{"FAIL:/F/", "FAIL:/GONE/"}));
    for (const wchar_t* parent : {L"FAIL:/F/", L"FAIL:/GONE/"}) {
        // For /F/ this also proves that /F/ONE is not answered by itself, although its id is fine.
        EXPECT_EQ(str(qxBackup_GetChildren(parent, 0)), kDeclaration + L"<children />\n") << parent;
        EXPECT_EQ(qxBackup_IsErrorSet(), 0);
    }
}

} // namespace
