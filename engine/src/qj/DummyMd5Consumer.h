#pragma once
// The sink behind an MD5 stream when only the digest of a content is wanted
// (the vault computes the MD5 of a stored file this way): takes and drops
// everything. write answers the count it was given, even 0; stop does
// nothing; both digests are the empty text. Stateless; any thread.

#include "dao/IOutputStream.h"

class DummyMd5Consumer : public qx::dao::IOutputStream {
  public:
    int write(const char* data, int count) override;
    void stop() override;
    std::string getLastStreamSHA256() const override;
    std::string getLastStreamMD5() const override;
};
