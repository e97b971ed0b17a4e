/*
 * Builds X.509 certificates in memory with OpenSSL. The constructor makes a key and a certificate
 * signed with that same key; issue() makes a new key for each call and signs its certificate with
 * the authority's key. Both go through makeCertificate, where a null issuer selects the authority
 * form. Keys and certificates are held by shared pointers that call OpenSSL's free functions, so
 * an issued certificate stays usable after the authority is gone.
 */
#include "support/TestCertificateAuthority.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>

#include <fstream>
#include <stdexcept>

namespace qx {
namespace test {

namespace {

void check(bool ok, const char* what)
{
    if (!ok)
        throw std::runtime_error(std::string("test certificate: ") + what);
}

std::shared_ptr<EVP_PKEY> makeKey()
{
    EVP_PKEY* key = EVP_EC_gen("P-256");
    check(key != nullptr, "key");
    return std::shared_ptr<EVP_PKEY>(key, EVP_PKEY_free);
}

// The value uses OpenSSL's configuration syntax, where a leading "critical," marks the extension
// as critical.
void addExtension(X509* certificate, X509* issuer, int nid, const std::string& value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // The context supplies the public key to hash for the subject key identifier and the issuer's
    // certificate for the authority key identifier.
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
    check(extension != nullptr, "extension");
    // X509_add_ext stores a copy, at the end for -1, so the extension made here must still be
    // freed.
    X509_add_ext(certificate, extension, -1);
    X509_EXTENSION_free(extension);
}

// A certificate for `key`, signed by `issuerKey` (itself when no issuer).
std::shared_ptr<X509> makeCertificate(const std::string& commonName, EVP_PKEY* key, X509* issuer,
                                      EVP_PKEY* issuerKey, const std::vector<std::string>& names)
{
    std::shared_ptr<X509> certificate(X509_new(), X509_free);
    X509* x = certificate.get();
    check(x != nullptr, "certificate");
    // The version field counts from zero: 2 means X.509 v3, which extensions require.
    X509_set_version(x, 2);
    unsigned char serial[16];
    RAND_bytes(serial, sizeof serial);
    // With the top bit set, the encoded integer would need a leading zero byte to stay positive,
    // making 17 bytes. Masking turns 0xff into 0x7f and keeps it within 16.
    serial[0] &= 0x7f;
    BIGNUM* number = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(number, X509_get_serialNumber(x));
    BN_free(number);
    // Offsets are seconds from now. Starting 3600 seconds back tolerates a peer whose clock is
    // slightly behind.
    X509_gmtime_adj(X509_getm_notBefore(x), -3600);
    X509_gmtime_adj(X509_getm_notAfter(x), 2 * 86400);
    // This points into the certificate, so adding the entry edits the certificate itself.
    X509_NAME* subject = X509_get_subject_name(x);
    X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1, 0);
    // The name is copied, so for a self-signed certificate the subject must be complete by now.
    // The public key must likewise be set before the extensions, which hash it.
    X509_set_issuer_name(x, issuer ? X509_get_subject_name(issuer) : subject);
    X509_set_pubkey(x, key);
    X509* signer = issuer ? issuer : x;
    // The order matters when self-signed: the authority key identifier is taken from the signer's
    // subject key identifier, here on the same certificate.
    addExtension(x, signer, NID_subject_key_identifier, "hash");
    addExtension(x, signer, NID_authority_key_identifier, "keyid:always");
    if (!issuer) {
        addExtension(x, signer, NID_basic_constraints, "critical,CA:TRUE");
        addExtension(x, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        addExtension(x, signer, NID_basic_constraints, "critical,CA:FALSE");
        addExtension(x, signer, NID_key_usage, "critical,digitalSignature,keyEncipherment");
        addExtension(x, signer, NID_ext_key_usage, "serverAuth");
        std::string alternative;
        for (const std::string& name : names) {
            in_addr address;
            alternative += (alternative.empty() ? "" : ",") +
                           std::string(::inet_pton(AF_INET, name.c_str(), &address) == 1 ? "IP:" : "DNS:") + name;
        }
        if (!alternative.empty())
            addExtension(x, signer, NID_subject_alt_name, alternative);
    }
    // Signing comes last because the signature covers all fields set above. X509_sign returns the
    // signature's length, or 0 on failure.
    check(X509_sign(x, issuerKey, EVP_sha256()) > 0, "signature");
    return certificate;
}

std::string pem(X509* certificate)
{
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, certificate);
    char* data = nullptr;
    // The data still belongs to the BIO, so it is copied into the string before the BIO is freed.
    const long length = BIO_get_mem_data(bio, &data);
    std::string text(data, static_cast<size_t>(length));
    BIO_free(bio);
    return text;
}

} // namespace

std::string TestCertificate::certificatePem() const
{
    return pem(certificate.get());
}

TestCertificateAuthority::TestCertificateAuthority(const std::string& commonName) : key_(makeKey())
{
    // Assigned in the body because certificate_ is declared before key_: an initializer for it
    // would run before the key exists.
    certificate_ = makeCertificate(commonName, key_.get(), nullptr, key_.get(), {});
}

TestCertificate TestCertificateAuthority::issue(const std::vector<std::string>& names) const
{
    TestCertificate issued;
    issued.key = makeKey();
    issued.certificate =
        makeCertificate(names.empty() ? "server" : names[0], issued.key.get(), certificate_.get(), key_.get(), names);
    return issued;
}

std::string TestCertificateAuthority::certificatePem() const
{
    return pem(certificate_.get());
}

void TestCertificateAuthority::writeBundle(const std::string& path) const
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << certificatePem();
    // Flushing before the test makes a failed write show here; the destructor would swallow it.
    if (!out.flush())
        throw std::runtime_error("cannot write " + path);
}

} // namespace test
} // namespace qx
