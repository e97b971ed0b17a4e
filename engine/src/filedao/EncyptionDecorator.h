#pragma once
// A file driver wrapped around another one so that every content written
// through it is stored in the enciphered format (CypheredStreamFactory) and
// every content read through it comes back deciphered. Names, folders,
// moves, removals, listings, stop and transactions pass through unchanged.
//
// - getCapabilities: never direct copy (a byte-for-byte copy would mix
//   stored and plain contents), the rest as the wrapped driver declares.
// - newOutputStream(path, size, verify): the caller writes exactly `size`
//   plain bytes. With digestStoredBytes and verify set, a SHA-256 stream
//   sits between the encipherer and the wrapped stream, so
//   getLastStreamSHA256() answers the digest of the bytes as stored (what
//   the verified copy compares with the wrapped driver's getSHA256 of the
//   file); without verify it answers what the wrapped stream answers.
// - getFileAttributes: the wrapped driver's times and the plain length read
//   from the stored header; name, URIs, catalogue id and MD5 stay empty.
// - setFileAttributes: applies the given times with the plain length as
//   size; the other fields of the given record are ignored.
// - createEmptyFile: the stored form of an empty content (two chunks).
// - createNewFile: the wrapped driver's (an empty file, made exclusively),
//   not yet in the stored format: it is only ever the new name a copy
//   writes into at once (FileOperator::createFile), and removes when the
//   copy fails. Writing the empty stored form first cost an open, a write
//   and a close more per copy.
// - Forwarded operations act on the stored bytes: getSHA256, getFileMD5 and
//   directCopy see the enciphered file.
// - newStoredInputStream and getStoredSize read a file as it is stored
//   (enciphered, header included), for a copy that must keep that form.
// Failures: a stored file not in the format, or enciphered under another
// key, fails with boost::bad_lexical_cast; errors of the wrapped driver and
// of the cypher pass through.
// No lock, no state besides its fields; shareable as the wrapped driver is.

#include "filedao/FileDriverDecorator.h"

namespace qx {
namespace dao {
class ICypher;
}

namespace filedao {

class EncyptionDecorator : public FileDriverDecorator {
public:
    EncyptionDecorator(std::shared_ptr<qx::drivers::IFileDriver> wrapped, std::shared_ptr<qx::dao::ICypher> cypher,
                       bool digestStoredBytes);
    ~EncyptionDecorator() override;

    std::shared_ptr<qx::drivers::DriverCapabilities> getCapabilities() const override;
    std::shared_ptr<qx::dao::IInputStream> newInputStream(const path& file) override;
    std::shared_ptr<qx::dao::IOutputStream> newOutputStream(const path& file, unsigned long size,
                                                              bool verify) override;
    qx::drivers::FileAttributes getFileAttributes(const path& file) const override;
    qx::drivers::FileAttributes setFileAttributes(const path& file,
                                                  const qx::drivers::FileAttributes& attributes) override;
    void createEmptyFile(const path& file) override;
    bool createNewFile(const path& file) override;

    // The stored bytes, not deciphered, and their number.
    std::shared_ptr<qx::dao::IInputStream> newStoredInputStream(const path& file) const;
    std::uint64_t getStoredSize(const path& file) const;
    // The cypher of the stored form (its streams are stateless: any thread).
    const std::shared_ptr<qx::dao::ICypher>& getCypher() const { return m_cypher; }

private:
    std::uint64_t plainSize(const path& file) const;

    std::shared_ptr<qx::dao::ICypher> m_cypher;
    bool m_digestStoredBytes;
};

} // namespace filedao
} // namespace qx
