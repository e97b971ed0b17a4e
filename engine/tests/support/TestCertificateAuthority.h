#pragma once
// A certificate authority made for one test run with OpenSSL (an EC P-256
// key, a self-signed CA certificate valid from an hour ago for two days),
// which issues server certificates for given names. Nothing is read from or
// written to the system's trust store; tests hand the CA's certificate to
// the engine as its certificate bundle.
//
//     TestCertificateAuthority ca;                       // trusted by the test
//     TestCertificateAuthority stranger("Stranger CA");  // trusted by nobody
//     HttpsTestService service(ca.issue({"127.0.0.1", "localhost"}));
//
// Names that parse as IPv4 addresses become IP entries of the subject
// alternative names, the others DNS entries. Objects are immutable once
// made: any thread may issue or read.

#include <memory>
#include <string>
#include <vector>

typedef struct evp_pkey_st EVP_PKEY;
typedef struct x509_st X509;

namespace qx {
namespace test {

// A server certificate with its key, ready for a TLS server.
struct TestCertificate {
    std::shared_ptr<X509> certificate;
    std::shared_ptr<EVP_PKEY> key;
    std::string certificatePem() const;
};

class TestCertificateAuthority {
  public:
    explicit TestCertificateAuthority(const std::string& commonName = "qx test CA");

    TestCertificate issue(const std::vector<std::string>& names) const;
    // The CA certificate in PEM form: a certificate bundle trusting it.
    std::string certificatePem() const;
    void writeBundle(const std::string& path) const;

  private:
    std::shared_ptr<X509> certificate_;
    std::shared_ptr<EVP_PKEY> key_;
};

} // namespace test
} // namespace qx
