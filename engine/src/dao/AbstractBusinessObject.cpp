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

bool AbstractBusinessObject::isSameLocation(boost::shared_ptr<IBusinessObject> other) const
{
    return m_id == other->getId();
}

bool AbstractBusinessObject::isAfterLocation(boost::shared_ptr<IBusinessObject> other) const
{
    return m_id.compare(other->getId()) > 0;
}

bool AbstractBusinessObject::isSameAge(boost::shared_ptr<IBusinessObject>) const
{
    return false;
}

bool AbstractBusinessObject::isOlder(boost::shared_ptr<IBusinessObject>) const
{
    return false;
}

const std::wstring& AbstractBusinessObject::getName() const
{
    return m_name;
}

} // namespace dao
} // namespace qx
