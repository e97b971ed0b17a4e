#pragma once
// A driver decorator for the backup device, whose folders anybody who holds
// the device may have changed: nothing is listed, read or written through a
// symbolic link below its roots (the mirror and revisions folders).
//
// Before an operation on a path below one of the roots, every element from
// the root down to the path, the path itself included, is examined with
// lstat (the root itself is not): a link among them refuses the operation
// with qx::tools::FileException "A symbolic link lies on the way on the
// backup device" (code 5) before anything happens; so does a ".." element,
// which could lead out of the root. Elements that do not exist end the
// examination (what is created there is a real folder or file). Paths that
// are not below a root pass unchanged (the computer's side of a copy).
//
// Examined: the destinations of writes (directCopy, streams, attributes,
// createEmptyFile, createNewFile, createFolder, removeFile, removeFolder, both ends of
// moveFile, moveFolder and moveNewFile), the folder of listDirectory (and listEntries) and the file of
// newInputStream. Of createNewFile's and createUnnamedFile's file and moveNewFile's destination only
// the elements above are examined: the wrapped driver makes that file, or
// renames onto that name, only where nothing lies (a link included), so
// nothing goes through a link there. find, getFileAttributes, isDirectory, isEmpty, digests
// and the other questions pass unexamined: they change nothing and the DAO
// makes items only from listings.
//
// A link swapped in between the examination and the operation is not
// caught; the guard is against a device prepared beforehand. In the same
// spirit, a folder found free of links (with all of its elements) less than
// a second ago is taken as examined: a copy examines its destination four
// times, and the files of one folder follow each other, so only the last
// element is read again. The last file examined (found not to be a link,
// or just created by createEmptyFile, which makes a real file) is likewise
// not examined again for a second, so the steps of one copy read it once;
// removing or moving it away forgets it. A folder made by createFolder
// counts as found free of links.
//
// Same threading as the wrapped driver; the folders found free of links are
// kept under a lock of their own.

#include "filedao/FileDriverDecorator.h"

#include <chrono>
#include <list>
#include <mutex>
#include <string>
#include <unordered_map>

namespace qx {
namespace diskfiledao {

class LinkFreeDriver : public qx::filedao::FileDriverDecorator {
  public:
    LinkFreeDriver(std::shared_ptr<qx::drivers::IFileDriver> wrapped, std::list<path> roots);
    ~LinkFreeDriver() override;

    // Throws as described above; nothing when the path is fine.
    void refuseLinks(const path& file) const;
    // The same for the elements above the file only (the folders it lies in).
    void refuseLinksAbove(const path& file) const;

    void directCopy(const path& source, const path& destination) override;
    std::shared_ptr<qx::dao::IInputStream> newInputStream(const path& file) override;
    std::shared_ptr<qx::dao::IOutputStream> newOutputStream(const path& file, unsigned long size,
                                                            bool verify) override;
    void readFromInputStream(const path& file, std::shared_ptr<qx::dao::IInputStream> stream) override;
    void writeToOutputStream(const path& file, std::shared_ptr<qx::dao::IOutputStream> stream) override;
    qx::drivers::FileAttributes setFileAttributes(const path& file,
                                                  const qx::drivers::FileAttributes& attributes) override;
    std::list<path> listDirectory(const path& folder) const override;
    std::list<qx::drivers::ListedEntry> listEntries(const path& folder) const override;
    void preCopyAttributes(const qx::drivers::FileAttributes& attributes, const path& source,
                           const path& destination) override;
    void postCopyAttributes(const qx::drivers::FileAttributes& attributes, const path& source,
                            const path& destination) override;
    bool removeFile(const path& file) override;
    bool removeFolder(const path& folder) override;
    void createEmptyFile(const path& file) override;
    bool createNewFile(const path& file) override;
    void createFolder(const path& folder) override;
    bool moveFile(const path& from, const path& to) override;
    bool moveFolder(const path& from, const path& to) override;
    bool moveNewFile(const path& from, const path& to) override;
    path createUnnamedFile(const path& file) override;

  protected:
    bool passesListedAttributes() const override { return true; }

  private:
    bool isRecentlyChecked(const std::string& folder) const;
    void rememberChecked(const std::string& folder) const;
    // Examines the elements down to the file, or only down to its folder.
    void examine(const path& file, bool withLeaf) const;
    bool isRecentLeaf(const std::string& file) const;
    void rememberLeaf(const std::string& file) const;
    void forgetLeaf(const std::string& file) const;

    std::list<path> m_roots;
    mutable std::mutex m_checkedMutex;
    mutable std::unordered_map<std::string, std::chrono::steady_clock::time_point> m_checked;
    mutable std::string m_leaf;
    mutable std::chrono::steady_clock::time_point m_leafAt;
};

} // namespace diskfiledao
} // namespace qx
