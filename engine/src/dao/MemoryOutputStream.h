#pragma once
// Appends everything written to the caller's string, which must outlive the
// stream. stop() does nothing; it computes no digest (both answer "").
// One thread at a time; no lock.

#include "dao/IOutputStream.h"

#include <string>

namespace qx {
namespace dao {

class MemoryOutputStream : public IOutputStream {
public:
    explicit MemoryOutputStream(std::string& buffer);
    ~MemoryOutputStream() override;

    int write(const char* data, int count) override;
    void stop() override;
    std::string getLastStreamSHA256() const override;
    std::string getLastStreamMD5() const override;

    const std::string& getBuffer() const { return m_buffer; }

private:
    std::string& m_buffer;
};

} // namespace dao
} // namespace qx
