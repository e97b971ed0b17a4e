#pragma once
// The common part of every item: a wide name and a UTF-8 id, location order
// by id (see IBusinessObject), and the age rules of an item that has no age:
// neither the same age as nor older than anything. getUri stays for the
// derived item.

#include "dao/IBusinessObject.h"

#include <string>

namespace qx {
namespace dao {

class AbstractBusinessObject : public IBusinessObject {
public:
    AbstractBusinessObject(const std::wstring& name, const std::string& id);
    ~AbstractBusinessObject() override;

    bool operator==(const IBusinessObject& other) const override;
    const std::string& getId() const override;
    bool isSameLocation(std::shared_ptr<IBusinessObject> other) const override;
    bool isAfterLocation(std::shared_ptr<IBusinessObject> other) const override;
    bool isSameAge(std::shared_ptr<IBusinessObject> other) const override;
    bool isOlder(std::shared_ptr<IBusinessObject> other) const override;

    virtual const std::wstring& getName() const;

private:
    std::wstring m_name;
    std::string m_id;
};

} // namespace dao
} // namespace qx
