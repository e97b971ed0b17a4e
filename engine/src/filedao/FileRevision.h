#pragma once
// An older copy of a backed-up file, kept in the revisions folder. Its times
// are read lazily from its own file (fullPath) like any File; its URI is the
// URI of the file whose revision it is, so a restored revision lands where
// that file lies.

#include "filedao/File.h"

#include <memory>

namespace qx {
namespace filedao {

class VirtualFile;

class FileRevision : public File {
public:
    FileRevision(const std::wstring& name, IFileDao& dao, const std::string& id, const path& fullPath,
                 std::shared_ptr<VirtualFile> file);
    ~FileRevision() override;

    // The URI of its VirtualFile (its own path when made without one).
    std::string getUri() const override;

private:
    std::shared_ptr<VirtualFile> m_file;
};

} // namespace filedao
} // namespace qx
