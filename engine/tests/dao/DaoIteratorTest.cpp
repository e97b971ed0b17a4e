/*
 * Walks a DaoIterator over an in-memory list of folders and checks where the walk stops. The list
 * iterator underneath yields an empty pointer once past its last item, and its equality compares
 * the pointers stood on, so an iterator over an empty list can serve as the end of a filled one.
 * The ids gathered on the way prove the order, and a DaoIterator built on a null iterator must
 * throw when dereferenced.
 */
#include "dao/DaoIterator.h"
#include "filedao/Folder.h"
#include "support/StubFileDao.h"

#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <vector>

using qx::dao::DaoIterator;
using qx::dao::IBusinessObject;
using qx::dao::IDaoIterator;

namespace {

// Walks a fixed list; stands on nothing past its end.
class ListIterator : public IDaoIterator {
public:
    explicit ListIterator(std::vector<std::shared_ptr<IBusinessObject>> items) : m_items(items) {}
    std::shared_ptr<IBusinessObject> operator*() const override
    {
        return m_next < m_items.size() ? m_items[m_next] : std::shared_ptr<IBusinessObject>();
    }
    IDaoIterator& operator++() override
    {
        if (m_next < m_items.size())
            ++m_next;
        return *this;
    }
    // Compares which object is stood on, not position or id, so exhausted iterators over different
    // lists are equal.
    bool operator==(const IDaoIterator& other) const override { return **this == *other; }

private:
    std::vector<std::shared_ptr<IBusinessObject>> m_items;
    std::size_t m_next = 0;
};

TEST(DaoIteratorTest, AWalkEndsWhenItStandsOnNothing)
{
    qx::test::StubFileDao dao;
    std::vector<std::shared_ptr<IBusinessObject>> items;
    for (const char* id : {"/A/", "/A/B/", "/C/"})
        items.push_back(std::make_shared<qx::filedao::Folder>(L"", dao, id, "/x"));
    const DaoIterator end(
        std::make_shared<ListIterator>(std::vector<std::shared_ptr<IBusinessObject>>()));
    const DaoIterator otherEnd(
        std::make_shared<ListIterator>(std::vector<std::shared_ptr<IBusinessObject>>()));
    EXPECT_TRUE(end == otherEnd);

    std::string walked;
    for (DaoIterator it(std::make_shared<ListIterator>(items)); it != end; ++it)
        walked += (*it)->getId();
    EXPECT_EQ(walked, "/A//A/B//C/");

    EXPECT_THROW(*DaoIterator(std::shared_ptr<IDaoIterator>()), std::logic_error);
}

} // namespace
