#pragma once
// What every part of the online client shares: the addresses of the account
// and storage services, the HTTP user agent, and the two partner keys.
//
// Addresses and ids are configuration values (coreres::CoreRes), looked up
// with the meta tag APPALIAS set to "BACKUP" for that one lookup, whichever
// application of the product line runs; a meta tag of the key's own name
// overrides them (that is how tests reach a loopback service).
//
// Partner keys: each key is built at run time from three pieces of
// hexadecimal text found in the installation's key file
// (<bundle>/Contents/Resources/partnerkeys.txt, one "name<TAB>piece" per
// line, "#" starting a comment). A piece is named after the key, "PK", the
// piece number and the partner id ("storagePK1MORVANE", "webPK3NIMRA"). The
// three pieces joined are the hexadecimal form of the key's Base64 text; the
// key is the decoded bytes up to the first zero byte (at most 63). Keys are
// never stored whole and never traced.
//
// Threads: any. The piece table is filled once, on the first use that finds
// the file, under its own mutex, and only read after that.

#include <map>
#include <string>

class TiXmlDocument;
class TiXmlElement;

namespace qx {
namespace orbeli {

class OrbeliUtils {
  public:
    OrbeliUtils() = delete;

    // The root element of a service's answer when it is named `name`, else
    // nullptr.
    static const TiXmlElement* answerRoot(const TiXmlDocument& document, const char* name);
    // ORBELI_SERVICE_BASE_URL + "partners.do?".
    static std::string getAccountServiceURL();
    // BRIVEK_SERVICE_BASE_URL + "ws".
    static std::string getStorageServiceURL();
    // BRIVEK_SERVICE_BASE_URL + "ws-storage/EndPointImpl".
    static std::string getSoapEndPoint();
    // PRODUCTNAME, QX_PRODUCT_ID and the platform name, blank-separated,
    // without trademark and registered signs; UTF-8.
    static std::string getUserAgent();

    // The storage partner key (signs the storage requests) and the account
    // partner key (signs the account requests). std::invalid_argument
    // "partnerID not found<text>" when the product line has no partner id,
    // "key not found : <name>PKx<partner id>" when a piece is missing,
    // "bad key : <name>PKx<partner id>" when the pieces do not decode.
    static std::string storagePK();
    static std::string webPK();

    static const char* const kKeyFileName; // "partnerkeys.txt"

    // Forgets the piece table, so the next use reads the key file again.
    static void resetForTesting();

  private:
    static std::string pk(const std::string& name);
    static void initialize(std::map<std::wstring, std::string>& table);
    // Base64 text to the key: the decoded bytes up to the first zero byte;
    // false when the text does not decode into 64 bytes.
    static bool uncrypt(const std::string& text, std::string& key);
    static std::wstring backupValue(const std::wstring& key);
};

} // namespace orbeli
} // namespace qx
