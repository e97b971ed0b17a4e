#pragma once
// The form in which an enciphered store keeps the digest of a plain content
// (the md5 column of its catalogue): a keyed digest, so that whoever holds
// the store without its password cannot test whether a known file lies in
// it. Plain stores keep the MD5 itself and have no ContentDigest (a null
// form below means the plain MD5).
//
// Keyed form (stored data): the first 128 bits of HMAC-SHA-256, under the
// store's digest key, of the 16 bytes of the content's MD5, written as 32
// lower-case hexadecimal digits, the form of an MD5 text. The content is
// digested once (MD5, as every store of the engine digests it) and that
// digest keyed: a computer file's MD5 is compared with a kept digest by
// keying it, and a row written by an earlier build (the plain MD5) is
// recognised from the same digest. The key comes from the profile's master
// key (PasswordManager::deriveContentDigestKey), never from the password, so
// a password change keeps every digest valid.
//
// Threads: immutable after construction; any thread may use one object at
// the same time (each call copies the keyed start into a MAC context of its
// own). The key lives in a SecretBytes and is never traced.

#include "encrypt/SecretBytes.h"

#include <memory>
#include <string>

typedef struct evp_mac_st EVP_MAC;
typedef struct evp_mac_ctx_st EVP_MAC_CTX;

namespace qx {
namespace dao {

class ContentDigest {
  public:
    // What a kept digest says about a content whose MD5 was computed.
    enum class Match {
        kNone,    // another content (or no digest kept)
        kKeyed,   // the keyed digest of this content
        kEarlier, // the plain MD5 an earlier build kept: the same content
    };

    // std::invalid_argument for an empty key; std::runtime_error when the
    // cryptographic library offers no HMAC.
    explicit ContentDigest(encrypt::SecretBytes key);
    ~ContentDigest();
    ContentDigest(const ContentDigest&) = delete;
    ContentDigest& operator=(const ContentDigest&) = delete;

    // The kept form of the content whose MD5 is `md5` (32 hexadecimal digits,
    // either case); "" for anything else, the empty text included.
    std::string keyed(const std::string& md5) const;
    // The kept form of the empty content.
    const std::string& ofEmptyContent() const { return m_empty; }
    Match match(const std::string& kept, const std::string& md5) const;
    bool sameKeyAs(const ContentDigest& other) const { return m_key == other.m_key; }

    // The kept form under `form`, or the MD5 itself (lower-cased) without one.
    static std::string keptForm(const ContentDigest* form, const std::string& md5);

  private:
    encrypt::SecretBytes m_key;
    EVP_MAC* m_mac;
    // The MAC begun under the key, only ever read: each digest continues a
    // copy of it (a stored file's digest no longer sets the key up anew).
    EVP_MAC_CTX* m_keyedStart;
    std::string m_empty;
};

} // namespace dao
} // namespace qx
