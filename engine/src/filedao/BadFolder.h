#pragma once
// A folder that its DAO could not read. Reading a folder never fails as a
// whole: an entry that cannot be read, or a folder whose listing failed,
// becomes a BadFolder. Behaves as a Folder, except that its DAO refuses to
// load, describe, create or delete it: each of these fails with the folder's
// reason (a qx::tools::FileException carrying getReason(), the folder's path
// and getErrorCode()), and nothing is created beneath it.
//
// The reason defaults to "Failed to access folder" with the code 13 (access
// denied); a folder whose listing failed carries the listing's own code.
// No lock; see AbstractLazyBusinessObject.

#include "filedao/Folder.h"

#include <string>

namespace qx {
namespace filedao {

class BadFolder : public Folder {
public:
    static const char* const kDefaultReason; // "Failed to access folder"
    static const int kDefaultErrorCode = 13;

    BadFolder(const std::wstring& name, IFileDao& dao, const std::string& id, const path& fullPath);
    BadFolder(const std::wstring& name, IFileDao& dao, const std::string& id, const path& fullPath,
              const std::string& reason, int errorCode);
    ~BadFolder() override;

    const std::string& getReason() const { return m_reason; }
    int getErrorCode() const { return m_errorCode; }

private:
    std::string m_reason;
    int m_errorCode;
};

} // namespace filedao
} // namespace qx
