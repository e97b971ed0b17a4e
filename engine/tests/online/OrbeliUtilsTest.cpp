// What the online client shares: addresses and user agent from the
// configuration, partner keys from the installation's key file, and the
// account service's exception.
// ctest-label: integration

#include "orbeli/OrbeliUtils.h"

#include "coreres/CoreRes.h"
#include "online/OnlineBackupException.h"
#include "support/OnlineTestInstallation.h"
#include "support/ScopedMetaTag.h"
#include "tools/Strings.h"
#include "OnlineTestSupport.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

using qx::coreres::CoreRes;
using qx::online::OnlineBackupException;
using qx::orbeli::OrbeliUtils;
using qx::test::OnlineTestInstallation;
using qx::test::ScopedMetaTag;
using qx::test::outcomeOf;

namespace {

// Reads the addresses before and after they are configured, and the user agent under two
// application aliases.
TEST(OrbeliUtils, AddressesAndUserAgent)
{
    OnlineTestInstallation installation;
    // The product's defaults are placeholders that reach nobody.
    EXPECT_EQ(OrbeliUtils::getAccountServiceURL(), "https://accounts.orbeli.example/partners.do?");
    // The storage address and the SOAP end point below differ in path, so one cannot stand in for
    // the other.
    EXPECT_EQ(OrbeliUtils::getStorageServiceURL(), "https://storage.brivek.example/ws");
    EXPECT_EQ(OrbeliUtils::getSoapEndPoint(), "https://storage.brivek.example/ws-storage/EndPointImpl");
    // The first address is for the account service, the second for storage. Paths are appended
    // directly, so a configured address has to end in a slash: ".../a/" gives
    // ".../a/partners.do?".
    installation.pointAt("https://127.0.0.1:1/a/", "https://127.0.0.1:2/s/");
    EXPECT_EQ(OrbeliUtils::getAccountServiceURL(), "https://127.0.0.1:1/a/partners.do?");
    EXPECT_EQ(OrbeliUtils::getStorageServiceURL(), "https://127.0.0.1:2/s/ws");

    // Looked up as the backup application, whichever application runs; the
    // trademark sign taken out.
    {
        ScopedMetaTag alias(L"APPALIAS", L"BACKUP");
        EXPECT_EQ(OrbeliUtils::getUserAgent(), "Orbeli Backup 3 mac");
    }
    {
        ScopedMetaTag alias(L"APPALIAS", L"MANAGER");
        EXPECT_EQ(OrbeliUtils::getUserAgent(), "Orbeli Backup Manager 3 mac");
    }
}

// Writes one key file after another and reads the key back. Each read reflects the newest file and
// partner tag, so nothing is kept from an earlier row.
TEST(OrbeliUtils, PartnerKeysFromTheirPieces)
{
    OnlineTestInstallation installation;
    EXPECT_EQ(OrbeliUtils::webPK(), OnlineTestInstallation::kWebKey);
    EXPECT_EQ(OrbeliUtils::storagePK(), OnlineTestInstallation::kStorageKey);

    // A key lies in three lines, webPK1 to webPK3 followed by the partner's name, each with a tab
    // and hexadecimal text.
    const std::string nimra = OnlineTestInstallation::keyFileLines("web", "NIMRA", "nimra's key");
    // The hexadecimal text decodes to Base64: 41 is "A" and valid, while 21 is "!", which Base64
    // does not have, so that row gives a bad key. Pieces are found by name in any order, and a
    // line without a tab is skipped.
    const struct {
        const char* label;
        std::string file;
        const char* partner; // ORBELI_PARTNER_ID meta tag; "" for the product line's
        const char* outcome;
    } cases[] = {
        {"another partner's key", "# comment\r\n\n" + nimra, "NIMRA", "nimra's key"},
        {"no file", "", "", "invalid: key not found : webPKxMORVANE"},
        {"a piece missing", nimra.substr(0, nimra.rfind("webPK3")), "NIMRA", "invalid: key not found : webPKxNIMRA"},
        {"pieces in any order", nimra.substr(nimra.rfind("webPK3")) + nimra.substr(0, nimra.rfind("webPK3")),
         "NIMRA", "nimra's key"},
        {"not hexadecimal", "webPK1NIMRA\tzz\nwebPK2NIMRA\t41\nwebPK3NIMRA\t41\n", "NIMRA",
         "invalid: bad key : webPKxNIMRA"},
        {"not Base64", "webPK1NIMRA\t21\nwebPK2NIMRA\t21\nwebPK3NIMRA\t21\n", "NIMRA",
         "invalid: bad key : webPKxNIMRA"},
        {"a line without tab", "webPK1NIMRA 41\n" + nimra, "NIMRA", "nimra's key"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        installation.writeKeyFile(c.file);
        // Lives for one round only, so the next row starts from the product line's own partner
        // again.
        ScopedMetaTag partner(L"ORBELI_PARTNER_ID", qx::tools::widen(c.partner));
        std::string key;
        const std::string outcome = outcomeOf([&] { key = OrbeliUtils::webPK(); });
        // On success the key itself is compared, since "ok" alone would not show that the pieces
        // were put together correctly.
        EXPECT_EQ(outcome == "ok" ? key : outcome, c.outcome);
    }

    // A product line without partner id.
    std::string outcome;
    {
        ScopedMetaTag branding(L"BRANDING", L"QUILLET");
        outcome = outcomeOf([] { OrbeliUtils::storagePK(); });
    }
    EXPECT_EQ(outcome.substr(0, 28), "invalid: partnerID not found");
    // The message also quotes the value that stands for an unknown entry, which is why only its
    // start is compared above.
    EXPECT_NE(outcome.find(qx::tools::narrow(CoreRes::getUnknownValue())), std::string::npos) << outcome;
}

// Covers the mapping from the service's code words to numbers, and how the exception presents
// itself as text and as XML.
TEST(OnlineBackupException, CodesAndText)
{
    // Matching is case-sensitive, so "account_expired" falls to 7 like the empty word and any
    // unknown one.
    const struct {
        const char* word;
        int code;
    } cases[] = {
        {"MISSING_PARAMETER", 1},  {"INVALID_PARAMETER", 2},      {"INTERNAL_ERROR", 3},
        {"ACCOUNT_ALREADY_EXISTS", 4}, {"ACCOUNT_DOES_NOT_EXIST", 5}, {"ACCOUNT_EXPIRED", 6},
        {"WAITING_FOR_SLA", 9},    {"account_expired", 7},        {"", 7},
        {"SOMETHING_ELSE", 7},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OnlineBackupException::codeOf(c.word), c.code) << c.word;

    const OnlineBackupException e("logout", 6);
    EXPECT_STREQ(e.what(), "logout\ncode: 6");
    EXPECT_EQ(e.getErrorCode(), 6);
    TiXmlElement element("error");
    // save writes the code as an attribute of an element that the caller supplies and owns.
    e.save(&element);
    EXPECT_STREQ(element.Attribute("code"), "6");
}

} // namespace
