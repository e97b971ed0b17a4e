#include "filedao/BadFolder.h"

namespace qx {
namespace filedao {

BadFolder::BadFolder(const std::wstring& name, IFileDao& dao, const std::string& id, const path& fullPath)
    : Folder(name, dao, id, fullPath)
{
}

BadFolder::~BadFolder() = default;

} // namespace filedao
} // namespace qx
