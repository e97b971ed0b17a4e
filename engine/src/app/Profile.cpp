/*
 * Holds one backup profile, made of its information, its options and an optional password manager,
 * and reads and writes it as XML. load settles the version first, then fills new information and
 * options objects and puts them in place at the end, so input that throws leaves the profile as it
 * was. compare sorts the differences between two profiles into information, online and local ones,
 * comparing sync rules by their printed XML.
 */
#include "app/Profile.h"

#include "app/PasswordManager.h"
#include "app/ProfileInfo.h"
#include "app/ProfileVersionMismatchException.h"
#include "online/OnlineAccount.h"
#include "options/Options.h"
#include "tools/TiXmlTools.h"

#include <boost/lexical_cast.hpp>
#include <tinyxml.h>

#include <stdexcept>

namespace qx {
namespace app {

namespace {

std::uint32_t readVersion(const TiXmlElement& element)
{
    const std::string* text = element.Attribute(std::string("version"));
    if (text == nullptr)
        return 1;
    // Ten digits are the length of the largest 32-bit value, 4294967295. "4294967296" passes this
    // test, but the cast throws and the code falls through to the error below. Testing for digits
    // also refuses "-1", which lexical_cast would accept for an unsigned type.
    bool digits = !text->empty() && text->size() <= 10;
    for (char c : *text)
        digits = digits && c >= '0' && c <= '9';
    if (digits) {
        try {
            return boost::lexical_cast<std::uint32_t>(*text);
        } catch (const boost::bad_lexical_cast&) {
        }
    }
    throw std::invalid_argument("attribute \"version\" of \"profile\" is not a decimal number: \"" + *text +
                                "\"");
}

// The rule printed as a "syncRule" element; an empty one when there is none.
TiXmlElement ruleElement(const options::Options& options, options::SyncRuleLocation location)
{
    TiXmlElement element("syncRule");
    if (const auto rule = options.getSyncRule(options::FILE, location))
        rule->save(element);
    return element;
}

bool rulesDiffer(const options::Options& a, const options::Options& b, options::SyncRuleLocation location)
{
    // A missing rule prints as an empty element, so two profiles that both lack the rule compare
    // as equal without a null test.
    const TiXmlElement ruleA = ruleElement(a, location);
    const TiXmlElement ruleB = ruleElement(b, location);
    return !tools::TiXmlTools::equivalent(&ruleA, &ruleB);
}

} // namespace

Profile::Profile(const std::shared_ptr<options::ITargetFactory>& targetFactory,
                 const std::shared_ptr<options::IFilterFactory>& filterFactory, const std::wstring& name,
                 const std::shared_ptr<options::IHostPropertiesFactory>& hostPropertiesFactory,
                 const std::shared_ptr<PasswordManager>& passwordManager, const std::string& edition)
    : m_targetFactory(targetFactory), m_filterFactory(filterFactory),
      m_hostPropertiesFactory(hostPropertiesFactory), m_profileInfo(std::make_shared<ProfileInfo>(name)),
      m_passwordManager(passwordManager), m_options(std::make_shared<options::Options>(
                                              targetFactory, filterFactory, hostPropertiesFactory, edition)),
      m_edition(edition)
{
    // Without a manager these fields keep the values ProfileInfo gave them. A manager made only to
    // open a profile still has empty keys here.
    if (m_passwordManager) {
        m_profileInfo->setDoCrypt(true);
        m_profileInfo->setControl(m_passwordManager->getEncryptedMasterKey());
        m_profileInfo->setRecovery(std::wstring());
        m_profileInfo->setControlTest(m_passwordManager->getEncryptedSentenceKey());
        m_profileInfo->setKeyDerivation(m_passwordManager->getKeyDerivation());
    }
}

Profile::~Profile() = default;

Profile Profile::withKeys(const std::shared_ptr<ProfileInfo>& profileInfo,
                         const std::shared_ptr<PasswordManager>& passwordManager) const
{
    // The information must exist because save, compare and getProfileName dereference it untested.
    // The manager may be null.
    if (!profileInfo)
        throw std::invalid_argument("Profile::withKeys: no profile information");
    Profile copy(*this);
    copy.m_profileInfo = profileInfo;
    copy.m_passwordManager = passwordManager;
    return copy;
}

void Profile::load(const TiXmlElement& element)
{
    load(element, true);
}

void Profile::load(const TiXmlElement& element, bool checkVersion)
{
    const std::uint32_t version = readVersion(element);
    if (checkVersion && !isVersionSupported(version))
        throw ProfileVersionMismatchException(version);
    // A missing child element keeps the current object. A present one is loaded into a new object,
    // never into the current one, since its load may throw halfway.
    std::shared_ptr<ProfileInfo> info = m_profileInfo;
    if (const TiXmlElement* child = element.FirstChildElement("profileinfo")) {
        info = std::make_shared<ProfileInfo>(L"default");
        info->load(*child);
    }
    std::shared_ptr<options::Options> options = m_options;
    if (const TiXmlElement* child = element.FirstChildElement("options")) {
        options = std::make_shared<options::Options>(m_targetFactory, m_filterFactory,
                                                     m_hostPropertiesFactory, m_edition);
        options->load(*child);
    }
    m_version = version;
    m_profileInfo = info;
    m_options = options;
}

void Profile::save(TiXmlElement& element) const
{
    m_profileInfo->save(element);
    TiXmlElement options("options");
    m_options->save(options);
    // InsertEndChild stores a copy, so the local element may end with this method.
    element.InsertEndChild(options);
}

std::wstring Profile::getProfileName() const
{
    return m_profileInfo->getName();
}

ProfileDifferences Profile::compare(const Profile& other) const
{
    ProfileDifferences differences;
    differences.infoDiffers = *m_profileInfo != *other.m_profileInfo;

    const auto account = m_profileInfo->getOnlineAccount();
    const auto otherAccount = other.m_profileInfo->getOnlineAccount();
    // The first part is true when just one profile has an account; the accounts themselves are
    // compared only when both exist. Two profiles without accounts do not differ here.
    differences.onlineBackupDiffers =
        (!account != !otherAccount) || (account && otherAccount && *account != *otherAccount);
    if (rulesDiffer(*m_options, *other.m_options, options::ONLINE))
        differences.onlineBackupDiffers = true;

    if (rulesDiffer(*m_options, *other.m_options, options::LOCAL))
        differences.localBackupDiffers = true;
    const auto engine = m_options->getEngine();
    const auto otherEngine = other.m_options->getEngine();
    if (engine->getDoLiveSync() != otherEngine->getDoLiveSync() ||
        engine->getNbRevisionToKeep() != otherEngine->getNbRevisionToKeep())
        differences.localBackupDiffers = true;
    return differences;
}

bool Profile::isVersionSupported(std::uint32_t version) const
{
    // This is also the number readVersion gives when the attribute is missing, so such a profile
    // passes the check.
    return version == 1;
}

} // namespace app
} // namespace qx
