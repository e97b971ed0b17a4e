#pragma once
// A folder of a file DAO. hasContainers tells whether it can have children;
// the DAO sets it when it loads the folder, so hasContainers() loads a dirty
// folder first (see AbstractLazyBusinessObject); getFullPath and getUri never
// load.
//
// Age rules: the same age as any Folder (a BadFolder included) with the same
// id, whatever their dates; never older.

#include "dao/AbstractLazyBusinessObject.h"
#include "filedao/IFileDao.h"

#include <boost/filesystem/path.hpp>
#include <string>

namespace qx {
namespace filedao {

class Folder : public qx::dao::AbstractLazyBusinessObject<IFileDao> {
public:
    typedef boost::filesystem::path path;

    Folder(const std::wstring& name, IFileDao& dao, const std::string& id, const path& fullPath);
    ~Folder() override;

    // The full path normalised ("." elements and each "name/.." pair removed,
    // no trailing "/" except for "/" itself) as UTF-8 text.
    std::string getUri() const override;
    bool isSameAge(std::shared_ptr<qx::dao::IBusinessObject> other) const override;
    bool isOlder(std::shared_ptr<qx::dao::IBusinessObject> other) const override;

    virtual const path& getFullPath() const;
    virtual void setHasContainers(bool hasContainers);
    virtual bool hasContainers() const;

private:
    path m_fullPath;
    bool m_hasContainers;
};

} // namespace filedao
} // namespace qx
