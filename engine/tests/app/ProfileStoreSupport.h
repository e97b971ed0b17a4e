#pragma once
// A profile store on a fresh temporary root, and the pieces the profile
// tests share: the factories, a password manager that derives its key fast,
// and profile files written as text.

#include "app/PasswordManager.h"
#include "app/Profile.h"
#include "app/ProfileDao.h"
#include "encrypt/AES128CryptoAlgorithm.h"
#include "options/EmptyTargetfactory.h"
#include "options/FilterFactory.h"
#include "options/HostPropertiesFactory.h"
#include "support/Sandbox.h"
#include "support/ScopedMetaTag.h"

#include <memory>
#include <string>

namespace qxtest {

inline qx::app::PasswordManager::CryptoFactory aesFactory()
{
    return [](const std::string& key) { return std::make_shared<qx::encrypt::AES128CryptoAlgorithm>(key); };
}

// A manager as the application makes one to create a profile.
inline std::shared_ptr<qx::app::PasswordManager> creatingManager(const std::wstring& password)
{
    return std::make_shared<qx::app::PasswordManager>(password, qx::app::PasswordManager::generateMasterKey(),
                                                      aesFactory());
}

// A manager as the application makes one to open a profile.
inline std::shared_ptr<qx::app::PasswordManager> openingManager(const std::wstring& password)
{
    return std::make_shared<qx::app::PasswordManager>(password, aesFactory());
}

class StoreFixture {
  public:
    StoreFixture() : m_root(m_dir / "My Backup") { m_store = makeStore(W(m_root)); }

    std::shared_ptr<qx::app::ProfileDao> makeStore(const std::wstring& root) const
    {
        return std::make_shared<qx::app::ProfileDao>(
            root, std::make_shared<qx::options::EmptyTargetfactory>(),
            std::make_shared<qx::options::FilterFactory>(),
            std::make_shared<qx::options::HostPropertiesFactory>(L"disk-1"), "MORVANEONLINE");
    }

    const std::string& root() const { return m_root; }
    std::string operator/(const std::string& name) const { return m_root + "/" + name; }
    qx::app::ProfileDao& store() { return *m_store; }
    const std::shared_ptr<qx::app::ProfileDao>& storePtr() { return m_store; }
    const TempDir& dir() const { return m_dir; }

  private:
    qx::test::ScopedMetaTag m_iterations{L"PASSWORD_KEY_ITERATIONS", L"1000"};
    TempDir m_dir;
    std::string m_root;
    std::shared_ptr<qx::app::ProfileDao> m_store;
};

} // namespace qxtest
