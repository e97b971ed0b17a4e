#pragma once
// A driver of a store of files: attributes, listing, creation, removal,
// moves, digests and transactions, on top of the content operations of
// IDriver.
//
// Contract for implementations (beyond IDriver):
// - getFileAttributes answers what the store keeps (times in seconds since
//   1970 UTC, size, MD5 when known); setFileAttributes applies them and
//   answers what was applied.
// - getFileMD5 answers 32 lower-case hexadecimal digits, or the empty text.
// - getLogicalDrives answers the drives of the computer (a store that is not
//   on local drives answers its own notion of them).
// - listDirectory answers only the entries that may be targeted; a folder
//   that cannot be listed is std::invalid_argument, preferably a
//   DirectoryListingException carrying the engine's code of the failure.
// - listEntries answers the same entries, each with its kind when the
//   listing learnt it from the entry's own status and the targetable rule
//   accepted the entry (so that a walk need not examine it again); the
//   default answers listDirectory's entries of unknown kind.
// - preCopyAttributes / postCopyAttributes bracket a content copy into the
//   destination: prepare it, then give it the source's attributes.
// - createEmptyFile replaces a file that exists; createFolder creates the
//   missing parents too.
// - createNewFile makes an empty file only where nothing exists (answers
//   false and changes nothing otherwise), with createEmptyFile's errors; the
//   default asks find first, a store that creates exclusively needs not.
// - createUnnamedFile makes an empty file that has no name yet, in the
//   folder of `file` (made when missing, as for createNewFile), for a content
//   that takes the name `file` only once written whole (moveNewFile from the
//   answer): a crash meanwhile leaves nothing. It answers the path by which
//   the file is written, read and changed until then (removeFile drops it),
//   or the empty path where the store cannot hold such a file (the caller
//   then writes under a named temporary, createNewFile). The default cannot.
// - moveNewFile renames a file only where nothing exists at the destination
//   (answers false and changes nothing otherwise); the default asks find
//   first, a store that renames without replacing needs not. From the path
//   createUnnamedFile answered, it gives that file its name, never over
//   anything.
// - makeTransaction answers a new transaction on the store; a driver without
//   transactions throws std::logic_error "Transaction not supported, bad
//   driver".
// - Failures of the file system are qx::tools::FileException with the
//   engine's error code (5 I/O, 13 access denied, 28 disk full, 30 read-only).

#include "drivers/FileAttributes.h"
#include "drivers/IDriver.h"
#include "tools/FileSystemTools.h"

#include <list>
#include <memory>
#include <string>

namespace qx {
namespace drivers {

class ITransaction;

// One entry of a listing. kFolder or kFile: the entry itself (not what a
// link points to) is that, and the targetable rule accepted it when listed.
// A kFile entry may also carry its attributes as the listing read them
// (hasAttributes): what getFileAttributes would have answered then, so that
// a walk need not read them again. Only a driver whose getFileAttributes is
// the entry's plain status fills them, and a decorator that changes
// attributes passes none on.
struct ListedEntry {
    enum Kind { kUnknown, kFolder, kFile };
    boost::filesystem::path path;
    Kind kind = kUnknown;
    bool hasAttributes = false;
    FileAttributes attributes;
};

inline std::list<ListedEntry> unknownKinds(std::list<boost::filesystem::path> paths)
{
    std::list<ListedEntry> entries;
    for (boost::filesystem::path& p : paths) {
        entries.emplace_back();
        entries.back().path = std::move(p);
    }
    return entries;
}

class IFileDriver : public IDriver {
public:
    ~IFileDriver() override = default;

    virtual FileAttributes getFileAttributes(const path& file) const = 0;
    // getFileAttributes less the content's digest, where the driver would
    // read the content for it (a computer's driver that digests its files):
    // for a copy that digests what it conveys anyway.
    virtual FileAttributes getFileStatus(const path& file) const { return getFileAttributes(file); }
    virtual FileAttributes setFileAttributes(const path& file, const FileAttributes& attributes) = 0;
    virtual std::string getFileMD5(const path& file) const = 0;
    // The drives of the computer the store is seen from.
    virtual std::list<qx::tools::FileSystemTools::LogicalDrive> getLogicalDrives() const = 0;
    virtual bool isDirectory(const path& file) const = 0;
    virtual std::list<path> listDirectory(const path& folder) const = 0;
    virtual std::list<ListedEntry> listEntries(const path& folder) const
    {
        return unknownKinds(listDirectory(folder));
    }
    virtual bool isEmpty(const path& file) const = 0;
    virtual bool isPathEquivalent(const path& first, const path& second) const = 0;
    virtual bool isPathTargetable(const path& file) const = 0;
    virtual void preCopyAttributes(const FileAttributes& attributes, const path& source,
                                   const path& destination) = 0;
    virtual void postCopyAttributes(const FileAttributes& attributes, const path& source,
                                    const path& destination) = 0;
    virtual bool removeFile(const path& file) = 0;
    virtual bool removeFolder(const path& folder) = 0;
    virtual void createEmptyFile(const path& file) = 0;
    virtual bool createNewFile(const path& file)
    {
        if (find(file))
            return false;
        createEmptyFile(file);
        return true;
    }
    virtual path createUnnamedFile(const path& file) { return path(); }
    virtual void createFolder(const path& folder) = 0;
    virtual bool moveFile(const path& from, const path& to) = 0;
    virtual bool moveFolder(const path& from, const path& to) = 0;
    virtual bool moveNewFile(const path& from, const path& to)
    {
        if (find(to))
            return false;
        return moveFile(from, to);
    }
    virtual std::shared_ptr<ITransaction> makeTransaction() const = 0;
};

} // namespace drivers
} // namespace qx
