#pragma once
// An item that stands for another item (its target), such as a drive shown at
// the top of a DAO. Its URI is the target's; it has no age of its own. A
// mount point without a target answers empty texts.

#include "dao/AbstractLazyBusinessObject.h"
#include "dao/IBusinessObject.h"

#include <boost/filesystem/path.hpp>
#include <memory>
#include <string>

namespace qx {
namespace dao {

template <class Dao> class MountPoint : public AbstractLazyBusinessObject<Dao> {
public:
    MountPoint(const std::wstring& name, Dao& dao, const std::string& id,
               const boost::filesystem::path& fullPath, std::shared_ptr<IBusinessObject> target)
        : AbstractLazyBusinessObject<Dao>(name, dao, id), m_fullPath(fullPath), m_target(target)
    {
    }
    ~MountPoint() override = default;

    std::string getUri() const override { return m_target ? m_target->getUri() : std::string(); }

    virtual const boost::filesystem::path& getFullPath() const { return m_fullPath; }
    virtual std::string getTargetId() const { return m_target ? m_target->getId() : std::string(); }

private:
    boost::filesystem::path m_fullPath;
    std::shared_ptr<IBusinessObject> m_target;
};

} // namespace dao
} // namespace qx
