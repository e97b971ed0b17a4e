// unity-build: off (its own unit: a new source keeps the other sources' batches as they are)
#include "dao/ContentDigest.h"

#include "tools/Strings.h"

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
// The MD5 of no bytes.
const char kEmptyMd5[] = "d41d8cd98f00b204e9800998ecf8427e";

std::string lower(std::string text)
{
    // The unsigned char parameter matters: std::tolower is undefined for the negative values a
    // plain char can hold.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Frees the context on every way out of keyed, its throw included; a copy would free it twice.
struct MacContext {
    explicit MacContext(EVP_MAC_CTX* made) : ctx(made) {}
    ~MacContext() { EVP_MAC_CTX_free(ctx); }
    MacContext(const MacContext&) = delete;
    MacContext& operator=(const MacContext&) = delete;
    EVP_MAC_CTX* ctx;
};

} // namespace

ContentDigest::ContentDigest(encrypt::SecretBytes key)
    : m_key(std::move(key)), m_mac(nullptr), m_keyedStart(nullptr)
{
    // Tested before anything is fetched, so this throw has nothing to release.
    if (m_key.empty())
        throw std::invalid_argument("ContentDigest: the key is empty");
    m_mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    if (!m_mac)
        throw std::runtime_error("ContentDigest: no HMAC in the cryptographic library");
    m_keyedStart = EVP_MAC_CTX_new(m_mac);
    char digestName[] = "SHA256";
    const OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digestName, 0),
        OSSL_PARAM_construct_end(),
    };
    // A constructor that throws never runs its destructor, so both handles are released here
    // before the error goes on.
    try {
        if (!m_keyedStart || EVP_MAC_init(m_keyedStart, reinterpret_cast<const unsigned char*>(m_key.data()),
                                          m_key.size(), params) != 1)
            throw std::runtime_error("ContentDigest: the digest could not be keyed");
        // Must follow EVP_MAC_init, since keyed duplicates the context that call prepares.
        m_empty = keyed(kEmptyMd5);
    } catch (...) {
        EVP_MAC_CTX_free(m_keyedStart);
        EVP_MAC_free(m_mac);
        throw;
    }
}

ContentDigest::~ContentDigest()
{
    EVP_MAC_CTX_free(m_keyedStart);
    EVP_MAC_free(m_mac);
}

std::string ContentDigest::keyed(const std::string& md5) const
{
    // Anything but 32 hexadecimal digits is no MD5.
    const std::string message = md5.size() == 2 * kMd5Bytes ? tools::hexaToString(md5) : std::string();
    // Also catches 32 characters that did not convert to 16 bytes; a malformed MD5 gives an empty
    // text, not an exception.
    if (message.size() != kMd5Bytes)
        return std::string();
    // Working on a duplicate leaves m_keyedStart in its freshly keyed state, so each call starts
    // from the same point without keying again.
    MacContext context(EVP_MAC_CTX_dup(m_keyedStart));
    unsigned char out[EVP_MAX_MD_SIZE];
    std::size_t length = 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(message.data());
    if (!context.ctx || EVP_MAC_update(context.ctx, bytes, message.size()) != 1 ||
        EVP_MAC_final(context.ctx, out, &length, sizeof out) != 1 || length < kKeptBytes)
        throw std::runtime_error("ContentDigest: the digest could not be keyed");
    // HMAC-SHA256 yields 32 bytes; the first 16 are kept, written as hexadecimal.
    return tools::stringToHexa(std::string(reinterpret_cast<const char*>(out), kKeptBytes));
}

ContentDigest::Match ContentDigest::match(const std::string& kept, const std::string& md5) const
{
    // Needed before the comparison below: keyed answers "" for a malformed MD5, which would equal
    // an empty kept value and pass as kKeyed.
    if (kept.empty() || md5.empty())
        return Match::kNone;
    if (kept == keyed(md5))
        return Match::kKeyed;
    // Only md5 is lowered, so a kept plain MD5 matches only if stored in lower case, as keptForm
    // writes it without a digest.
    if (kept == lower(md5))
        return Match::kEarlier;
    return Match::kNone;
}

// A null form selects the plain lower-case MD5, which match reports as kEarlier; otherwise the
// result is the keyed text, empty when md5 is malformed.
std::string ContentDigest::keptForm(const ContentDigest* form, const std::string& md5)
{
    return form ? form->keyed(md5) : lower(md5);
}

} // namespace dao
} // namespace qx
