#include "options/Engine.h"

#include "options/XmlForm.h"

#include <limits>
#include <tinyxml.h>

namespace qx {
namespace options {

Engine::Engine(const std::string& branding) : m_branding(branding) {}

Engine::~Engine() = default;

void Engine::load(const TiXmlElement& element)
{
    m_isSetupDone = XmlForm::getFlag(element, "isSetupDone", false);
    m_doLiveSync = XmlForm::getFlag(element, "doLiveSync", false);
    m_doSyncInStart = XmlForm::getFlag(element, "doSyncInStart", true);
    m_s3Mode = false;
    m_nbRevisionToKeep = XmlForm::getUnsigned(element, "nbRevisionToKeep", 1);
    const TiXmlElement* uuid = element.FirstChildElement("uuid");
    m_uuid = uuid ? XmlForm::getText(*uuid) : std::string();
    if (const TiXmlElement* verification = element.FirstChildElement("fileverification")) {
        m_fileVerification = XmlForm::getFlag(*verification, "enabled", false);
        m_fileVerificationRetries = XmlForm::getUnsigned(*verification, "retry", 0);
    } else {
        const bool verifyingEdition = m_branding == "OSTRIK";
        m_fileVerification = verifyingEdition;
        m_fileVerificationRetries = verifyingEdition ? 3 : 0;
    }
}

void Engine::save(TiXmlElement& element) const
{
    XmlForm::setFlag(element, "isSetupDone", m_isSetupDone);
    XmlForm::setFlag(element, "doLiveSync", m_doLiveSync);
    XmlForm::setFlag(element, "doSyncInStart", m_doSyncInStart);
    XmlForm::setFlag(element, "s3Mode", m_s3Mode);
    XmlForm::setUnsigned(element, "nbRevisionToKeep", m_nbRevisionToKeep);
    XmlForm::setText(XmlForm::addChild(element, "uuid"), m_uuid);
    TiXmlElement& verification = XmlForm::addChild(element, "fileverification");
    XmlForm::setFlag(verification, "enabled", m_fileVerification);
    XmlForm::setUnsigned(verification, "retry", m_fileVerificationRetries);
}

bool Engine::getIsSetupDone() const
{
    return m_isSetupDone;
}

Engine& Engine::setIsSetupDone(bool done)
{
    m_isSetupDone = done;
    return *this;
}

bool Engine::getDoLiveSync() const
{
    return m_doLiveSync;
}

Engine& Engine::setDoLiveSync(bool live)
{
    m_doLiveSync = live;
    return *this;
}

bool Engine::getDoSyncInStart() const
{
    return m_doSyncInStart;
}

Engine& Engine::setDoSyncInStart(bool sync)
{
    m_doSyncInStart = sync;
    return *this;
}

bool Engine::getIsS3Mode() const
{
    return m_s3Mode;
}

Engine& Engine::setS3Mode(bool s3Mode)
{
    m_s3Mode = s3Mode;
    return *this;
}

unsigned long Engine::getNbRevisionToKeep() const
{
    return m_nbRevisionToKeep;
}

Engine& Engine::setNbRevisionToKeep(unsigned long count)
{
    const unsigned long largest = std::numeric_limits<std::uint32_t>::max();
    m_nbRevisionToKeep = static_cast<std::uint32_t>(count > largest ? largest : count);
    return *this;
}

bool Engine::getFileVerification() const
{
    return m_fileVerification;
}

Engine& Engine::setFileVerification(bool verify)
{
    m_fileVerification = verify;
    return *this;
}

unsigned int Engine::getFileVerificationRetries() const
{
    return m_fileVerificationRetries;
}

Engine& Engine::setFileVerificationRetries(unsigned int retries)
{
    m_fileVerificationRetries = retries;
    return *this;
}

std::string Engine::getUuid() const
{
    return m_uuid;
}

void Engine::setUuid(const std::string& uuid)
{
    m_uuid = uuid;
}

} // namespace options
} // namespace qx
