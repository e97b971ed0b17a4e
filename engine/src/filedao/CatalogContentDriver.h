#pragma once
// The driver through which the contents of a catalogue are read and
// written: the physical driver (enciphering decorator over the device),
// with every content read checked against its catalogue row.
//
// newInputStream(p), for a numbered content path p of the catalogue (see
// CatalogFileOperator): the stored form must decipher into a content of
// the row's fileSize, its header a length and its stored length the one
// the header announces (else tools::DamageException store "content",
// damage "cipher", code 92, at once or at the read that finds it out);
// its openedStatus is the content as the catalogue keeps it (the row's
// size and modification and access times, the stored file's mode), when
// the stored file's stream tells its status;
// when the row has a digest, the bytes
// read are digested (a content of 256 KiB or more on a second thread of
// the stream's own while the reader goes on, when the stored streams'
// choice gives it one: CypheredStreamFactory::pipelines; its buffers are
// wiped, and the thread ends with the stream) and, at the read that
// delivers the last byte (before handing it out, once every byte was
// digested), compared with it in the catalogue's form
// (SQLFileDriver::getContentDigest): in a keyed catalogue the keyed digest,
// or the plain MD5 a row of an earlier build holds, which is then rewritten
// keyed at once (when the catalogue cannot be written, the read goes on and
// the row stays as it was). A mismatch is DamageException damage "digest",
// code 94, "The stored content does not match its MD5" on a catalogue this
// build created (its rows' digests are right); on an older catalogue, whose writers stored
// wrong MD5s in several paths, it is traced and the row's digest cleared,
// so that it is computed again. A path that is no numbered
// content of a row, and every other operation, go to the physical driver
// unchanged.
//
// newOutputStream digests (MD5) the plain bytes written through it;
// writtenMd5(p) answers the MD5 of everything the last stream made for p
// received, or "" when the last stream was made for another path, so that
// the operator stores in the row the digest (in the catalogue's form) of
// exactly what was stored.
//
// Traces hold catalogue ids and codes only. Threads: those of the physical
// driver and the catalogue (used under the owning DAO's lock).

#include "filedao/FileDriverDecorator.h"

namespace qx {
namespace diskfiledao {
class SQLFileDriver;
}

namespace filedao {

class CatalogContentDriver : public FileDriverDecorator {
  public:
    CatalogContentDriver(std::shared_ptr<qx::drivers::IFileDriver> physical,
                         std::shared_ptr<qx::diskfiledao::SQLFileDriver> catalogue, const path& root);
    ~CatalogContentDriver() override;

    std::shared_ptr<qx::dao::IInputStream> newInputStream(const path& file) override;
    std::shared_ptr<qx::dao::IOutputStream> newOutputStream(const path& file, unsigned long size,
                                                              bool verify) override;
    std::string writtenMd5(const path& file) const;

    struct Written;

  private:
    std::shared_ptr<qx::diskfiledao::SQLFileDriver> m_catalogue;
    path m_root;
    std::shared_ptr<Written> m_lastWritten;
};

} // namespace filedao
} // namespace qx
