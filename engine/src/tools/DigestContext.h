#pragma once
// One running digest over OpenSSL's EVP interface, the common part of Md5
// and Sha256. Owns its context (freed on destruction); one thread at a time.

#include <boost/iostreams/device/file_descriptor.hpp>

#include <cstddef>
#include <functional>
#include <string>

typedef struct evp_md_st EVP_MD;
typedef struct evp_md_ctx_st EVP_MD_CTX;

namespace qx {
namespace tools {

class DigestContext {
public:
    // Files are read through a buffer of this size, whatever their size.
    static const std::size_t kBufferSize = 10240;

    explicit DigestContext(const EVP_MD* md);
    ~DigestContext();
    DigestContext(const DigestContext&) = delete;
    DigestContext& operator=(const DigestContext&) = delete;

    void update(const void* data, std::size_t size);
    // Reads the stream to its end; a read error throws.
    void updateFrom(boost::iostreams::file_descriptor_source& stream);
    // Reads the stream to its end through `buffer`, handing each read to
    // `take`; a read error throws (FileException, the engine's code).
    static void readEach(boost::iostreams::file_descriptor_source& stream, char* buffer, std::size_t size,
                         const std::function<void(const char*, std::size_t)>& take);
    // Writes the digest (at most EVP_MAX_MD_SIZE bytes); answers its size.
    unsigned int finish(unsigned char* out);

    static std::string toHex(const unsigned char* bytes, std::size_t count);

private:
    EVP_MD_CTX* m_ctx;
};

} // namespace tools
} // namespace qx
