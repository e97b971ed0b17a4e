#pragma once
// Small driver decorators for tests of copies: they change what a real disk
// driver declares or does in one respect, so a test can reach a way of the
// verified copy, a failure or a stop at a chosen moment.

#include "dao/Cypher.h"
#include "drivers/DriverCapabilities.h"
#include "filedao/FileDriverDecorator.h"

#include <functional>
#include <memory>

namespace qxtest {

// Declares the given capabilities instead of the wrapped driver's.
class CapabilitiesDriver : public qx::filedao::FileDriverDecorator {
public:
    CapabilitiesDriver(std::shared_ptr<qx::drivers::IFileDriver> wrapped, bool direct, bool streaming,
                       bool streamUser, bool transaction);
    std::shared_ptr<qx::drivers::DriverCapabilities> getCapabilities() const override;
    // Stream user, done with the wrapped driver's streams.
    void readFromInputStream(const path& file, std::shared_ptr<qx::dao::IInputStream> stream) override;
    void writeToOutputStream(const path& file, std::shared_ptr<qx::dao::IOutputStream> stream) override;
    int readCalls = 0;
    int writeCalls = 0;

private:
    bool m_direct, m_streaming, m_streamUser, m_transaction;
};

// Calls `afterWrite(n)` after the n-th write (counting from 1) of every
// output stream it makes, `beforeRead(n)` before the n-th read of every
// input stream it makes (a test can change the source file there), and lets
// a test make getSHA256 fail.
class HookedDriver : public qx::filedao::FileDriverDecorator {
public:
    explicit HookedDriver(std::shared_ptr<qx::drivers::IFileDriver> wrapped);
    std::shared_ptr<qx::dao::IInputStream> newInputStream(const path& file) override;
    std::shared_ptr<qx::dao::IOutputStream> newOutputStream(const path& file, unsigned long size,
                                                              bool verify) override;
    std::string getSHA256(const path& file, bool uncached) const override;
    std::function<void(int)> afterWrite;
    std::function<void(int)> beforeRead;
    bool failDigest = false;
};

// The AES-128 chunk cipher under the given 16-byte key.
std::shared_ptr<qx::dao::ICypher> aesCypher(const std::string& key);

} // namespace qxtest
