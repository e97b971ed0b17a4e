#pragma once
// How a file DAO writes its store: item operations turned into driver
// operations, contents moved with a verified copy (Conveyor).
//
// Contract for implementations:
// - createFile / updateFile: create (or replace) the destination with the
//   content and attributes of source, a path of the conveyor's source
//   operator; the order is: empty destination, source attributes,
//   driver's preCopyAttributes, content through the conveyor, driver's
//   postCopyAttributes.
// - createFolder creates the missing parents too.
// - getRealUri answers where the content of a path really lies (the path
//   itself for plain stores).
// - Failures: qx::tools::FileException with the engine's error code; a copy
//   stopped on request ends with code 4.
// Used under the lock of the DAO that owns it.

#include "dao/IOperator.h"
#include "drivers/FileAttributes.h"
#include "drivers/IFileDriver.h"
#include "tools/FileSystemTools.h"

#include <boost/filesystem/path.hpp>
#include <list>
#include <memory>
#include <string>

namespace qx {
namespace dao {
class ContentDigest;
class Conveyor;
}

namespace filedao {

class File;

class IFileOperator : public qx::dao::IOperator {
public:
    typedef boost::filesystem::path path;

    ~IFileOperator() override = default;

    virtual qx::drivers::FileAttributes getFileAttributes(const path& file) const = 0;
    // The driver's getFileStatus: the attributes less a digest the store
    // would read the content for.
    virtual qx::drivers::FileAttributes getFileStatus(const path& file) const { return getFileAttributes(file); }
    // Answers what was applied.
    virtual qx::drivers::FileAttributes setFileAttributes(const path& file,
                                                          const qx::drivers::FileAttributes& attributes) = 0;
    virtual void createFile(std::shared_ptr<qx::dao::Conveyor> conveyor, const path& source,
                            const path& destination) = 0;
    // Whether createFile itself refuses a destination where something lies
    // (FileException code 17, nothing changed), so that its caller need not
    // look there first.
    virtual bool createsOnlyNew() const { return false; }
    virtual void createFolder(const path& source, const path& destination) = 0;
    virtual bool removeFile(const path& file) = 0;
    virtual bool removeFolder(const path& folder) = 0;
    // The items name the two files; the paths are the ones used.
    virtual void updateFile(std::shared_ptr<File> from, std::shared_ptr<File> to,
                            std::shared_ptr<qx::dao::Conveyor> conveyor, const path& source,
                            const path& destination) = 0;
    virtual bool moveFile(const path& from, const path& to) = 0;
    virtual bool moveFolder(const path& from, const path& to) = 0;
    // Copies a file of the store to another place of the store.
    virtual void copyFile(const path& from, const path& to) = 0;
    // The entries of a folder that may be targeted.
    virtual std::list<path> listDirectory(const path& folder) const = 0;
    // The same entries with their kinds where the driver knows them.
    virtual std::list<qx::drivers::ListedEntry> listEntries(const path& folder) const
    {
        return qx::drivers::unknownKinds(listDirectory(folder));
    }
    virtual bool isEmpty(const path& file) const = 0;
    virtual bool isDirectory(const path& file) const = 0;
    virtual bool find(const path& file) const = 0;
    virtual path getRealUri(const path& file) const = 0;
    virtual bool isPathTargetable(const path& file) const = 0;
    virtual bool isPathEquivalent(const path& first, const path& second) const = 0;
    // The drives of the computer, as the operator's driver sees them.
    virtual std::list<qx::tools::FileSystemTools::LogicalDrive> getLogicalDrives() const = 0;
    // The form in which the store keeps its files' content digests (their
    // MD5 attribute): null for the plain MD5, which every store but an
    // enciphered catalogue keeps.
    virtual std::shared_ptr<const qx::dao::ContentDigest> contentDigest() const { return nullptr; }
    // IDao::holdReads for the store behind the operator.
    virtual std::shared_ptr<void> holdReads() const { return nullptr; }
};

} // namespace filedao
} // namespace qx
