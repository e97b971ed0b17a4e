#pragma once
// A backed-up file as the revision-keeping backup DAO shows it: the current
// copy in the mirror, whose older copies are FileRevision items pointing back
// here. The list of revisions joins this class with that DAO.

#include "filedao/File.h"

namespace qx {
namespace filedao {

class VirtualFile : public File {
public:
    VirtualFile(const std::wstring& name, IFileDao& dao, const std::string& id, const path& fullPath);
    ~VirtualFile() override;
};

} // namespace filedao
} // namespace qx
