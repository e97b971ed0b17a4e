#pragma once
// The plain file operator between a file DAO and one file driver. Most
// operations are the driver's own; createFile and updateFile carry the order
// of a file copy: destination, source attributes (through the conveyor's
// source operator), the driver's preCopyAttributes, the content through the
// conveyor, the driver's postCopyAttributes. createFile between two drivers
// of described streams (DriverCapabilities) from a plain file operator
// reads no attributes: the output stream takes the source's times and mode
// from the status the input stream read as it opened.
//
// Promises:
// - While the operator lives its driver is registered with the transaction
//   manager (which keeps it only when it supports transactions).
// - createFile conveys from the source operator's getRealUri(source), so the
//   content is taken from where the source store really keeps it; updateFile
//   conveys from the source path unchanged.
// - Both copies write the new content under a new temporary name in the
//   destination's folder (PartialFileName: ".<name>.<16 random hex
//   digits>.qxpart", never a name that exists) and give it the
//   destination's name only once content and times are complete: a copy cut
//   off by a crash leaves the temporary, which PartialFileName::isLeftover
//   recognises, never a cut file under the destination's name. A failure
//   removes the temporary; no file it did not make is removed. createFile
//   first asks the driver for a file with no name in that folder
//   (createUnnamedFile), written the same way and named by moveNewFile, so
//   that a crash leaves nothing at all; the temporary name only where the
//   driver cannot make one.
// - updateFile renames the temporary over the destination: a failure leaves
//   the old destination as it was.
// - createFile never replaces anything: the temporary is renamed (or the
//   file with no name linked) only where
//   nothing lies (moveNewFile); a destination that exists is refused
//   (FileException code 17), stays as it was and keeps nothing of the copy.
//   A read-back the conveyor leaves for later reads the destination's name.
// - moveFile / moveFolder never replace anything either: when the
//   destination exists and is not the source itself (a change of letter
//   case on a volume that ignores case), they answer false and change
//   nothing.
// - createFile / updateFile need a conveyor whose source operator is a file
//   operator: std::invalid_argument otherwise.
// Errors of the driver, the source operator and the conveyor pass through.
//
// No lock of its own: the file DAO calls it under the DAO's lock.

#include "filedao/IFileOperator.h"

namespace qx {
namespace drivers {
class IFileDriver;
}

namespace filedao {

class FileOperator : public IFileOperator {
public:
    // Requires a driver (std::invalid_argument otherwise).
    explicit FileOperator(std::shared_ptr<qx::drivers::IFileDriver> driver);
    ~FileOperator() override;

    std::shared_ptr<qx::drivers::IDriver> getDriver() const override;
    const std::shared_ptr<qx::drivers::IFileDriver>& getFileDriver() const { return m_driver; }

    qx::drivers::FileAttributes getFileAttributes(const path& file) const override;
    qx::drivers::FileAttributes getFileStatus(const path& file) const override;
    qx::drivers::FileAttributes setFileAttributes(const path& file,
                                                  const qx::drivers::FileAttributes& attributes) override;
    void createFile(std::shared_ptr<qx::dao::Conveyor> conveyor, const path& source,
                    const path& destination) override;
    bool createsOnlyNew() const override { return true; }
    void createFolder(const path& source, const path& destination) override;
    bool removeFile(const path& file) override;
    bool removeFolder(const path& folder) override;
    void updateFile(std::shared_ptr<File> from, std::shared_ptr<File> to, std::shared_ptr<qx::dao::Conveyor> conveyor,
                    const path& source, const path& destination) override;
    bool moveFile(const path& from, const path& to) override;
    bool moveFolder(const path& from, const path& to) override;
    void copyFile(const path& from, const path& to) override;
    std::list<path> listDirectory(const path& folder) const override;
    std::list<qx::drivers::ListedEntry> listEntries(const path& folder) const override;
    bool isEmpty(const path& file) const override;
    bool isDirectory(const path& file) const override;
    bool find(const path& file) const override;
    path getRealUri(const path& file) const override;
    bool isPathTargetable(const path& file) const override;
    bool isPathEquivalent(const path& first, const path& second) const override;
    std::list<qx::tools::FileSystemTools::LogicalDrive> getLogicalDrives() const override;

private:
    // A temporary name beside `destination` that no file has yet.
    path newPartialPath(const path& destination) const;
    void removeQuietly(const path& file);
    bool isTakenByAnother(const path& from, const path& to) const;

    std::shared_ptr<qx::drivers::IFileDriver> m_driver;
};

} // namespace filedao
} // namespace qx
