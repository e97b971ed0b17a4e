#pragma once
// The engine settings of a profile: the element "engine". The uuid is kept
// as a load would read it back (OptionText: trimmed; text that is not valid
// Unicode is refused with std::invalid_argument, by setUuid and by load).

#include "options/ISerializable.h"

#include <cstdint>
#include <string>

namespace qx {
namespace options {

class Engine : public ISerializable {
public:
    // The branding name of the edition decides the file verification of a
    // document that does not say ("OSTRIK": on with 3 retries; others off).
    explicit Engine(const std::string& branding);
    ~Engine() override;

    // Absent attributes give: isSetupDone false, doLiveSync false,
    // doSyncInStart true, nbRevisionToKeep 1; s3Mode is never read back.
    // Throws std::invalid_argument, naming the attribute, when
    // "nbRevisionToKeep" or "retry" is not a decimal integer; the object
    // is then partly loaded, so load a new object and keep it on success.
    void load(const TiXmlElement& element) override;
    void save(TiXmlElement& element) const override;

    bool getIsSetupDone() const;
    Engine& setIsSetupDone(bool done);
    bool getDoLiveSync() const;
    Engine& setDoLiveSync(bool live);
    bool getDoSyncInStart() const;
    Engine& setDoSyncInStart(bool sync);
    bool getIsS3Mode() const;
    Engine& setS3Mode(bool s3Mode);
    unsigned long getNbRevisionToKeep() const;
    // Values above 32 bits are kept as the largest 32-bit value.
    Engine& setNbRevisionToKeep(unsigned long count);
    bool getFileVerification() const;
    Engine& setFileVerification(bool verify);
    unsigned int getFileVerificationRetries() const;
    Engine& setFileVerificationRetries(unsigned int retries);
    std::string getUuid() const;
    void setUuid(const std::string& uuid);

private:
    std::string m_branding;
    bool m_isSetupDone = false;
    bool m_s3Mode = false;
    bool m_doLiveSync = false;
    bool m_doSyncInStart = true;
    bool m_fileVerification = false;
    std::uint32_t m_nbRevisionToKeep = 3;
    std::uint32_t m_fileVerificationRetries = 0;
    std::string m_uuid;
};

} // namespace options
} // namespace qx
