#pragma once
// A running digest over the cryptographic library's EVP interface, for the
// digest streams. finish() answers the digest of everything added since the
// start (or the previous finish) in lower-case hexadecimal and starts over.
// Failures of the library throw std::runtime_error. One thread at a time.

#include <cstddef>
#include <memory>
#include <string>

typedef struct evp_md_st EVP_MD;
typedef struct evp_md_ctx_st EVP_MD_CTX;

namespace qx {
namespace dao {

class EvpDigest {
public:
    static EvpDigest md5();
    static EvpDigest sha256();

    void update(const char* data, std::size_t length);
    std::string finish();

private:
    explicit EvpDigest(const EVP_MD* type);
    void start();

    struct Free {
        void operator()(EVP_MD_CTX* context) const;
    };

    const EVP_MD* m_type;
    std::unique_ptr<EVP_MD_CTX, Free> m_context;
};

} // namespace dao
} // namespace qx
