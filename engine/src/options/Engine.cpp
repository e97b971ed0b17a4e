/*
 * Holds the engine settings of a profile and moves them between memory and one XML element. load
 * fills the members one after another, with a default for what is absent, and takes both counts
 * through readCount, which turns a failed conversion into an error naming the attribute. The
 * branding given at construction matters only to load, and only when the element
 * "fileverification" is absent. save writes that element every time, so a document saved here no
 * longer depends on the branding.
 */
#include "options/Engine.h"

#include "options/OptionText.h"
#include "tools/TiXmlTools.h"

#include <boost/lexical_cast.hpp>

#include <limits>
#include <stdexcept>
#include <tinyxml.h>

namespace qx {
namespace options {

using tools::TiXmlTools;

namespace {
// A count is plain decimal digits. A value that is not one makes the whole
// load fail with an error naming the attribute, so that the options in use
// are kept rather than silently replaced by a guess.
std::uint32_t readCount(const TiXmlElement& element, const std::string& name, std::uint32_t defaultValue)
{
    const std::string* text = element.Attribute(name);
    try {
        // The shared reader takes a leading "+"; a count written by us never has one.
        if (text != nullptr && !text->empty() && (*text)[0] == '+')
            throw boost::bad_lexical_cast();
        return TiXmlTools::GetElementAttribute(&element, name, defaultValue);
    } catch (const boost::bad_lexical_cast&) {
        // Quoting text relies on the conversion failing only for an attribute that is present; an
        // absent one gives the default instead. Both "abc" and "+5" end here.
        throw std::invalid_argument("attribute \"" + name + "\" of \"" + element.ValueStr() +
                                    "\" is not a decimal number: \"" + *text + "\"");
    }
}
} // namespace

Engine::Engine(const std::string& branding) : m_branding(branding) {}

Engine::~Engine() = default;

void Engine::load(const TiXmlElement& element)
{
    m_isSetupDone = TiXmlTools::GetElementAttribute(&element, "isSetupDone", false);
    m_doLiveSync = TiXmlTools::GetElementAttribute(&element, "doLiveSync", false);
    m_doSyncInStart = TiXmlTools::GetElementAttribute(&element, "doSyncInStart", true);
    // save writes s3Mode but load does not read it, so a loaded engine is at false until setS3Mode
    // is called.
    m_s3Mode = false;
    // An absent attribute gives 1, whereas an engine that was never loaded keeps its initial 3.
    m_nbRevisionToKeep = readCount(element, "nbRevisionToKeep", 1);
    m_uuid =
        OptionText::accept(TiXmlTools::GetElementSimpleElementValue(&element, "uuid", std::string()), "uuid");
    // Once the element exists the branding has no say: if its attributes are absent, verification
    // is off with 0 retries, even for "OSTRIK".
    if (const TiXmlElement* verification = element.FirstChildElement("fileverification")) {
        m_fileVerification = TiXmlTools::GetElementAttribute(verification, "enabled", false);
        m_fileVerificationRetries = readCount(*verification, "retry", 0);
    } else {
        const bool verifyingEdition = m_branding == "OSTRIK";
        m_fileVerification = verifyingEdition;
        m_fileVerificationRetries = verifyingEdition ? 3 : 0;
    }
}

void Engine::save(TiXmlElement& element) const
{
    TiXmlTools::SetElementAttribute(&element, "isSetupDone", m_isSetupDone);
    TiXmlTools::SetElementAttribute(&element, "doLiveSync", m_doLiveSync);
    TiXmlTools::SetElementAttribute(&element, "doSyncInStart", m_doSyncInStart);
    TiXmlTools::SetElementAttribute(&element, "s3Mode", m_s3Mode);
    TiXmlTools::SetElementAttribute(&element, "nbRevisionToKeep", m_nbRevisionToKeep);
    TiXmlTools::AddElementSimpleElementValue(&element, "uuid", m_uuid);
    TiXmlElement* verification = TiXmlTools::AddChildElement(&element, "fileverification");
    TiXmlTools::SetElementAttribute(verification, "enabled", m_fileVerification);
    TiXmlTools::SetElementAttribute(verification, "retry", m_fileVerificationRetries);
}

bool Engine::getIsSetupDone() const
{
    return m_isSetupDone;
}

Engine& Engine::setIsSetupDone(bool done)
{
    m_isSetupDone = done;
    // Returning the object lets calls be chained, as with the other setters that answer an Engine
    // reference.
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
    // unsigned long can be wider than the 32-bit member. A bare cast would turn 4294967296 into 0;
    // limiting first keeps it at 4294967295.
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
    // accept runs before the assignment, so a refused uuid leaves the old one in place.
    m_uuid = OptionText::accept(uuid, "uuid");
}

} // namespace options
} // namespace qx
