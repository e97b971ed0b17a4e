/*
 * Keeps a failure reason and code on top of Folder; the short constructor delegates to the full
 * one.
 */
#include "filedao/BadFolder.h"

namespace qx {
namespace filedao {

// Constant-initialised from a literal, so it is already set when another file's static initialiser
// runs.
const char* const BadFolder::kDefaultReason = "Failed to access folder";

BadFolder::BadFolder(const std::wstring& name, IFileDao& dao, const std::string& id, const path& fullPath)
    : BadFolder(name, dao, id, fullPath, kDefaultReason, kDefaultErrorCode)
{
}

BadFolder::BadFolder(const std::wstring& name, IFileDao& dao, const std::string& id, const path& fullPath,
                     const std::string& reason, int errorCode)
    : Folder(name, dao, id, fullPath), m_reason(reason), m_errorCode(errorCode)
{
}

BadFolder::~BadFolder() = default;

} // namespace filedao
} // namespace qx
