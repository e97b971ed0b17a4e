/*
 * Keeps the file's URI as text beside the weak link, so getUri() never has to lock it.
 */
#include "filedao/FileRevision.h"

#include "filedao/VirtualFile.h"

namespace qx {
namespace filedao {

FileRevision::FileRevision(const std::wstring& name, IFileDao& dao, const std::string& id,
                           const path& fullPath, std::shared_ptr<VirtualFile> file)
    : File(name, dao, id, fullPath), m_file(file), m_fileUri(file ? file->getUri() : std::string()),
      m_hasFile(file != nullptr)
{
}

FileRevision::~FileRevision() = default;

std::string FileRevision::getUri() const
{
    // The flag decides, so an empty URI from a real file is still returned.
    return m_hasFile ? m_fileUri : File::getUri();
}

} // namespace filedao
} // namespace qx
