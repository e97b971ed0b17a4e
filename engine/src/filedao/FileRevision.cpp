#include "filedao/FileRevision.h"

#include "filedao/VirtualFile.h"

namespace qx {
namespace filedao {

FileRevision::FileRevision(const std::wstring& name, IFileDao& dao, const std::string& id,
                           const path& fullPath, std::shared_ptr<VirtualFile> file)
    : File(name, dao, id, fullPath), m_file(file)
{
}

FileRevision::~FileRevision() = default;

std::string FileRevision::getUri() const
{
    return m_file ? m_file->getUri() : File::getUri();
}

} // namespace filedao
} // namespace qx
