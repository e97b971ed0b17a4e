#pragma once
// A backed-up file as the revision-keeping backup DAO shows it: the current
// copy in the mirror (this File's own path and attributes) and the list of
// its revisions, the older copies that updates kept, each a FileRevision
// pointing back here.
//
// Order: newest first. A revision a stands before b when a's local
// modification time text (getLastModificationTime, ISO basic form) is
// greater byte by byte (a text that is a prefix of the other is the
// smaller); revisions with equal texts keep the order they were added in,
// the later added first. "Last" means oldest.
//
// Lazy list: getRevisions, begin, end, getNumberOfRevision and
// removeLastRevision first rebuild the list from the store when the file is
// dirty (getDao().updateBoFromItem(*this): the DAO clears the list, adds
// one revision per revision file and reads the file's attributes), then
// clear the dirty flag; an error of that rebuild propagates and leaves the
// file dirty. Afterwards the list stays as it is until forceDirty().
// getLastRevisions reads the list as it stands, without a rebuild.
//
// Requires:
// - addRevision and clearRevisions only while the file is dirty (during the
//   DAO's rebuild): std::logic_error otherwise.
// - getLastRevisions on a non-empty list: std::logic_error otherwise.
//
// Trace: addRevision writes, in a section "addRevision", the revision's full
// id, id and local modification time; with setTracesRedacted(true) (a DAO
// whose names are kept secret, an enciphered profile's) the values are
// written as qx::dbg::redacted.
//
// No lock: the DAO calls it under its own recursive lock, and the rebuild
// takes that lock.

#include "dao/BORepository.h"
#include "filedao/File.h"

#include <cstddef>
#include <list>
#include <memory>

namespace qx {
namespace filedao {

class VirtualFile : public File {
  public:
    typedef std::list<std::shared_ptr<File>> Revisions;

    VirtualFile(const std::wstring& name, IFileDao& dao, const std::string& id, const path& fullPath);
    ~VirtualFile() override;

    virtual std::size_t getNumberOfRevision() const;
    // The oldest revision of the list as it stands.
    virtual std::shared_ptr<File> getLastRevisions() const;
    // Puts the revision in its place in the list (see Order).
    virtual void addRevision(std::shared_ptr<File> revision);
    // Takes every revision out of the repository, then empties the list.
    virtual void clearRevisions(qx::dao::BORepository<IFileDao>& repository);
    // The oldest revision, taken out of the list; empty when there is none.
    virtual std::shared_ptr<File> removeLastRevision();
    virtual Revisions::const_iterator begin() const;
    virtual Revisions::const_iterator end() const;

    Revisions& getRevisions();
    const Revisions& getRevisions() const;

    void setTracesRedacted(bool redacted) { m_tracesRedacted = redacted; }
    bool tracesRedacted() const { return m_tracesRedacted; }

  private:
    void loadRevisions() const;

    mutable Revisions m_revisions;
    bool m_tracesRedacted;
};

} // namespace filedao
} // namespace qx
