#include "filedao/VirtualFile.h"

namespace qx {
namespace filedao {

VirtualFile::VirtualFile(const std::wstring& name, IFileDao& dao, const std::string& id, const path& fullPath)
    : File(name, dao, id, fullPath)
{
}

VirtualFile::~VirtualFile() = default;

} // namespace filedao
} // namespace qx
