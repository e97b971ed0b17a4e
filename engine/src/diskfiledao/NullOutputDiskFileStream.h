#pragma once
// An output stream that discards what it is given: write answers the count
// and keeps nothing, stop does nothing, and both digests are the empty text
// (it computes none). Stateless; any thread.

#include "dao/IOutputStream.h"

class NullOutputDiskFileStream : public qx::dao::IOutputStream {
  public:
    NullOutputDiskFileStream();
    ~NullOutputDiskFileStream() override;

    int write(const char* data, int count) override;
    void stop() override;
    std::string getLastStreamSHA256() const override;
    std::string getLastStreamMD5() const override;
};
