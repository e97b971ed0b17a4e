/*
 * Collects the values of one request and signs them, sorted, with HMAC-SHA1. Each signature starts
 * with initialize, which sets the method and drops the values of the previous request; the <<
 * operators then append, and compute signs what has gathered.
 */
#include "orbeli/BrivekOat.h"

#include "tools/Hmac.h"
#include "tools/Strings.h"

#include <openssl/crypto.h>

#include <algorithm>

namespace qx {
namespace orbeli {

const std::string BrivekOat::ACCOUNTID = "accountid";
const std::string BrivekOat::METHOD = "method";
const std::string BrivekOat::ENDOFLINE = "\n";

BrivekOat::BrivekOat(const std::string& key_, const std::string& accountId_) : accountId(accountId_), key(key_)
{
}

BrivekOat::~BrivekOat()
{
    // The key's bytes are overwritten before the string frees them; an empty key has none to
    // overwrite.
    if (!key.empty())
        OPENSSL_cleanse(&key[0], key.size());
}

BrivekOat& BrivekOat::initialize(const std::string& method_)
{
    method = method_;
    values.assign(1, accountId);
    return *this;
}

BrivekOat& BrivekOat::operator<<(const std::string& value)
{
    values.push_back(value);
    return *this;
}

BrivekOat& BrivekOat::operator<<(const std::wstring& value)
{
    values.push_back(tools::narrow(value));
    return *this;
}

std::string BrivekOat::compute()
{
    // std::string compares through char_traits<char>, which orders bytes as
    // unsigned values.
    std::stable_sort(values.begin(), values.end());
    std::string lower = method;
    // Only A to Z change, whatever the locale.
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    std::string text = ACCOUNTID + "=" + accountId + ENDOFLINE + METHOD + "=" + lower + ENDOFLINE;
    // The account id is among these values too, so it occurs twice in the signed text.
    for (const std::string& value : values)
        text += value + ENDOFLINE;
    const std::string signature = hmacsha1(key, text);
    OPENSSL_cleanse(&text[0], text.size());
    return signature;
}

std::string BrivekOat::hmacsha1(const std::string& key, const std::string& text)
{
    return tools::stringToHexa(tools::Hmac::sha1(key, text));
}

} // namespace orbeli
} // namespace qx
