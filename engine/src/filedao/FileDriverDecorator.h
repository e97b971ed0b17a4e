#pragma once
// The base of driver decorators: an IFileDriver that holds another one and
// hands it every operation unchanged (capabilities, answers and exceptions
// included). A decorator overrides only what it changes. One exception: the
// attributes a listing carries with its entries are dropped unless the
// decorator says that its getFileAttributes answers the wrapped driver's
// (passesListedAttributes), since a decorator may change attributes.
//
// Requires a wrapped driver (std::invalid_argument otherwise). No lock and
// no state of its own: it may be used from wherever the wrapped driver may.

#include "drivers/IFileDriver.h"

#include <memory>

namespace qx {
namespace filedao {

class FileDriverDecorator : public qx::drivers::IFileDriver {
public:
    explicit FileDriverDecorator(std::shared_ptr<qx::drivers::IFileDriver> wrapped);
    ~FileDriverDecorator() override;

    const std::shared_ptr<qx::drivers::IFileDriver>& getWrappedDriver() const { return m_wrapped; }

    // IDriver
    std::shared_ptr<qx::drivers::DriverCapabilities> getCapabilities() const override;
    void directCopy(const path& source, const path& destination) override;
    std::shared_ptr<qx::dao::IInputStream> newInputStream(const path& file) override;
    std::shared_ptr<qx::dao::IOutputStream> newOutputStream(const path& file, unsigned long size,
                                                              bool verify) override;
    void readFromInputStream(const path& file, std::shared_ptr<qx::dao::IInputStream> stream) override;
    void writeToOutputStream(const path& file, std::shared_ptr<qx::dao::IOutputStream> stream) override;
    bool find(const path& file) const override;
    void stop() override;
    void clearStop() override;
    std::string getSHA256(const path& file, bool uncached) const override;

    // IFileDriver
    qx::drivers::FileAttributes getFileAttributes(const path& file) const override;
    qx::drivers::FileAttributes setFileAttributes(const path& file,
                                                  const qx::drivers::FileAttributes& attributes) override;
    std::string getFileMD5(const path& file) const override;
    std::list<qx::tools::FileSystemTools::LogicalDrive> getLogicalDrives() const override;
    bool isDirectory(const path& file) const override;
    std::list<path> listDirectory(const path& folder) const override;
    std::list<qx::drivers::ListedEntry> listEntries(const path& folder) const override;
    bool isEmpty(const path& file) const override;
    bool isPathEquivalent(const path& first, const path& second) const override;
    bool isPathTargetable(const path& file) const override;
    void preCopyAttributes(const qx::drivers::FileAttributes& attributes, const path& source,
                           const path& destination) override;
    void postCopyAttributes(const qx::drivers::FileAttributes& attributes, const path& source,
                            const path& destination) override;
    bool removeFile(const path& file) override;
    bool removeFolder(const path& folder) override;
    void createEmptyFile(const path& file) override;
    void createFolder(const path& folder) override;
    bool moveFile(const path& from, const path& to) override;
    bool moveFolder(const path& from, const path& to) override;
    bool moveNewFile(const path& from, const path& to) override;
    path createUnnamedFile(const path& file) override;
    std::shared_ptr<qx::drivers::ITransaction> makeTransaction() const override;

protected:
    // True when getFileAttributes is the wrapped driver's, unchanged.
    virtual bool passesListedAttributes() const { return false; }

private:
    std::shared_ptr<qx::drivers::IFileDriver> m_wrapped;
};

} // namespace filedao
} // namespace qx
