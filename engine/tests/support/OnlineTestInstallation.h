#pragma once
// What an installation gives the online client, made for one test: an
// application bundle whose certificate bundle trusts only a CA made for the
// run, and whose partner key file holds test keys (never the product's) for
// the partner id "MORVANE"; the service addresses pointed at a loopback
// service through meta tags; no proxy. Everything is put back when the
// object goes.
//
//     OnlineTestInstallation installation;
//     HttpsTestService service(installation.serverCertificate());
//     installation.pointAt(service.baseUrl());
//     AccountServiceFake accounts(service, OnlineTestInstallation::kWebKey,
//                                 OnlineTestInstallation::kPartnerId);
//
// One object at a time per process (it replaces process-wide settings).

#include "support/TestCertificateAuthority.h"

#include <boost/filesystem/path.hpp>

#include <memory>
#include <string>

namespace qx {
namespace test {

class OnlineTestInstallation {
  public:
    static const char* const kPartnerId; // "MORVANE", the default product line's
    static const std::string kWebKey;     // signs the account requests
    static const std::string kStorageKey; // signs the storage requests

    OnlineTestInstallation();
    ~OnlineTestInstallation();
    OnlineTestInstallation(const OnlineTestInstallation&) = delete;
    OnlineTestInstallation& operator=(const OnlineTestInstallation&) = delete;

    const TestCertificateAuthority& ca() const { return ca_; }
    // A certificate of the trusted CA for 127.0.0.1 and localhost.
    TestCertificate serverCertificate() const;
    const boost::filesystem::path& bundle() const { return bundle_; }

    // ORBELI_SERVICE_BASE_URL and BRIVEK_SERVICE_BASE_URL (both end in "/").
    void pointAt(const std::string& baseUrl);
    void pointAt(const std::string& accountBaseUrl, const std::string& storageBaseUrl);

    // Replaces the key file and makes the engine read it again.
    void writeKeyFile(const std::string& contents);
    // The three lines of one key for one partner id, in the key file's form.
    static std::string keyFileLines(const std::string& keyName, const std::string& partnerId,
                                    const std::string& key);

  private:
    struct Saved;
    TestCertificateAuthority ca_;
    boost::filesystem::path root_;
    boost::filesystem::path bundle_;
    std::unique_ptr<Saved> saved_;
};

} // namespace test
} // namespace qx
