#pragma once
// Sits in front of another output stream: passes every byte on unchanged and
// keeps the SHA-256 of what passed (so a verified copy can compare what was
// written with what lies on the disk).
//
// - write(data, count) adds the bytes to the digest, then answers what the
//   next stream's write answers.
// - getLastStreamSHA256() answers the SHA-256 (64 lower-case hexadecimal
//   digits) of what was written since the stream was made or since the
//   previous call, and starts a new digest; getLastStreamMD5() answers "".
// - stop() does not stop the next stream; close() does nothing (it lets the
//   iostreams library close the device).
// The next stream is required (std::invalid_argument otherwise). The size is
// kept only for the caller's information. One thread at a time; no lock.

#include "dao/EvpDigest.h"
#include "dao/IOutputStream.h"

#include <boost/iostreams/categories.hpp>
#include <memory>
#include <string>

namespace qx {
namespace dao {

class ShaOutputStream : public IOutputStream {
public:
    struct category : boost::iostreams::sink_tag, boost::iostreams::closable_tag {};

    ShaOutputStream(std::shared_ptr<IOutputStream> next, unsigned long size);
    ~ShaOutputStream() override;

    int write(const char* data, int count) override;
    void stop() override;
    std::string getLastStreamSHA256() const override;
    std::string getLastStreamMD5() const override;
    virtual void close();

    unsigned long getSize() const { return m_size; }

private:
    std::shared_ptr<IOutputStream> m_next;
    unsigned long m_size;
    mutable EvpDigest m_digest;
};

} // namespace dao
} // namespace qx
