#pragma once
// The base of file drivers: refuses what a driver does not declare in its
// capabilities and answers "no digest". A driver overrides the groups it
// declares:
//   directCopy                                -> "Direct copy not supported, bad driver"
//   newInputStream, newOutputStream           -> "Streaming not supported, bad driver"
//   readFromInputStream, writeToOutputStream  -> "StreamUser not supported, bad driver"
// (all std::logic_error); getSHA256 and getFileMD5 answer the empty text.
// Everything else stays for the driver, makeTransaction included (a driver
// without transactions throws std::logic_error "Transaction not supported,
// bad driver" there).

#include "drivers/IFileDriver.h"

namespace qx {
namespace filedao {

class AbstractFileDriver : public qx::drivers::IFileDriver {
public:
    ~AbstractFileDriver() override;

    void directCopy(const path& source, const path& destination) override;
    std::shared_ptr<qx::dao::IInputStream> newInputStream(const path& file) override;
    std::shared_ptr<qx::dao::IOutputStream> newOutputStream(const path& file, unsigned long size,
                                                              bool verify) override;
    void readFromInputStream(const path& file, std::shared_ptr<qx::dao::IInputStream> stream) override;
    void writeToOutputStream(const path& file, std::shared_ptr<qx::dao::IOutputStream> stream) override;
    std::string getSHA256(const path& file, bool uncached) const override;
    std::string getFileMD5(const path& file) const override;
};

} // namespace filedao
} // namespace qx
