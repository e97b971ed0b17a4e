#pragma once
// The online account of one backup profile: login and password at the online
// storage service, whether online backup runs by itself, the storage
// provider, the last known used and total space, whether the account serves
// a vault, and the remote drop folder. It is the element "online" below the
// profile's "profileinfo", in the profile file and in the profile documents
// that the GUI program reads and sends back.
//
// The password is never held in the clear: "password" is the hexadecimal
// text of the password enciphered in the engine's stored format (a header
// chunk with the length, '$' padding to a chunk boundary, the bytes; every
// 16-byte chunk AES-128 on its own) under a key made from the installation's
// key material: the setting "ONLINE_ACCOUNT_KEY_MATERIAL" (hexadecimal
// bytes), whose MD5 in lower-case hexadecimal gives the 16 key characters.
// Installations that read each other's profile files share that setting.
// The same password always gives the same text, so accounts compare by it.
//
// Errors: an unusable key-material setting throws std::runtime_error from the
// constructors. getPassword of a text that does not decipher (odd length, not
// hexadecimal, other key material, cut short) throws the deciphering
// stream's exception (boost::bad_lexical_cast for a header without a length,
// std::runtime_error for a text cut short); the account is unchanged. load is
// all or nothing: a "providerID" that is not a decimal number throws
// std::invalid_argument and leaves the account as it was.
//
// Threads: no lock. An account is built and changed by one thread; once
// shared (the current profile, events) it is only read, and reads may come
// from several threads at once: every crypt and decrypt works with a cipher
// of its own (a cipher object is not safe for concurrent use).

#include "options/ISerializable.h"

#include <cstdint>
#include <memory>
#include <string>

namespace qx {
namespace dao {
class Cypher;
}

namespace online {

class OnlineAccount : public options::ISerializable {
  public:
    // Empty login and password, provider 1, not a vault.
    OnlineAccount();
    // Backup runs by itself, no space known, no drop folder.
    OnlineAccount(const std::wstring& login, const std::wstring& password, std::uint32_t providerID,
                  bool vault);
    ~OnlineAccount() override;

    // Reads the first child "online" of the given element (the profile's
    // "profileinfo"); without one nothing changes. The cipher stays.
    void load(const TiXmlElement& element) override;
    // Appends one element "online" as the last child of the given element.
    void save(TiXmlElement& element) const override;
    // Login, password text and provider; the other fields do not count.
    virtual bool operator==(const OnlineAccount& other) const;
    virtual bool operator!=(const OnlineAccount& other) const;

    const std::wstring& getLogin() const { return m_login; }
    // The enciphered password as stored (lower-case hexadecimal).
    const std::string& getEncryptedPassword() const { return m_password; }
    // The password in the clear.
    std::wstring getPassword() const;
    bool getOnlineBackupAuto() const { return m_onlineBackupAuto; }
    std::uint32_t getProviderID() const { return m_providerID; }
    std::uint64_t getUsedOnlineSpace() const { return m_usedOnlineSpace; }
    std::uint64_t getTotalOnlineSpace() const { return m_totalOnlineSpace; }
    bool isVault() const { return m_vault; }
    const std::wstring& getDropFolder() const { return m_dropFolder; }

    void setLogin(const std::wstring& login) { m_login = login; }
    void setPassword(const std::wstring& password);
    void setOnlineBackupAuto(bool automatic) { m_onlineBackupAuto = automatic; }
    void setProviderID(std::uint32_t providerID) { m_providerID = providerID; }
    void setUsedOnlineSpace(std::uint64_t bytes) { m_usedOnlineSpace = bytes; }
    void setTotalOnlineSpace(std::uint64_t bytes) { m_totalOnlineSpace = bytes; }
    void setVault(bool vault) { m_vault = vault; }
    void setDropFolder(const std::wstring& folder) { m_dropFolder = folder; }

    // The stored format of the bytes, and back (see above).
    std::string crypt(const std::string& clear) const;
    std::string decrypt(const std::string& stored) const;
    // A new cipher under the key made at construction.
    std::shared_ptr<dao::Cypher> getCypher() const;

  private:
    void init(const std::wstring& login, const std::wstring& password, std::uint32_t providerID, bool vault);

    std::wstring m_login;
    std::string m_password;
    bool m_onlineBackupAuto = true;
    std::uint32_t m_providerID = 1;
    std::uint64_t m_usedOnlineSpace = 0;
    std::uint64_t m_totalOnlineSpace = 0;
    bool m_vault = false;
    std::wstring m_dropFolder;
    std::string m_key; // the 16 key characters, made once from the setting
};

} // namespace online
} // namespace qx
