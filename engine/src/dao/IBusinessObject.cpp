/*
 * Comparisons of two items by location: three forward to a virtual method of one operand, while
 * the sort comparator compares the ids itself.
 */
#include "dao/IBusinessObject.h"

namespace qx {
namespace dao {

IBusinessObject::~IBusinessObject() = default;

bool isBeforeLocation(std::shared_ptr<IBusinessObject> a, std::shared_ptr<IBusinessObject> b)
{
    // Operands swap: "/A/" lies before "/A/B/" because b lies after a, so b must not be null.
    return b->isAfterLocation(a);
}

bool isSameLocation(std::shared_ptr<IBusinessObject> a, std::shared_ptr<IBusinessObject> b)
{
    return a->isSameLocation(std::move(b));
}

bool isAfterLocation(std::shared_ptr<IBusinessObject> a, std::shared_ptr<IBusinessObject> b)
{
    return a->isAfterLocation(std::move(b));
}

bool boSortFunctor(const std::shared_ptr<IBusinessObject>& a, const std::shared_ptr<IBusinessObject>& b)
{
    // std::string compares through char_traits<char>, which orders bytes as unsigned.
    return a->getId() < b->getId();
}

} // namespace dao
} // namespace qx
