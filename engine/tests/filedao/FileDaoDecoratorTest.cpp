/*
 * Checks that a class which derives from AbstractFileDaoDecorator and overrides nothing passes
 * each IFileDao operation mocked here to the DAO it wraps, with the same arguments, and gives back
 * that DAO's answer. A table holds one case for each mocked method; a case sets its expectation on
 * the strict mock, calls the decorator and compares. The loop verifies and clears the mock after
 * each case, so that no expectation reaches into the next one. A second test covers exceptions and
 * the refusal of a null DAO.
 */
#include "dao/DaoIterator.h"
#include "filedao/AbstractFileDaoDecorator.h"
#include "filedao/AbstractFileDaoIterator.h"
#include "filedao/Folder.h"
#include "options/EmptyTargetfactory.h"
#include "options/SyncRule.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

using qx::dao::DaoIterator;
using qx::dao::IBusinessObject;
using qx::filedao::AbstractFileDaoDecorator;
using qx::filedao::IFileDao;
using testing::Return;
using testing::ReturnRef;

namespace {

typedef std::shared_ptr<IBusinessObject> Item;
typedef boost::filesystem::path Path;
typedef std::shared_ptr<qx::dao::Conveyor> ConveyorPtr;

// The override on each mock makes the compiler reject a signature that no longer matches IFileDao.
// A method added to the interface needs a mock here and a case in the table below, or its
// forwarding goes unchecked.
class MockFileDao : public IFileDao {
  public:
    MOCK_METHOD(std::shared_ptr<const qx::options::SyncRule>, getSyncRule, (), (const, override));
    MOCK_METHOD(DaoIterator, begin, (), (const, override));
    MOCK_METHOD(DaoIterator, end, (), (const, override));
    MOCK_METHOD(std::string, getFullId, (const std::string&), (const, override));
    MOCK_METHOD(void, save, (const std::string&, TiXmlElement&), (const, override));
    // Returns a reference, so an expectation has to use ReturnRef on an object that outlives the
    // call.
    MOCK_METHOD(const qx::dao::DaoId&, getRootId, (), (const, override));
    MOCK_METHOD(Item, createItem, (Item, ConveyorPtr), (override));
    MOCK_METHOD(Item, renameItem, (Item, const std::wstring&), (override));
    MOCK_METHOD(void, deleteItem, (Item), (override));
    MOCK_METHOD(Item, getItem, (const std::string&), (const, override));
    MOCK_METHOD(void, updateBoFromItem, (IBusinessObject&), (const, override));
    MOCK_METHOD(void, updateItem, (Item, Item, ConveyorPtr), (const, override));
    MOCK_METHOD(Item, retrieveItem, (Item), (override));
    MOCK_METHOD(std::list<std::string>, readChildren, (const std::string&), (const, override));
    // This overload takes three items and the one further down takes two; the number of arguments
    // in an expectation selects between them.
    MOCK_METHOD(Item, moveItem, (Item, Item, Item), (override));
    MOCK_METHOD(Item, copyItem, (Item, Item, ConveyorPtr), (override));
    MOCK_METHOD(Item, moveItem, (Item, Item), (override));
    MOCK_METHOD(Item, getParent, (const std::string&), (const, override));
    MOCK_METHOD(std::string, getParentId, (const std::string&), (const, override));
    MOCK_METHOD(std::list<Item>, getChildren, (const std::string&), (const, override));
    MOCK_METHOD(std::shared_ptr<qx::dao::IOperator>, getOperator, (), (const, override));
    MOCK_METHOD(Path, getRealUri, (Item), (const, override));
    MOCK_METHOD(void, interrupt, (), (override));
    MOCK_METHOD(bool, isInterrupted, (), (const, override));
    MOCK_METHOD(void, stop, (), (override));
    MOCK_METHOD(void, setNonTargetablePaths, (const std::list<Path>&), (override));
    MOCK_METHOD(const Path&, getRootPath, (), (const, override));
    MOCK_METHOD(void, setFileOperator, (std::shared_ptr<qx::filedao::IFileOperator>), (override));
    MOCK_METHOD(std::string, getIdFromUri, (const std::wstring&), (const, override));
    MOCK_METHOD(std::string, getIdFromFullPath, (const Path&), (const, override));
    MOCK_METHOD(Item, makeBoFromFile, (const Path&, Item), (const, override));
    MOCK_METHOD(Item, makeBoFromFolder, (const Path&, Item), (const, override));
    MOCK_METHOD(void, moveBoFromItem, (Item, const std::wstring&), (override));
    MOCK_METHOD(Path, computeTargetPathForCreateItem, (Item), (const, override));
};

// Decorates without changing anything.
class PlainDecorator : public AbstractFileDaoDecorator {
  public:
    using AbstractFileDaoDecorator::AbstractFileDaoDecorator;
};

// One operation to check. The name serves only the failure trace. The functions in the table
// capture the test's locals by reference, so they must run before that test returns.
struct ForwardCase {
    const char* operation;
    // Sets the expectation on the decorated DAO, calls the decorator and
    // checks its answer.
    std::function<void(MockFileDao& dao, IFileDao& decorator)> run;
};

TEST(FileDaoDecoratorTest, HandsEveryOperationToTheDecoratedDaoAndAnswersItsAnswer)
{
    // Strict, so a call without an expectation fails: an operation forwarded to the wrong method,
    // or forwarded twice, is reported.
    auto dao = std::make_shared<testing::StrictMock<MockFileDao>>();
    PlainDecorator decorator(dao);
    // The decorator shares the pointer it was given.
    EXPECT_EQ(decorator.getFileDao(), dao);

    // Three distinct items let a case notice swapped arguments, or an answer that is just the
    // argument handed back. They are built on the strict mock with no expectation set, so building
    // a Folder must not call its DAO.
    const Item a = std::make_shared<qx::filedao::Folder>(L"a", *dao, "/A/", "/a");
    const Item b = std::make_shared<qx::filedao::Folder>(L"b", *dao, "/B/", "/b");
    const Item c = std::make_shared<qx::filedao::Folder>(L"c", *dao, "/C/", "/c");
    const ConveyorPtr conveyor; // identity is all that matters here
    const Path path("/some/where");
    // Lives outside the table because a case returns it by reference and compares its address.
    const qx::dao::DaoId daoId(L"HPFS");
    const auto rule = std::make_shared<const qx::options::SyncRule>(
        qx::options::FILE, std::make_shared<qx::options::EmptyTargetfactory>(), nullptr, qx::options::LOCAL);
    // An iterator over no items is enough, since the cases compare only the pointer it holds.
    const DaoIterator iterator(std::make_shared<qx::filedao::AbstractFileDaoIterator>(
        *dao, std::list<qx::filedao::AbstractFileDaoIterator::lazy_item>(), false));

    const ForwardCase cases[] = {
        {"getSyncRule",
         [&](MockFileDao& d, IFileDao& x) {
             EXPECT_CALL(d, getSyncRule()).WillOnce(Return(rule));
             EXPECT_EQ(x.getSyncRule(), rule);
         }},
        {"begin",
         [&](MockFileDao& d, IFileDao& x) {
             // The cases for begin and end answer the same iterator, so the comparison cannot tell
             // the two apart; the strict mock does, by failing on a call to the other one.
             EXPECT_CALL(d, begin()).WillOnce(Return(iterator));
             EXPECT_EQ(x.begin().get(), iterator.get());
         }},
        {"end",
         [&](MockFileDao& d, IFileDao& x) {
             EXPECT_CALL(d, end()).WillOnce(Return(iterator));
             EXPECT_EQ(x.end().get(), iterator.get());
         }},
        {"getFullId",
         [&](MockFileDao& d, IFileDao& x) {
             // The answer differs from the argument, so an id returned without asking the DAO
             // would fail.
             EXPECT_CALL(d, getFullId("/A/")).WillOnce(Return("HPFS:/A/"));
             EXPECT_EQ(x.getFullId("/A/"), "HPFS:/A/");
         }},
        {"save",
         [&](MockFileDao& d, IFileDao& x) {
             TiXmlElement element("item");
             // Ref matches by address: save writes into the element it is given, so a decorator
             // that passed a copy would lose the result.
             EXPECT_CALL(d, save("/A/", testing::Ref(element)));
             x.save("/A/", element);
         }},
        {"getRootId",
         [&](MockFileDao& d, IFileDao& x) {
             EXPECT_CALL(d, getRootId()).WillOnce(ReturnRef(daoId));
             // Comparing addresses also rules out an answer that refers to a copy held by the
             // decorator.
             EXPECT_EQ(&x.getRootId(), &daoId);
         }},
        {"createItem",
         [&](MockFileDao& d, IFileDao& x) {
             // The conveyor is null, so the match shows that it is handed on as it is and not
             // replaced by a new one.
             EXPECT_CALL(d, createItem(a, conveyor)).WillOnce(Return(b));
             EXPECT_EQ(x.createItem(a, conveyor), b);
         }},
        {"renameItem",
         [&](MockFileDao& d, IFileDao& x) {
             EXPECT_CALL(d, renameItem(a, std::wstring(L"new"))).WillOnce(Return(b));
             EXPECT_EQ(x.renameItem(a, L"new"), b);
         }},
        {"deleteItem",
         [&](MockFileDao& d, IFileDao& x) {
             // Without WillOnce the expectation still means exactly one call, which is all that
             // can be seen of an operation with no answer.
             EXPECT_CALL(d, deleteItem(a));
             x.deleteItem(a);
         }},
        {"getItem",
         [&](MockFileDao& d, IFileDao& x) {
             EXPECT_CALL(d, getItem("/A/")).WillOnce(Return(a));
             EXPECT_EQ(x.getItem("/A/"), a);
         }},
        {"updateBoFromItem",
         [&](MockFileDao& d, IFileDao& x) {
             // The parameter is a non-const reference, so Ref asks for the object a itself;
             // changes made to a copy would be lost.
             EXPECT_CALL(d, updateBoFromItem(testing::Ref(*a)));
             x.updateBoFromItem(*a);
         }},
        {"updateItem",
         [&](MockFileDao& d, IFileDao& x) {
             // There is no answer to compare, so swapped items would show only in this match.
             EXPECT_CALL(d, updateItem(a, b, conveyor));
             x.updateItem(a, b, conveyor);
         }},
        {"retrieveItem",
         [&](MockFileDao& d, IFileDao& x) {
             EXPECT_CALL(d, retrieveItem(a)).WillOnce(Return(b));
             EXPECT_EQ(x.retrieveItem(a), b);
         }},
        {"readChildren",
         [&](MockFileDao& d, IFileDao& x) {
             EXPECT_CALL(d, readChildren("/A/")).WillOnce(Return(std::list<std::string>{"/A/B/", "/A/C/"}));
             // The outer parentheses keep the comma inside the braces from splitting the macro's
             // arguments.
             EXPECT_EQ(x.readChildren("/A/"), (std::list<std::string>{"/A/B/", "/A/C/"}));
         }},
        {"moveItem of three",
         [&](MockFileDao& d, IFileDao& x) {
             // All three items differ, so any other order of them fails the match.
             EXPECT_CALL(d, moveItem(a, b, c)).WillOnce(Return(c));
             EXPECT_EQ(x.moveItem(a, b, c), c);
         }},
        {"copyItem",
         [&](MockFileDao& d, IFileDao& x) {
             EXPECT_CALL(d, copyItem(a, b, conveyor)).WillOnce(Return(c));
             EXPECT_EQ(x.copyItem(a, b, conveyor), c);
         }},
        {"moveItem of two",
         [&](MockFileDao& d, IFileDao& x) {
             // Has to reach the overload with two items; forwarding to the one with three would be
             // an unexpected call.
             EXPECT_CALL(d, moveItem(b, a)).WillOnce(Return(a));
             EXPECT_EQ(x.moveItem(b, a), a);
         }},
        {"getParent",
         [&](MockFileDao& d, IFileDao& x) {
             EXPECT_CALL(d, getParent("/A/B/")).WillOnce(Return(a));
             EXPECT_EQ(x.getParent("/A/B/"), a);
         }},
        {"getParentId",
         [&](MockFileDao& d, IFileDao& x) {
             EXPECT_CALL(d, getParentId("/A/B/")).WillOnce(Return("/A/"));
             EXPECT_EQ(x.getParentId("/A/B/"), "/A/");
         }},
        {"getChildren",
         [&](MockFileDao& d, IFileDao& x) {
             // Lists compare element by element, so an answer in another order fails as well.
             EXPECT_CALL(d, getChildren("/")).WillOnce(Return(std::list<Item>{a, b}));
             EXPECT_EQ(x.getChildren("/"), (std::list<Item>{a, b}));
         }},
        {"getOperator",
         [&](MockFileDao& d, IFileDao& x) {
             // Null is also gMock's default answer for a shared_ptr, so it is the expectation, not
             // the comparison after it, that proves the call was passed on.
             EXPECT_CALL(d, getOperator()).WillOnce(Return(std::shared_ptr<qx::dao::IOperator>()));
             EXPECT_FALSE(x.getOperator());
         }},
        {"getRealUri",
         [&](MockFileDao& d, IFileDao& x) {
             EXPECT_CALL(d, getRealUri(a)).WillOnce(Return(path));
             EXPECT_EQ(x.getRealUri(a), path);
         }},
        {"interrupt",
         [&](MockFileDao& d, IFileDao& x) {
             // With no argument and no answer, only the name of the call counts: passing this on
             // as stop would fail on the strict mock.
             EXPECT_CALL(d, interrupt());
             x.interrupt();
         }},
        {"isInterrupted",
         [&](MockFileDao& d, IFileDao& x) {
             // True on purpose: false is gMock's default for bool and could also come from a
             // decorator that never asked.
             EXPECT_CALL(d, isInterrupted()).WillOnce(Return(true));
             EXPECT_TRUE(x.isInterrupted());
         }},
        {"stop",
         [&](MockFileDao& d, IFileDao& x) {
             EXPECT_CALL(d, stop());
             x.stop();
         }},
        {"setNonTargetablePaths",
         [&](MockFileDao& d, IFileDao& x) {
             const std::list<Path> paths{"/x", "/y"};
             // Compared by value, both paths in their order.
             EXPECT_CALL(d, setNonTargetablePaths(paths));
             x.setNonTargetablePaths(paths);
         }},
        {"getRootPath",
         [&](MockFileDao& d, IFileDao& x) {
             EXPECT_CALL(d, getRootPath()).WillOnce(ReturnRef(path));
             // As with getRootId, the caller must get the reference that the wrapped DAO returned,
             // not one to a copy.
             EXPECT_EQ(&x.getRootPath(), &path);
         }},
        {"setFileOperator",
         [&](MockFileDao& d, IFileDao& x) {
             // A null operator has to be handed on too; the decorator may neither refuse nor
             // swallow it.
             EXPECT_CALL(d, setFileOperator(std::shared_ptr<qx::filedao::IFileOperator>()));
             x.setFileOperator(std::shared_ptr<qx::filedao::IFileOperator>());
         }},
        {"getIdFromUri",
         [&](MockFileDao& d, IFileDao& x) {
             EXPECT_CALL(d, getIdFromUri(std::wstring(L"/a"))).WillOnce(Return("/A/"));
             EXPECT_EQ(x.getIdFromUri(L"/a"), "/A/");
         }},
        {"getIdFromFullPath",
         [&](MockFileDao& d, IFileDao& x) {
             // The mock makes the id up, so no conversion from path to id is under test, only that
             // both pass through.
             EXPECT_CALL(d, getIdFromFullPath(path)).WillOnce(Return("/SOME/WHERE/"));
             EXPECT_EQ(x.getIdFromFullPath(path), "/SOME/WHERE/");
         }},
        {"makeBoFromFile",
         [&](MockFileDao& d, IFileDao& x) {
             // Takes the same arguments as makeBoFromFolder below, so a mix-up of the two shows as
             // an unexpected call.
             EXPECT_CALL(d, makeBoFromFile(path, a)).WillOnce(Return(b));
             EXPECT_EQ(x.makeBoFromFile(path, a), b);
         }},
        {"makeBoFromFolder",
         [&](MockFileDao& d, IFileDao& x) {
             EXPECT_CALL(d, makeBoFromFolder(path, a)).WillOnce(Return(c));
             EXPECT_EQ(x.makeBoFromFolder(path, a), c);
         }},
        {"moveBoFromItem",
         [&](MockFileDao& d, IFileDao& x) {
             EXPECT_CALL(d, moveBoFromItem(a, std::wstring(L"/b")));
             x.moveBoFromItem(a, L"/b");
         }},
        {"computeTargetPathForCreateItem",
         [&](MockFileDao& d, IFileDao& x) {
             EXPECT_CALL(d, computeTargetPathForCreateItem(a)).WillOnce(Return(path));
             EXPECT_EQ(x.computeTargetPathForCreateItem(a), path);
         }},
    };
    for (const ForwardCase& c : cases) {
        // Names the operation in each failure of its case, including those raised by the
        // verification below.
        SCOPED_TRACE(c.operation);
        c.run(*dao, decorator);
        // Without this, an expectation that was not met would surface only when the mock is
        // destroyed, outside the trace, and used-up expectations would stay in place for the
        // following cases.
        testing::Mock::VerifyAndClearExpectations(dao.get());
    }
}

TEST(FileDaoDecoratorTest, LetsTheDecoratedDaosErrorsThroughAndNeedsADao)
{
    auto dao = std::make_shared<testing::StrictMock<MockFileDao>>();
    PlainDecorator decorator(dao);
    // The exception has to leave the decorator with its type intact: one that caught it and
    // answered an empty list would make a failed read look like an empty folder.
    EXPECT_CALL(*dao, readChildren("/A/")).WillOnce(testing::Throw(std::runtime_error("cannot read /A/")));
    EXPECT_THROW(decorator.readChildren("/A/"), std::runtime_error);

    // A null DAO is refused at construction, not at the first forwarded call.
    EXPECT_THROW(PlainDecorator(std::shared_ptr<IFileDao>()), std::invalid_argument);
}

} // namespace
