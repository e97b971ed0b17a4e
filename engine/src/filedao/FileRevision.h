#pragma once
// An older copy of a backed-up file, kept in the revisions folder. Its times
// are read lazily from its own file (fullPath) like any File; its URI is the
// URI of the file whose revision it is, so a restored revision lands where
// that file lies.
//
// It refers to its VirtualFile without owning it (the file owns its list of
// revisions, so an owning link both ways would keep both alive for ever);
// the file's URI is kept at construction and stays valid after the file
// item is gone.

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
    // The file whose revision this is; empty when made without one or once
    // that item is gone.
    std::shared_ptr<VirtualFile> getFile() const { return m_file.lock(); }

  private:
    std::weak_ptr<VirtualFile> m_file;
    std::string m_fileUri;
    bool m_hasFile;
};

} // namespace filedao
} // namespace qx
