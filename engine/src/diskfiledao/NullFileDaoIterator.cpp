/*
 * An iterator that stands on no item and cannot move.
 */
#include "diskfiledao/NullFileDaoIterator.h"

namespace qx {
namespace diskfiledao {
namespace detail {

NullFileDaoIterator::NullFileDaoIterator() = default;

NullFileDaoIterator::~NullFileDaoIterator() = default;

std::shared_ptr<qx::dao::IBusinessObject> NullFileDaoIterator::operator*() const
{
    return std::shared_ptr<qx::dao::IBusinessObject>();
}

qx::dao::IDaoIterator& NullFileDaoIterator::operator++()
{
    return *this;
}

bool NullFileDaoIterator::operator==(const qx::dao::IDaoIterator& other) const
{
    // Only the other side is asked, since this one's item is always empty; if it holds an item,
    // the answer is false.
    return (*other).get() == nullptr;
}

} // namespace detail
} // namespace diskfiledao
} // namespace qx
