/*
 * Supplies the service addresses, the user agent and the partner keys, and checks the root of XML
 * answers. Addresses and the partner id come from the product's translated resources. Keys come
 * from a file in the application bundle, read into a shared table when a key is first asked for;
 * pk joins three pieces from it and decodes them.
 */
#include "orbeli/OrbeliUtils.h"

#include "coreres/CoreRes.h"
#include "dbg/Log.h"
#include "tools/Base64.h"
#include "tools/FileSystemTools.h"
#include "tools/Strings.h"
#include "tools/SystemTools.h"

#include <openssl/crypto.h>
#include <tinyxml.h>

#include <boost/filesystem.hpp>

#include <fstream>
#include <mutex>
#include <stdexcept>

namespace qx {
namespace orbeli {

const char* const OrbeliUtils::kKeyFileName = "partnerkeys.txt";

namespace {

// Guards s_table, both while it is filled and while it is searched.
std::mutex s_tableMutex;
std::map<std::wstring, std::string> s_table;

const std::streamsize kMaxKeyFileSize = 64 * 1024;

} // namespace

std::wstring OrbeliUtils::backupValue(const std::wstring& key)
{
    return coreres::CoreRes::translate(key, L"APPALIAS", L"BACKUP");
}

// The base address and the page name are joined as they are, so the resource value must end with
// its own "/".
std::string OrbeliUtils::getAccountServiceURL()
{
    return tools::narrow(backupValue(L"ORBELI_SERVICE_BASE_URL")) + "partners.do?";
}

std::string OrbeliUtils::getStorageServiceURL()
{
    return tools::narrow(backupValue(L"BRIVEK_SERVICE_BASE_URL")) + "ws";
}

std::string OrbeliUtils::getSoapEndPoint()
{
    return tools::narrow(backupValue(L"BRIVEK_SERVICE_BASE_URL")) + "ws-storage/EndPointImpl";
}

std::string OrbeliUtils::getUserAgent()
{
    using coreres::CoreRes;
    const std::wstring text = CoreRes::translate(L"PRODUCTNAME") + L" " + backupValue(L"QX_PRODUCT_ID") + L" " +
                              tools::SystemTools::getOSName();
    return tools::narrow(CoreRes::removeRegistered(CoreRes::removeTrademark(text)));
}

std::string OrbeliUtils::storagePK()
{
    return pk("storage");
}

std::string OrbeliUtils::webPK()
{
    return pk("web");
}

void OrbeliUtils::resetForTesting()
{
    std::lock_guard<std::mutex> lock(s_tableMutex);
    s_table.clear();
}

// The caller holds s_tableMutex. When no file can be used the table stays empty, so the next key
// request tries again.
void OrbeliUtils::initialize(std::map<std::wstring, std::string>& table)
{
    dbg::Log log("initialize");
    const std::wstring bundle = tools::FileSystemTools::getApplicationBinaryPath();
    if (bundle.empty()) {
        log << "no application bundle, no partner keys";
        return;
    }
    const boost::filesystem::path file =
        boost::filesystem::path(bundle) / "Contents" / "Resources" / kKeyFileName;
    boost::system::error_code ec;
    // On error file_size returns the largest possible value, so a file whose size can't be read
    // counts as missing, like one above 65536 bytes.
    if (!boost::filesystem::is_regular_file(file, ec) || boost::filesystem::file_size(file, ec) > kMaxKeyFileSize) {
        log << "no partner key file";
        return;
    }
    std::ifstream in(file.string(), std::ios::binary);
    int lineNumber = 0;
    for (std::string line; std::getline(in, line);) {
        ++lineNumber;
        // The stream is binary, so a CRLF file leaves a carriage return that would otherwise
        // become part of the value.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        const std::size_t tab = line.find('\t');
        // A line without a tab gets an empty name and is skipped below, so the substr after the
        // tab never works from npos.
        const std::wstring name = tab == std::string::npos ? std::wstring() : tools::widen(line.substr(0, tab));
        if (name.empty() || name == L"???") {
            log << "partner key file: line " << lineNumber << " skipped";
            continue;
        }
        // "webPK1X", a tab and "3031" store "3031" under "webPK1X". A later line with the same
        // name replaces the earlier value.
        table[name] = line.substr(tab + 1);
    }
    log << "partner key pieces = " << table.size();
}

bool OrbeliUtils::uncrypt(const std::string& text, std::string& key)
{
    unsigned char buffer[64] = {0};
    const int length = tools::b64_pton(text.c_str(), static_cast<int>(text.size()), buffer, sizeof buffer);
    // At most 63 decoded bytes are accepted, so the zeroed buffer keeps a final zero byte for the
    // assign below, which reads up to the first zero.
    if (length < 0 || length >= static_cast<int>(sizeof buffer)) {
        OPENSSL_cleanse(buffer, sizeof buffer);
        return false;
    }
    key.assign(reinterpret_cast<const char*>(buffer));
    OPENSSL_cleanse(buffer, sizeof buffer);
    return true;
}

std::string OrbeliUtils::pk(const std::string& name)
{
    const std::wstring partner = backupValue(L"ORBELI_PARTNER_ID");
    if (partner.find(coreres::CoreRes::getUnknownValue()) != std::wstring::npos)
        throw std::invalid_argument("partnerID not found" + tools::narrow(partner));
    // Used in error texts only; the "x" stands where the piece digit would be.
    const std::string label = name + "PKx" + tools::narrow(partner);
    std::string joined;
    {
        std::lock_guard<std::mutex> lock(s_tableMutex);
        if (s_table.empty())
            initialize(s_table);
        for (const wchar_t piece : {L'1', L'2', L'3'}) {
            // For name "web", piece 1 and partner "X" the entry is "webPK1X".
            const auto found = s_table.find(tools::widen(name) + L"PK" + piece + partner);
            if (found == s_table.end())
                throw std::invalid_argument("key not found : " + label);
            joined += found->second;
        }
    }
    // The pieces are joined before decoding: "51", "554a" and "44" make "51554a44", which is the
    // text "QUJD" and, from base64, the key "ABC".
    const std::string base64 = tools::hexaToString(joined);
    std::string key;
    if (base64.empty() || !uncrypt(base64, key) || key.empty())
        throw std::invalid_argument("bad key : " + label);
    return key;
}

const TiXmlElement* OrbeliUtils::answerRoot(const TiXmlDocument& document, const char* name)
{
    const TiXmlElement* element = document.RootElement();
    // Null also covers a document without a root. The element belongs to the document and must not
    // outlive it.
    return element && element->ValueStr() == name ? element : nullptr;
}

} // namespace orbeli
} // namespace qx
