#pragma once
// The signature ("oat") every storage request carries.
//
// initialize(method) starts a signature whose values are the account id;
// the request then appends its values (the method word as written, each
// parameter's raw value, "xml", the "rec" value). compute() sorts the
// values bytewise (unsigned; a prefix first; equal values keep their order)
// and signs the text
//     "accountid=" <account id> "\n" "method=" <method in lower case> "\n"
//     <each sorted value> "\n" ...
// with HMAC-SHA1 under the storage partner key: 40 lower-case hexadecimal
// digits. Neither the key nor the signed text is ever traced.
//
// Threads: one signer belongs to one client, used by one request at a time.

#include <string>
#include <vector>

namespace qx {
namespace orbeli {

class BrivekOat {
  public:
    static const std::string ACCOUNTID; // "accountid"
    static const std::string METHOD;    // "method"
    static const std::string ENDOFLINE; // "\n"

    BrivekOat(const std::string& key, const std::string& accountId);
    ~BrivekOat();
    BrivekOat(const BrivekOat&) = delete;
    BrivekOat& operator=(const BrivekOat&) = delete;

    BrivekOat& initialize(const std::string& method);
    BrivekOat& operator<<(const std::string& value);
    // Appended as UTF-8.
    BrivekOat& operator<<(const std::wstring& value);
    std::string compute();

    // HMAC-SHA1 of the text under the key, as lower-case hexadecimal text.
    static std::string hmacsha1(const std::string& key, const std::string& text);

  private:
    std::vector<std::string> values;
    std::string accountId;
    std::string method;
    std::string key;
};

} // namespace orbeli
} // namespace qx
