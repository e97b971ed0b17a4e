// unity-build: off (its own unit: a new source keeps the other sources' batches as they are)
#include "dao/ContentDigest.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace qx {
namespace dao {

namespace {

const std::size_t kMd5Bytes = 16;
const std::size_t kKeptBytes = 16; // the first 128 bits of the MAC
const char kHex[] = "0123456789abcdef";
// The MD5 of no bytes.
const char kEmptyMd5[] = "d41d8cd98f00b204e9800998ecf8427e";

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The 16 bytes of an MD5 text; false for anything but 32 hexadecimal digits.
bool md5Bytes(const std::string& md5, unsigned char (&bytes)[kMd5Bytes])
{
    if (md5.size() != 2 * kMd5Bytes)
        return false;
    for (std::size_t i = 0; i < kMd5Bytes; ++i) {
        const int high = hexValue(md5[2 * i]);
        const int low = hexValue(md5[2 * i + 1]);
        if (high < 0 || low < 0)
            return false;
        bytes[i] = static_cast<unsigned char>(high * 16 + low);
    }
    return true;
}

std::string lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

struct MacContext {
    explicit MacContext(EVP_MAC* mac) : ctx(EVP_MAC_CTX_new(mac)) {}
    ~MacContext() { EVP_MAC_CTX_free(ctx); }
    EVP_MAC_CTX* ctx;
};

} // namespace

ContentDigest::ContentDigest(encrypt::SecretBytes key) : m_key(std::move(key)), m_mac(nullptr)
{
    if (m_key.empty())
        throw std::invalid_argument("ContentDigest: the key is empty");
    m_mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    if (!m_mac)
        throw std::runtime_error("ContentDigest: no HMAC in the cryptographic library");
    m_empty = keyed(kEmptyMd5);
}

ContentDigest::~ContentDigest()
{
    EVP_MAC_free(m_mac);
}

std::string ContentDigest::keyed(const std::string& md5) const
{
    unsigned char message[kMd5Bytes];
    if (!md5Bytes(md5, message))
        return std::string();
    MacContext context(m_mac);
    char digestName[] = "SHA256";
    const OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digestName, 0),
        OSSL_PARAM_construct_end(),
    };
    unsigned char out[EVP_MAX_MD_SIZE];
    std::size_t length = 0;
    if (!context.ctx ||
        EVP_MAC_init(context.ctx, reinterpret_cast<const unsigned char*>(m_key.data()), m_key.size(), params) != 1 ||
        EVP_MAC_update(context.ctx, message, sizeof message) != 1 ||
        EVP_MAC_final(context.ctx, out, &length, sizeof out) != 1 || length < kKeptBytes)
        throw std::runtime_error("ContentDigest: the digest could not be keyed");
    std::string text(2 * kKeptBytes, '0');
    for (std::size_t i = 0; i < kKeptBytes; ++i) {
        text[2 * i] = kHex[out[i] >> 4];
        text[2 * i + 1] = kHex[out[i] & 0x0f];
    }
    return text;
}

ContentDigest::Match ContentDigest::match(const std::string& kept, const std::string& md5) const
{
    if (kept.empty() || md5.empty())
        return Match::kNone;
    if (kept == keyed(md5))
        return Match::kKeyed;
    if (kept == lower(md5))
        return Match::kEarlier;
    return Match::kNone;
}

std::string ContentDigest::keptForm(const ContentDigest* form, const std::string& md5)
{
    return form ? form->keyed(md5) : lower(md5);
}

} // namespace dao
} // namespace qx
