#pragma once
// The cached folder tree of one resource of the storage service: each path
// below the resource maps to the service's record of that entry, so that
// paths become the ids every storage request needs without asking the
// service.
//
// Paths are relative to the resource, "/" between names, with or without a
// leading "/": the path is joined to "ROOT" (no second separator) and read
// as a tree path, so "" and "/" are the root, and "a/b/" is "a/b". Names
// are exact (case-sensitive). A node made only as the ancestor of another
// holds no record until one is put on it; the lookups that need a record
// (getFile, getFolder and what builds on them) answer not-found for it.
//
// Every failure is std::invalid_argument with the message given below
// (paths in UTF-8); a failed lookup, and a remove or move whose first lookup
// fails, leaves the tree unchanged.
//
// Threads: no lock of its own; one owner uses it from one thread at a time.

#include "orbeli/FileInfo.h"

#include <boost/filesystem/path.hpp>
#include <boost/property_tree/ptree.hpp>

#include <string>
#include <vector>

namespace qx {
namespace orbeli {

class RemoteRepository {
  public:
    typedef boost::property_tree::basic_ptree<std::wstring, FileInfoPtr> Tree;
    typedef boost::filesystem::path path;

    // The root: id "0", name "/", no date, size 0, MD5 "0", a folder.
    RemoteRepository();

    // Put the record at the path, making missing ancestors without records;
    // an existing node gets the new record and keeps its children.
    void addFile(const FileInfoPtr& file, const path& p);
    void addFolder(const FileInfoPtr& folder, const path& p);

    // The record at the path (empty for an ancestor that never got one).
    // Absent: "Can't find folder PATH:<path>".
    FileInfoPtr getFileOrFolder(const path& p) const;
    // A file's record. Absent or without record: as getFileOrFolder; a
    // folder: "Can't find file: <path> is a folder".
    FileInfoPtr getFile(const path& p) const;
    // A folder's record. Absent or without record: as getFileOrFolder; a
    // file: "Can't find folder: <path> is a file".
    FileInfoPtr getFolder(const path& p) const;
    bool fileExists(const path& p) const;
    bool folderExists(const path& p) const;

    // Absent: "Can't find file PATH:<path>".
    const Tree& getNode(const path& p) const;
    // The children's names, and the path joined with each, in the order
    // they were added.
    std::vector<std::wstring> getChildren(const path& p) const;
    std::vector<path> getChildrenPath(const path& p) const;

    // Removes the entry the path resolves to with its whole subtree. The
    // parent absent: "Can't find file PATH:<path>"; the entry absent, or the
    // path being the root: nothing happens.
    void remove(const path& p);
    // getFile (or getFolder) first, with its errors; then remove.
    void removeFile(const path& p);
    void removeFolder(const path& p);

    // Removes the source file and adds a record with the same id, date,
    // size, MD5 and shared flag under the destination's last name.
    void moveFile(const path& source, const path& destination, const FileInfoPtr& file);
    // Moves the folder's node with its whole subtree to the destination
    // (what the destination held before is dropped) and gives it a record
    // under the destination's last name. "Bad path :<source>  OR  <destination>"
    // when the destination is the root, the source itself, inside the
    // source, or one of its ancestors (the tree would lose the folder).
    void moveFolder(const path& source, const path& destination, const FileInfoPtr& folder);

  private:
    static Tree::path_type key(const path& p);
    // The names the key walks through, from "ROOT" on.
    static std::vector<std::wstring> components(const path& p);
    Tree* find(const std::vector<std::wstring>& names, std::size_t count);
    void put(const FileInfoPtr& record, const path& p);

    Tree tree_;
};

} // namespace orbeli
} // namespace qx
