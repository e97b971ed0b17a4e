/*
 * Keeps an online account's login, enciphered password, provider and space figures, and moves them
 * to and from an "online" XML element. The password is held as hexadecimal text of its
 * AES-enciphered form: setPassword makes it through crypt, getPassword undoes it through decrypt,
 * and both build their cipher from the key that init derives from a setting. load and save copy
 * the enciphered text unchanged, so a stored password can be read back just as long as that
 * setting gives the same key.
 */
#include "online/OnlineAccount.h"

#include "coreres/CoreRes.h"
#include "dao/Cypher.h"
#include "dao/CypheredStreamFactory.h"
#include "dao/IInputStream.h"
#include "dao/MemoryInputStream.h"
#include "dao/MemoryOutputStream.h"
#include "dbg/Log.h"
#include "encrypt/AES128CryptoAlgorithm.h"
#include "tools/Md5.h"
#include "tools/Strings.h"
#include "tools/TiXmlTools.h"

#include <boost/bind/bind.hpp>
#include <boost/lexical_cast.hpp>
#include <openssl/crypto.h>
#include <tinyxml.h>

#include <stdexcept>

namespace qx {
namespace online {

namespace {

using tools::TiXmlTools;

const char* const kElement = "online";

// The AES key: the first 16 characters of the hexadecimal MD5 of the key
// material.
std::string accountKey()
{
    const std::string material =
        tools::hexaToString(tools::narrow(coreres::CoreRes::translate(L"ONLINE_ACCOUNT_KEY_MATERIAL")));
    // An empty result counts as an unreadable setting; hashing it would give a key that nobody
    // configured. The exception leaves through init and so through the constructors.
    if (material.empty())
        throw std::runtime_error(
            "OnlineAccount: the setting ONLINE_ACCOUNT_KEY_MATERIAL is not hexadecimal bytes");
    // The characters themselves are the key bytes, not the values they spell: 16 characters of 8
    // bits make the 128 bits that AES-128 needs.
    return tools::Md5::compute(material).substr(0, 16);
}

// A plain decimal number (digits only) of the type, else
// std::invalid_argument naming the attribute.
template <class T> T readNumber(const TiXmlElement& element, const char* name, T defaultValue)
{
    // A missing attribute gives the default, but one that is present and empty is an error.
    const std::string* text = element.Attribute(std::string(name));
    if (text == nullptr)
        return defaultValue;
    // 20 digits are enough for the largest 64-bit value, 18446744073709551615. Checking for digits
    // also keeps out "-1", which lexical_cast would wrap round to a huge unsigned number.
    bool valid = !text->empty() && text->size() <= 20;
    for (char c : *text)
        valid = valid && c >= '0' && c <= '9';
    if (valid) {
        try {
            // The digits may still exceed the type: "4294967296" passes the check above but does
            // not fit 32 bits, so the cast throws and the error below is raised.
            return boost::lexical_cast<T>(*text);
        } catch (const boost::bad_lexical_cast&) {
        }
    }
    throw std::invalid_argument(std::string("attribute \"") + name +
                                "\" of \"online\" is not a decimal number: \"" + *text + "\"");
}

// A space figure that does not read is traced and replaced.
std::uint64_t readSpace(const TiXmlElement& element, const char* name, std::uint64_t fallback,
                        const dbg::Log& log)
{
    try {
        // The 0 is for a missing attribute, the fallback for a malformed one. For the total, load
        // passes 1: no attribute gives 0, "12x" gives 1.
        return readNumber<std::uint64_t>(element, name, 0);
    } catch (const std::invalid_argument& e) {
        log << e.what();
        return fallback;
    }
}

} // namespace

OnlineAccount::OnlineAccount()
{
    // A new account has provider 1, whereas load takes 2 when the element names none.
    init(std::wstring(), std::wstring(), 1, false);
}

OnlineAccount::OnlineAccount(const std::wstring& login, const std::wstring& password,
                             std::uint32_t providerID, bool vault)
{
    init(login, password, providerID, vault);
}

OnlineAccount::~OnlineAccount() = default;

void OnlineAccount::init(const std::wstring& login, const std::wstring& password, std::uint32_t providerID,
                         bool vault)
{
    m_login = login;
    // Must come before setPassword, which enciphers with this key.
    m_key = accountKey();
    setPassword(password);
    m_providerID = providerID;
    m_onlineBackupAuto = true;
    m_usedOnlineSpace = 0;
    m_totalOnlineSpace = 0;
    m_vault = vault;
}

void OnlineAccount::setPassword(const std::wstring& password)
{
    std::string clear = tools::narrow(password);
    m_password = tools::stringToHexa(crypt(clear));
    // Wipes the narrow clear copy. OPENSSL_cleanse is used because a plain memset on a dying
    // buffer may be optimised away.
    OPENSSL_cleanse(&clear[0], clear.size());
}

std::wstring OnlineAccount::getPassword() const
{
    std::string clear = decrypt(tools::hexaToString(m_password));
    const std::wstring password = tools::widen(clear);
    OPENSSL_cleanse(&clear[0], clear.size());
    return password;
}

std::shared_ptr<dao::Cypher> OnlineAccount::getCypher() const
{
    auto aes = std::make_shared<encrypt::AES128CryptoAlgorithm>(m_key);
    // Typed pointers fix the signature (buffer, length) handed to boost::bind. Both binds hold the
    // shared pointer, so the algorithm lives as long as the cypher's functions. The local names
    // hide the account's own crypt and decrypt here.
    typedef void (encrypt::AES128CryptoAlgorithm::*InPlace)(unsigned char*, unsigned long);
    const InPlace crypt = &encrypt::AES128CryptoAlgorithm::crypt;
    const InPlace decrypt = &encrypt::AES128CryptoAlgorithm::decrypt;
    using namespace boost::placeholders;
    return std::make_shared<dao::Cypher>(boost::bind(crypt, aes, _1, _2), boost::bind(decrypt, aes, _1, _2),
                                         aes->getChunkSize());
}

std::string OnlineAccount::crypt(const std::string& clear) const
{
    std::string stored;
    auto sink = std::make_shared<dao::MemoryOutputStream>(stored);
    // The stream is told the clear length at the start; decrypt later takes its length from the
    // input stream's getSize.
    auto stream = dao::CypheredStreamFactory::newCypheredOutputStream(getCypher(), sink, clear.size());
    if (!clear.empty())
        stream->write(clear.data(), static_cast<int>(clear.size()));
    return stored;
}

std::string OnlineAccount::decrypt(const std::string& stored) const
{
    auto source = std::make_shared<dao::MemoryInputStream>(stored);
    auto stream = dao::CypheredStreamFactory::newCypheredInputStream(getCypher(), source);
    const unsigned long size = stream->getSize();
    std::string clear(size, '\0');
    unsigned long done = 0;
    // A read may return less than asked. With a size of 20, reads of 16 and 4 complete it; if the
    // second gives 0, done stays at 16 and the check below throws. A size of 0 skips the loop and
    // gives an empty text.
    while (done < size) {
        const int n = stream->read(&clear[done], static_cast<int>(size - done));
        if (n <= 0)
            break;
        done += static_cast<unsigned long>(n);
    }
    if (done != size)
        throw std::runtime_error("OnlineAccount: the stored password is cut short");
    return clear;
}

void OnlineAccount::load(const TiXmlElement& element)
{
    dbg::Log log("load");
    const TiXmlElement* online = element.FirstChildElement(kElement);
    // Without the element the account keeps its present values.
    if (online == nullptr)
        return;
    // Everything is read before anything is assigned.
    const std::wstring login = tools::widen(TiXmlTools::GetElementAttribute(online, "login", "", true));
    const std::string password = TiXmlTools::GetElementAttribute(online, "password", "", true);
    const bool automatic = TiXmlTools::GetElementAttribute(online, "onlineBackupAuto", true);
    // A malformed provider throws out of load with the account still unchanged, while a malformed
    // space figure is merely traced.
    const std::uint32_t providerID = readNumber<std::uint32_t>(*online, "providerID", 2);
    const std::uint64_t used = readSpace(*online, "usedOnlineSpace", 0, log);
    const std::uint64_t total = readSpace(*online, "totalOnlineSpace", 1, log);
    const bool vault = TiXmlTools::GetElementAttribute(online, "vault", false);
    const std::wstring dropFolder =
        tools::widen(TiXmlTools::GetElementAttribute(online, "dropFolder", "", true));
    m_login = login;
    // Taken as stored, without deciphering, so a damaged password shows up when getPassword is
    // called, not here.
    m_password = password;
    m_onlineBackupAuto = automatic;
    m_providerID = providerID;
    m_usedOnlineSpace = used;
    m_totalOnlineSpace = total;
    m_vault = vault;
    m_dropFolder = dropFolder;
}

void OnlineAccount::save(TiXmlElement& element) const
{
    TiXmlElement online(kElement);
    TiXmlTools::SetElementAttribute(&online, "login", m_login);
    TiXmlTools::SetElementAttribute(&online, "password", m_password);
    TiXmlTools::SetElementAttribute(&online, "onlineBackupAuto", m_onlineBackupAuto);
    TiXmlTools::SetElementAttribute(&online, "providerID", m_providerID);
    TiXmlTools::SetElementAttribute(&online, "usedOnlineSpace", m_usedOnlineSpace);
    TiXmlTools::SetElementAttribute(&online, "totalOnlineSpace", m_totalOnlineSpace);
    TiXmlTools::SetElementAttribute(&online, "vault", m_vault);
    TiXmlTools::SetElementAttribute(&online, "dropFolder", m_dropFolder);
    // TinyXML inserts a copy, so the local element may go out of scope. Saving twice into one
    // parent adds a second "online", of which load reads the first.
    element.InsertEndChild(online);
}

bool OnlineAccount::operator==(const OnlineAccount& other) const
{
    // Compares the enciphered texts, so nothing is deciphered. Space figures, vault, drop folder
    // and the automatic flag do not count: new space figures leave two accounts equal.
    return m_login == other.m_login && m_password == other.m_password && m_providerID == other.m_providerID;
}

bool OnlineAccount::operator!=(const OnlineAccount& other) const
{
    return !(*this == other);
}

} // namespace online
} // namespace qx
