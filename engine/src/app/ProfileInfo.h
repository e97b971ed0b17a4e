#pragma once
// The identity and settings of one backup profile: who and where made it,
// what its last backup found, whether its backups are enciphered and under
// which keys, and its online account. It is the element "profileinfo" of the
// profile file ("qxOptions.xml") and of the profile documents exchanged with
// the GUI program:
//   <profileinfo uid creationDate>
//       <login name hostPlatform hostId isDefault/>
//       <stats fileCount dataSize lastBackupDate lastMailerBackupDate mailerType/>
//       <encryption doCrypt control controlTest recovery [salt iterations]/>
//       [<online .../>]                          (OnlineAccount)
//   </profileinfo>
// Texts are UTF-8 in the file and read trimmed; "control", "controlTest" and
// "salt" are bytes written as lower-case hexadecimal (an odd-length control
// reads as no key); "salt" and "iterations" are written only for a key made
// by PBKDF2 (see KeyDerivation) and are never compared.
//
// load is all or nothing: every value is read first, and a number that is
// not plain decimal digits (or a salt without iterations, a salt that is not
// hexadecimal, iterations of 0 or above PasswordManager::kMaxIterations)
// throws std::invalid_argument naming the attribute and leaves the record,
// uid and creation date included, as it was. A document without "salt" and
// "iterations" keeps the record's own: only the engine knows them (the GUI
// writes "encryption" back without them). Across files the profile store
// keeps them: every update copies them, with "control" and "controlTest",
// from the password manager or, for a profile without one, from the stored
// file.
//
// Threads: no lock; a record is changed by one thread at a time, and copies
// of a profile share it (Profile).

#include "app/KeyDerivation.h"
#include "options/ISerializable.h"

#include <cstdint>
#include <memory>
#include <string>

namespace qx {
namespace online {
class OnlineAccount;
}

namespace app {

// A new profile identifier: 128 bits of the system's secure random source as
// 32 lower-case hexadecimal characters.
std::wstring generateUID();

class ProfileInfo : public options::ISerializable {
  public:
    // Made here, now: platform "mac", this computer's identity, the current
    // UTC time (ISO 8601 basic), a new uid. Throws std::runtime_error
    // "Profile name is empty" for an empty name.
    explicit ProfileInfo(const std::wstring& name);
    ~ProfileInfo() override;

    // Reads the "profileinfo" element itself.
    void load(const TiXmlElement& element) override;
    // Appends one "profileinfo" element to the given parent.
    void save(TiXmlElement& element) const override;
    // Every field but creationDate and the key derivation; accounts by
    // OnlineAccount::operator== (both absent counts as equal).
    virtual bool operator==(const ProfileInfo& other) const;
    virtual bool operator!=(const ProfileInfo& other) const;

    const std::wstring& getName() const { return m_name; }
    const std::wstring& getHostPlatform() const { return m_hostPlatform; }
    const std::wstring& getUID() const { return m_uid; }
    bool isDefault() const { return m_isDefault; }
    const std::wstring& getHostId() const { return m_hostId; }
    const std::wstring& getCreationDate() const { return m_creationDate; }
    std::uint64_t getFileCount() const { return m_fileCount; }
    std::uint64_t getDataSize() const { return m_dataSize; }
    const std::wstring& getLastBackupDate() const { return m_lastBackupDate; }
    const std::wstring& getMailerLastBackupDate() const { return m_lastMailerBackupDate; }
    const std::wstring& getMailerType() const { return m_mailerType; }
    bool getDoCrypt() const { return m_doCrypt; }
    const std::wstring& getRecovery() const { return m_recovery; }
    const std::string& getControl() const { return m_control; }
    const std::string& getControlTest() const { return m_controlTest; }
    const KeyDerivation& getKeyDerivation() const { return m_keyDerivation; }
    std::shared_ptr<online::OnlineAccount> getOnlineAccount() const { return m_onlineAccount; }

    void setName(const std::wstring& name) { m_name = name; }
    void setHostPlatform(const std::wstring& platform) { m_hostPlatform = platform; }
    void setHostId(const std::wstring& hostId) { m_hostId = hostId; }
    void setFileCount(std::uint64_t count) { m_fileCount = count; }
    void setDataSize(std::uint64_t size) { m_dataSize = size; }
    void setLastBackupDate(const std::wstring& date) { m_lastBackupDate = date; }
    void setDoCrypt(bool doCrypt) { m_doCrypt = doCrypt; }
    void setRecovery(const std::wstring& recovery) { m_recovery = recovery; }
    void setControl(const std::string& control) { m_control = control; }
    void setControlTest(const std::string& controlTest) { m_controlTest = controlTest; }
    void setKeyDerivation(const KeyDerivation& derivation) { m_keyDerivation = derivation; }
    void setOnlineAccount(const std::shared_ptr<online::OnlineAccount>& account)
    {
        m_onlineAccount = account;
    }
    void setLastMailerBackupDate(const std::wstring& date) { m_lastMailerBackupDate = date; }
    void setMailerType(const std::wstring& type) { m_mailerType = type; }

  private:
    std::wstring m_name;
    std::wstring m_hostPlatform;
    std::wstring m_hostId;
    std::wstring m_creationDate;
    std::uint64_t m_fileCount = 0;
    std::uint64_t m_dataSize = 0;
    std::wstring m_lastBackupDate;
    std::wstring m_uid;
    std::wstring m_lastMailerBackupDate;
    std::wstring m_mailerType;
    bool m_doCrypt = false;
    bool m_isDefault = false;
    std::wstring m_recovery;
    std::string m_control;
    std::string m_controlTest;
    KeyDerivation m_keyDerivation;
    std::shared_ptr<online::OnlineAccount> m_onlineAccount;
};

} // namespace app
} // namespace qx
