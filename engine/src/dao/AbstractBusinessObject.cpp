/*
 * Equality, same location and location order all come down to comparing ids byte by byte; the name
 * takes no part in them. The age queries ignore their argument, while the location queries
 * dereference theirs, so it must point to an item.
 */
#include "dao/AbstractBusinessObject.h"

namespace qx {
namespace dao {

AbstractBusinessObject::AbstractBusinessObject(const std::wstring& name, const std::string& id)
    : m_name(name), m_id(id)
{
}

AbstractBusinessObject::~AbstractBusinessObject() = default;

bool AbstractBusinessObject::operator==(const IBusinessObject& other) const
{
    return m_id == other.getId();
}

const std::string& AbstractBusinessObject::getId() const
{
    return m_id;
}

bool AbstractBusinessObject::isSameLocation(std::shared_ptr<IBusinessObject> other) const
{
    return m_id == other->getId();
}

bool AbstractBusinessObject::isAfterLocation(std::shared_ptr<IBusinessObject> other) const
{
    // Strictly after: equal ids answer false, and "a10" sorts before "a9".
    return m_id.compare(other->getId()) > 0;
}

bool AbstractBusinessObject::isSameAge(std::shared_ptr<IBusinessObject>) const
{
    return false;
}

bool AbstractBusinessObject::isOlder(std::shared_ptr<IBusinessObject>) const
{
    return false;
}

const std::wstring& AbstractBusinessObject::getName() const
{
    return m_name;
}

} // namespace dao
} // namespace qx
