/*
 * Checks how DAO ids are validated and ordered, and how business objects are ordered by location.
 * The DaoId tests work on plain values, while the location tests build Folder objects on a stub
 * DAO and compare them through IBusinessObject and the free functions isBeforeLocation and
 * boSortFunctor. The pairwise table fixes what those comparisons must answer, and the list sort
 * then shows the same rule giving a folder tree in parent-first order.
 */
#include "dao/DaoId.h"
#include "dao/IBusinessObject.h"
#include "filedao/Folder.h"
#include "support/StubFileDao.h"

#include <functional>
#include <gtest/gtest.h>
#include <list>
#include <map>
#include <memory>
#include <stdexcept>

using qx::dao::DaoId;
using qx::dao::IBusinessObject;

namespace {

struct DaoIdCase {
    std::wstring text;
    bool accepted;
    std::string message;
};

TEST(DaoIdTest, RefusesAColonInEveryConstructor)
{
    const DaoIdCase cases[] = {
        {L"SPFS", true, ""},
        {L"", true, ""},
        {L"\u00e9T\u00e9", true, ""},
        {L"A:B", false, "DaoId A:B must not contain a colon (:)"},
        {L":", false, "DaoId : must not contain a colon (:)"},
        {L"HPFS:/A/", false, "DaoId HPFS:/A/ must not contain a colon (:)"},
    };
    for (const DaoIdCase& c : cases) {
        SCOPED_TRACE(qx::tools::narrow(c.text));
        const std::string utf8 = qx::tools::narrow(c.text);
        auto fromUtf8 = [&] { return DaoId(utf8); };
        auto fromWide = [&] { return DaoId(c.text); };
        auto fromPointer = [&] { return DaoId(c.text.c_str()); };
        for (const auto& make : {std::function<DaoId()>(fromUtf8), std::function<DaoId()>(fromWide),
                                 std::function<DaoId()>(fromPointer)}) {
            if (c.accepted) {
                const DaoId id = make();
                // Ids built from UTF-8 bytes must come back as the same wide text, which the
                // accented row checks beyond plain ASCII.
                EXPECT_EQ(id.getId(), c.text);
                const DaoId copy(id);
                EXPECT_EQ(copy, id);
            } else {
                try {
                    make();
                    // Reached only if the constructor did not throw; an exception of another type
                    // leaves the test body and fails it too.
                    ADD_FAILURE() << "accepted";
                } catch (const std::invalid_argument& e) {
                    EXPECT_EQ(std::string(e.what()), c.message);
                }
            }
        }
    }
}

TEST(DaoIdTest, OrdersByCharacterCodeAsAMapKey)
{
    std::map<DaoId, int> daos;
    daos[DaoId(L"SPFS")] = 3;
    daos[DaoId(L"DPFS")] = 1;
    daos[DaoId(L"HPFS")] = 2;
    // The lower-case h (0x68) is above S (0x53), so this key must come last and stay apart from
    // HPFS.
    daos[DaoId(L"hpfs")] = 4;
    std::wstring order;
    for (const auto& entry : daos)
        order += entry.first.getId() + L" ";
    EXPECT_EQ(order, L"DPFS HPFS SPFS hpfs ");
    EXPECT_EQ(daos.at(DaoId(std::string("HPFS"))), 2);
}

std::shared_ptr<IBusinessObject> folder(qx::test::StubFileDao& dao, const std::string& id)
{
    return std::make_shared<qx::filedao::Folder>(L"", dao, id, "/x");
}

struct OrderCase {
    std::string first;
    std::string second;
    int order; // <0: first before second, 0: same location, >0: first after second
};

TEST(LocationOrderTest, IdsCompareAsUnsignedByteStrings)
{
    const OrderCase cases[] = {
        {"", "/A/", -1},                 // the root precedes everything
        {"/A/", "/A/B/", -1},            // a folder precedes what lies beneath it
        {"/A/B/", "/A/B/C.TXT/", -1},
        {"/A-B/", "/A/B/", -1},          // '-' is below '/'
        {"/A/Z/", "/AB/", -1},           // '/' is below 'B'
        {"/B/", "/a/", -1},              // no case folding
        {"/Z/", "/\xc3\x89T\xc3\x89/", -1}, // bytes above 0x7f count as unsigned
        {"/A/", "/A/", 0},
    };
    qx::test::StubFileDao dao;
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(c.first + " vs " + c.second);
        const auto a = folder(dao, c.first);
        const auto b = folder(dao, c.second);
        EXPECT_EQ(a->isSameLocation(b), c.order == 0);
        EXPECT_EQ(*a == *b, c.order == 0);
        // No row has a positive order, so the swapped calls cover that direction: for "" and "/A/"
        // a is not after b, but b is after a.
        EXPECT_EQ(a->isAfterLocation(b), c.order > 0);
        EXPECT_EQ(b->isAfterLocation(a), c.order < 0);
        EXPECT_EQ(qx::dao::isBeforeLocation(a, b), c.order < 0);
        // For equal ids both calls must answer false, as std::list::sort needs a strict ordering.
        EXPECT_EQ(qx::dao::boSortFunctor(a, b), c.order < 0);
        EXPECT_EQ(qx::dao::boSortFunctor(b, a), c.order > 0);
    }
}

TEST(LocationOrderTest, SortingPutsEachFolderBeforeItsContentAndKeepsEqualIdsInOrder)
{
    qx::test::StubFileDao dao;
    std::list<std::shared_ptr<IBusinessObject>> items;
    for (const char* id : {"/A/B/", "/A-B/", "/A/", "", "/A/B/", "/A/B/C/", "/B/"})
        items.push_back(folder(dao, id));
    // Kept by pointer, since the two "/A/B/" objects have equal ids and only their identity tells
    // which came first.
    const auto firstAB = *items.begin();
    items.sort(qx::dao::boSortFunctor);
    std::string ids;
    for (const auto& item : items)
        ids += "[" + item->getId() + "]";
    EXPECT_EQ(ids, "[][/A-B/][/A/][/A/B/][/A/B/][/A/B/C/][/B/]");
    auto it = items.begin();
    // "", "/A-B/" and "/A/" come first, so index 3 is the first of the two "/A/B/" items.
    std::advance(it, 3);
    EXPECT_EQ(*it, firstAB) << "a stable sort keeps the first of two equal ids first";
}

} // namespace
