#include "dao/DaoIterator.h"
#include "filedao/Folder.h"
#include "support/StubFileDao.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>
#include <stdexcept>
#include <vector>

using qx::dao::DaoIterator;
using qx::dao::IBusinessObject;
using qx::dao::IDaoIterator;

namespace {

// Walks a fixed list; stands on nothing past its end.
class ListIterator : public IDaoIterator {
public:
    explicit ListIterator(std::vector<boost::shared_ptr<IBusinessObject>> items) : m_items(items) {}
    boost::shared_ptr<IBusinessObject> operator*() const override
    {
        return m_next < m_items.size() ? m_items[m_next] : boost::shared_ptr<IBusinessObject>();
    }
    IDaoIterator& operator++() override
    {
        if (m_next < m_items.size())
            ++m_next;
        return *this;
    }
    bool operator==(const IDaoIterator& other) const override { return **this == *other; }

private:
    std::vector<boost::shared_ptr<IBusinessObject>> m_items;
    std::size_t m_next = 0;
};

TEST(DaoIteratorTest, AWalkEndsWhenItStandsOnNothing)
{
    qx::test::StubFileDao dao;
    std::vector<boost::shared_ptr<IBusinessObject>> items;
    for (const char* id : {"/A/", "/A/B/", "/C/"})
        items.push_back(boost::make_shared<qx::filedao::Folder>(L"", dao, id, "/x"));
    const DaoIterator end(
        boost::make_shared<ListIterator>(std::vector<boost::shared_ptr<IBusinessObject>>()));
    const DaoIterator otherEnd(
        boost::make_shared<ListIterator>(std::vector<boost::shared_ptr<IBusinessObject>>()));
    EXPECT_TRUE(end == otherEnd);

    std::string walked;
    for (DaoIterator it(boost::make_shared<ListIterator>(items)); it != end; ++it)
        walked += (*it)->getId();
    EXPECT_EQ(walked, "/A//A/B//C/");

    EXPECT_THROW(*DaoIterator(boost::shared_ptr<IDaoIterator>()), std::logic_error);
}

} // namespace
