/*
 * Builds a throwaway application bundle in the temporary folder and switches the process's
 * settings over to it. The constructor first captures the old meta tags and proxy variables in
 * Saved, then writes the certificate bundle and the key file, and only then hands the bundle's
 * path to Env and resets the network settings. After that, pointAt changes meta tags alone, while
 * writeKeyFile rewrites the file and resets OrbeliUtils. The destructor restores the network
 * settings and the location before it deletes the folder; the tags and variables come back last,
 * when saved_ is destroyed.
 */
#include "support/OnlineTestInstallation.h"

#include "coreres/CoreRes.h"
#include "orbeli/OrbeliUtils.h"
#include "platform/ApplicationLocation.h"
#include "platform/Env.h"
#include "support/ScopedMetaTag.h"
#include "support/ScratchFolder.h"
#include "tools/Base64.h"
#include "tools/InitCurl.h"
#include "tools/Strings.h"

#include <boost/filesystem.hpp>

#include <cstdlib>
#include <stdexcept>

namespace fs = boost::filesystem;

namespace qx {
namespace test {

const char* const OnlineTestInstallation::kPartnerId = "MORVANE";
const std::string OnlineTestInstallation::kWebKey = "test web partner key, not the product's";
const std::string OnlineTestInstallation::kStorageKey = "test storage partner key, not the product's";

namespace {

class BundleLocation : public platform::ApplicationLocation {
  public:
    explicit BundleLocation(const std::string& executable) : executable_(executable) {}
    std::string executablePath() override { return executable_; }

  private:
    std::string executable_;
};

} // namespace

// The default initialisers read the tags at the moment the object is created, so it has to exist
// before the first pointAt. The network settings are the exception: the constructor's body fills
// them in.
struct OnlineTestInstallation::Saved {
    tools::InitCurl::Settings network;
    // Put back as they were when the installation goes.
    ScopedMetaTag accountUrl{L"ORBELI_SERVICE_BASE_URL", coreres::CoreRes::getMetaTag(L"ORBELI_SERVICE_BASE_URL")};
    ScopedMetaTag storageUrl{L"BRIVEK_SERVICE_BASE_URL", coreres::CoreRes::getMetaTag(L"BRIVEK_SERVICE_BASE_URL")};
    // In libcurl "*" means no proxy for any host. Both spellings are set, so a value the machine
    // has under either name cannot win.
    ScopedEnv noProxy{"no_proxy", "*"};
    ScopedEnv noProxyUpper{"NO_PROXY", "*"};
};

OnlineTestInstallation::OnlineTestInstallation() : saved_(new Saved)
{
    // Each "%" becomes a random hexadecimal digit, so runs that follow or overlap each other get
    // different folders.
    root_ = fs::temp_directory_path() / fs::unique_path("qxonline-%%%%-%%%%");
    bundle_ = root_ / "Online Test.app";
    fs::create_directories(bundle_ / "Contents" / "MacOS");
    fs::create_directories(bundle_ / "Contents" / "Resources");
    ca_.writeBundle((bundle_ / "Contents" / "Resources" / "cacert.pem").string());
    writeKeyFile(keyFileLines("web", kPartnerId, kWebKey) + keyFileLines("storage", kPartnerId, kStorageKey));
    // No file named qxtest is created: only the path is handed over, and the folder it lies in is
    // real.
    platform::Env::set(std::shared_ptr<platform::ApplicationLocation>(
        std::make_shared<BundleLocation>((bundle_ / "Contents" / "MacOS" / "qxtest").string())));

    std::shared_ptr<tools::InitCurl> network = tools::InitCurl::getInstance();
    saved_->network = network->getSettings();
    network->setSettings(tools::InitCurl::Settings());
}

OnlineTestInstallation::~OnlineTestInstallation()
{
    tools::InitCurl::getInstance()->setSettings(saved_->network);
    platform::Env::set(std::shared_ptr<platform::ApplicationLocation>());
    orbeli::OrbeliUtils::resetForTesting();
    // With an error code remove_all does not throw for a file system error, which would end the
    // process in a destructor; a folder that cannot be removed is left behind.
    boost::system::error_code ec;
    fs::remove_all(root_, ec);
}

TestCertificate OnlineTestInstallation::serverCertificate() const
{
    return ca_.issue({"127.0.0.1", "localhost"});
}

void OnlineTestInstallation::pointAt(const std::string& baseUrl)
{
    pointAt(baseUrl, baseUrl);
}

void OnlineTestInstallation::pointAt(const std::string& accountBaseUrl, const std::string& storageBaseUrl)
{
    coreres::CoreRes::setMetaTag(L"ORBELI_SERVICE_BASE_URL", tools::widen(accountBaseUrl));
    coreres::CoreRes::setMetaTag(L"BRIVEK_SERVICE_BASE_URL", tools::widen(storageBaseUrl));
}

void OnlineTestInstallation::writeKeyFile(const std::string& contents)
{
    writeFile(bundle_ / "Contents" / "Resources" / orbeli::OrbeliUtils::kKeyFileName, contents);
    orbeli::OrbeliUtils::resetForTesting();
}

std::string OnlineTestInstallation::keyFileLines(const std::string& keyName, const std::string& partnerId,
                                                 const std::string& key)
{
    // Room for keys up to 93 bytes: their Base64 takes 124 characters and a terminating zero,
    // while 94 bytes would need 129.
    char base64[128];
    if (tools::b64_ntop(reinterpret_cast<const unsigned char*>(key.data()), key.size(), base64, sizeof base64) < 0)
        throw std::invalid_argument("test key too long");
    const std::string hexa = tools::stringToHexa(base64);
    // Three pieces of about the same length, as an installation ships them.
    const std::size_t third = (hexa.size() / 2 + 2) / 3 * 2;
    // The cut is rounded up to an even count, so no piece splits the two digits of one character:
    // 112 digits are cut into 38, 38 and 36.
    std::string lines;
    // A line reads "webPK1MORVANE", a tab, then its digits. The last piece takes whatever is left,
    // and the minimum keeps the start within the string, since substr throws beyond its end.
    for (int piece = 0; piece < 3; ++piece)
        lines += keyName + "PK" + std::to_string(piece + 1) + partnerId + "\t" +
                 hexa.substr(std::min(hexa.size(), piece * third), piece == 2 ? std::string::npos : third) + "\n";
    return lines;
}

} // namespace test
} // namespace qx
