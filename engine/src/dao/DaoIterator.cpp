/*
 * Passes each iterator operation on to the shared implementation through impl(), which refuses a
 * null one first. Equality is decided by the implementations' own comparison, not by comparing
 * pointers.
 */
#include "dao/DaoIterator.h"

#include <stdexcept>

namespace qx {
namespace dao {

DaoIterator::DaoIterator(std::shared_ptr<IDaoIterator> implementation) : m_impl(implementation) {}

IDaoIterator& DaoIterator::impl() const
{
    if (!m_impl)
        throw std::logic_error("DaoIterator without implementation");
    return *m_impl;
}

std::shared_ptr<IBusinessObject> DaoIterator::operator*() const
{
    return *impl();
}

DaoIterator& DaoIterator::operator++()
{
    ++impl();
    return *this;
}

bool DaoIterator::operator==(const DaoIterator& other) const
{
    return impl() == other.impl();
}

} // namespace dao
} // namespace qx
