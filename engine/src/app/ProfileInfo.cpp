/*
 * Converts a profile record to and from its XML element and fills a new record with generated
 * values. load works on a copy of the record through small typed readers and assigns it back at
 * the end, so an error in a reader never reaches the live record; save completes an element of its
 * own before it adds it to the parent. The two must stay in step: an attribute added to one needs
 * its counterpart in the other.
 */
#include "app/ProfileInfo.h"

#include "app/PasswordManager.h"
#include "online/OnlineAccount.h"
#include "platform/SecureRandom.h"
#include "tools/FileSystemTools.h"
#include "tools/Strings.h"
#include "tools/SystemTools.h"
#include "tools/TiXmlTools.h"

#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/lexical_cast.hpp>
#include <tinyxml.h>

#include <cwctype>
#include <stdexcept>

namespace qx {
namespace app {

using tools::TiXmlTools;

namespace {

// Applied to uids on reading and on writing, so that uids differing just in case become equal for
// operator==, which compares exactly.
std::wstring lower(std::wstring text)
{
    for (wchar_t& c : text)
        c = static_cast<wchar_t>(std::towlower(c));
    return text;
}

// The form is YYYYMMDDTHHMMSS in whole seconds, with no zone mark, so a reader has to know that it
// is UTC.
std::wstring nowUtc()
{
    return tools::widen(boost::posix_time::to_iso_string(boost::posix_time::second_clock::universal_time()));
}

std::string attributeText(const TiXmlElement* element, const char* name)
{
    return TiXmlTools::GetElementAttribute(element, name, "", true);
}

std::wstring attributeWide(const TiXmlElement* element, const char* name, const char* defaultValue = "")
{
    return tools::widen(TiXmlTools::GetElementAttribute(element, name, defaultValue, true));
}

// Declared as never returning, which lets readNumber end on a call to it without a return value.
// The element must exist. Example of a message: attribute "fileCount" of "stats" is not a decimal
// number: "-1".
[[noreturn]] void malformed(const TiXmlElement& element, const char* name, const std::string& what)
{
    throw std::invalid_argument(std::string("attribute \"") + name + "\" of \"" + element.ValueStr() + "\" " +
                                what);
}

// Plain decimal digits that fit the type; missing gives the default.
template <class T> T readNumber(const TiXmlElement* element, const char* name, T defaultValue)
{
    const std::string* text = element ? element->Attribute(std::string(name)) : nullptr;
    if (text == nullptr)
        return defaultValue;
    // 20 characters is the length of the largest 64-bit value, 18446744073709551615. The digit
    // test also refuses signs, since lexical_cast would turn "-1" into a huge unsigned number; an
    // empty text fails here too.
    bool digits = !text->empty() && text->size() <= 20;
    for (char c : *text)
        digits = digits && c >= '0' && c <= '9';
    if (digits) {
        try {
            // Digits alone do not prove that the value fits: "4294967296" passes the test above
            // but not the cast to 32 bits, and the swallowed exception leads on to malformed.
            return boost::lexical_cast<T>(*text);
        } catch (const boost::bad_lexical_cast&) {
        }
    }
    malformed(*element, name, "is not a decimal number: \"" + *text + "\"");
}

// Both attributes or neither; neither keeps what the record had.
KeyDerivation readKeyDerivation(const TiXmlElement* encryption, const KeyDerivation& current)
{
    const bool hasSalt = encryption && encryption->Attribute(std::string("salt"));
    const bool hasIterations = encryption && encryption->Attribute(std::string("iterations"));
    if (!hasSalt && !hasIterations)
        return current;
    if (!hasSalt || !hasIterations)
        malformed(*encryption, hasSalt ? "iterations" : "salt", "is missing");
    KeyDerivation derivation;
    derivation.salt = tools::hexaToString(attributeText(encryption, "salt"));
    if (derivation.salt.empty())
        malformed(*encryption, "salt", "is not hexadecimal bytes");
    // The attribute is known to exist here, so the default is not used and a 0 can only come from
    // the text itself.
    derivation.iterations = readNumber<std::uint32_t>(encryption, "iterations", 0);
    if (derivation.iterations == 0 || derivation.iterations > PasswordManager::kMaxIterations)
        malformed(*encryption, "iterations", "is out of range");
    return derivation;
}

} // namespace

std::wstring generateUID()
{
    unsigned char bytes[16];
    platform::SecureRandom::fill(bytes, sizeof bytes);
    // The explicit length keeps zero bytes, at which a plain C string would end, so 16 bytes give
    // 32 characters.
    return tools::widen(tools::stringToHexa(std::string(reinterpret_cast<const char*>(bytes), sizeof bytes)));
}

ProfileInfo::ProfileInfo(const std::wstring& name)
    : m_name(name), m_hostPlatform(tools::SystemTools::getOSName()),
      m_hostId(tools::FileSystemTools::getSystemDiskId()), m_creationDate(nowUtc()), m_uid(generateUID())
{
    if (name.empty())
        throw std::runtime_error("Profile name is empty");
}

ProfileInfo::~ProfileInfo() = default;

void ProfileInfo::load(const TiXmlElement& element)
{
    ProfileInfo read(*this);
    const std::string* uid = element.Attribute(std::string("uid"));
    // A document without a uid gets a new one, even if the record had one already; an empty
    // attribute counts as present and gives an empty uid.
    read.m_uid = uid ? lower(attributeWide(&element, "uid")) : generateUID();
    // Unlike the uid, a missing date keeps the record's own. The narrowed temporary lives until
    // the statement ends, so its pointer is valid during the call.
    read.m_creationDate = attributeWide(&element, "creationDate", tools::narrow(m_creationDate).c_str());

    const TiXmlElement* login = element.FirstChildElement("login");
    read.m_name = attributeWide(login, "name", "default");
    read.m_hostPlatform = attributeWide(login, "hostPlatform");
    read.m_hostId = attributeWide(login, "hostId");
    read.m_isDefault = TiXmlTools::GetElementAttribute(login, "isDefault", false);

    const TiXmlElement* stats = element.FirstChildElement("stats");
    // A missing element or attribute resets the figures to 0 instead of keeping the record's.
    read.m_fileCount = readNumber<std::uint64_t>(stats, "fileCount", 0);
    read.m_dataSize = readNumber<std::uint64_t>(stats, "dataSize", 0);
    read.m_lastBackupDate = attributeWide(stats, "lastBackupDate");
    read.m_lastMailerBackupDate = attributeWide(stats, "lastMailerBackupDate");
    read.m_mailerType = attributeWide(stats, "mailerType");

    const TiXmlElement* encryption = element.FirstChildElement("encryption");
    read.m_doCrypt = TiXmlTools::GetElementAttribute(encryption, "doCrypt", false);
    read.m_control = tools::hexaToString(attributeText(encryption, "control"));
    read.m_controlTest = tools::hexaToString(attributeText(encryption, "controlTest"));
    read.m_recovery = attributeWide(encryption, "recovery");
    read.m_keyDerivation = readKeyDerivation(encryption, m_keyDerivation);

    // The copy still points to the live record's account. A new object is loaded instead of that
    // one, since other holders of the pointer would see a change in it, even after a failed load.
    read.m_onlineAccount.reset();
    if (element.FirstChildElement("online")) {
        read.m_onlineAccount = std::make_shared<online::OnlineAccount>();
        read.m_onlineAccount->load(element);
    }
    *this = read;
}

void ProfileInfo::save(TiXmlElement& element) const
{
    TiXmlElement info("profileinfo");
    TiXmlTools::SetElementAttribute(&info, "uid", lower(m_uid));
    TiXmlTools::SetElementAttribute(&info, "creationDate", m_creationDate);

    TiXmlElement* login = TiXmlTools::AddChildElement(&info, "login");
    TiXmlTools::SetElementAttribute(login, "name", m_name);
    TiXmlTools::SetElementAttribute(login, "hostPlatform", m_hostPlatform);
    TiXmlTools::SetElementAttribute(login, "hostId", m_hostId);
    TiXmlTools::SetElementAttribute(login, "isDefault", m_isDefault);

    TiXmlElement* stats = TiXmlTools::AddChildElement(&info, "stats");
    TiXmlTools::SetElementAttribute(stats, "fileCount", m_fileCount);
    TiXmlTools::SetElementAttribute(stats, "dataSize", m_dataSize);
    TiXmlTools::SetElementAttribute(stats, "lastBackupDate", m_lastBackupDate);
    TiXmlTools::SetElementAttribute(stats, "lastMailerBackupDate", m_lastMailerBackupDate);
    TiXmlTools::SetElementAttribute(stats, "mailerType", m_mailerType);

    TiXmlElement* encryption = TiXmlTools::AddChildElement(&info, "encryption");
    TiXmlTools::SetElementAttribute(encryption, "doCrypt", m_doCrypt);
    TiXmlTools::SetElementAttribute(encryption, "control", tools::stringToHexa(m_control));
    TiXmlTools::SetElementAttribute(encryption, "controlTest", tools::stringToHexa(m_controlTest));
    TiXmlTools::SetElementAttribute(encryption, "recovery", m_recovery);
    // Both are written or neither, since readKeyDerivation throws on one alone.
    if (m_keyDerivation.isPbkdf2()) {
        TiXmlTools::SetElementAttribute(encryption, "salt", tools::stringToHexa(m_keyDerivation.salt));
        TiXmlTools::SetElementAttribute(encryption, "iterations", m_keyDerivation.iterations);
    }

    if (m_onlineAccount)
        m_onlineAccount->save(info);
    // InsertEndChild adds a copy, so the local element may go out of scope; an exception above
    // leaves the parent untouched.
    element.InsertEndChild(info);
}

bool ProfileInfo::operator==(const ProfileInfo& other) const
{
    // The pointers are tested before they are followed; an account on one side only makes the
    // records differ.
    const bool accountsEqual =
        (!m_onlineAccount && !other.m_onlineAccount) ||
        (m_onlineAccount && other.m_onlineAccount && *m_onlineAccount == *other.m_onlineAccount);
    // The uid is among the fields, so two records newly made with the same name still differ.
    return m_name == other.m_name && m_hostPlatform == other.m_hostPlatform && m_hostId == other.m_hostId &&
           m_fileCount == other.m_fileCount && m_dataSize == other.m_dataSize &&
           m_lastBackupDate == other.m_lastBackupDate && m_uid == other.m_uid &&
           m_lastMailerBackupDate == other.m_lastMailerBackupDate && m_mailerType == other.m_mailerType &&
           m_doCrypt == other.m_doCrypt && m_isDefault == other.m_isDefault &&
           m_recovery == other.m_recovery && m_control == other.m_control &&
           m_controlTest == other.m_controlTest && accountsEqual;
}

bool ProfileInfo::operator!=(const ProfileInfo& other) const
{
    return !(*this == other);
}

} // namespace app
} // namespace qx
