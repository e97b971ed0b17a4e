#pragma once
// A folder that its DAO could not list. Reading a folder never fails as a
// whole: an entry that cannot be read becomes a BadFolder. Behaves as a Folder.

#include "filedao/Folder.h"

namespace qx {
namespace filedao {

class BadFolder : public Folder {
public:
    BadFolder(const std::wstring& name, IFileDao& dao, const std::string& id, const path& fullPath);
    ~BadFolder() override;
};

} // namespace filedao
} // namespace qx
