// The events of the online side as the GUI reads them: one golden XML text
// per event class and the values at their edges.

#include "app/Profile.h"
#include "app/ProfileInfo.h"
#include "online/CreateOnlineAccountBeginEvent.h"
#include "online/CreateOnlineAccountEndEvent.h"
#include "online/GetOnlineAccountSpaceEvent.h"
#include "online/OnlineAccount.h"
#include "online/OnlineBackupBeginEvent.h"
#include "online/OnlineBackupEndEvent.h"
#include "online/OnlineBackupFileFailedEvent.h"
#include "online/OnlineBackupInfoEvent.h"
#include "online/OnlineDropBeginEvent.h"
#include "online/OnlineDropEndEvent.h"
#include "online/OnlineErrorEvent.h"
#include "online/OnlinePreSyncBeginEvent.h"
#include "online/OnlinePreSyncEndEvent.h"
#include "online/OnlinePreSyncInfoEvent.h"
#include "online/SetCredentialEndEvent.h"
#include "options/EmptyTargetfactory.h"
#include "options/FilterFactory.h"
#include "options/HostPropertiesFactory.h"
#include "OnlineTestSupport.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <memory>

using namespace qx::online;
using qx::test::xmlOf;

namespace {

// Serialises the online events through xmlOf and compares each text exactly with the expected one,
// so a change of tag name, element order, escaping or number format shows up as a failure. The
// first test is a table of events and literal texts run by one loop; two lambdas fill the events
// that take their values through setters. The second test nests a whole profile in an event and
// takes the expected inner text from the profile's own save. The tests share no state, so they can
// run in any order.
TEST(OnlineEvents, Goldens)
{
    // Sets all three values whatever the status, so a row can show which of them reach the text:
    // SUCCESS with code 4 and "ignored" is expected to give the status element alone.
    auto accountEnd = [](CreateOnlineAccountEndEvent::Status status, int code, const std::string& message) {
        auto event = std::make_shared<CreateOnlineAccountEndEvent>();
        event->setStatus(status);
        event->setErrorCode(code);
        event->setErrorMessage(message);
        return event;
    };
    // Takes a plain int so that rows can also pass numbers without a status word: 0, 3 and 6 give
    // FAILED, ACCOUNT_FULL and USED, while 9 and -1 must both give UNKNOWN.
    auto credentialEnd = [](int status) {
        auto event = std::make_shared<SetCredentialEndEvent>();
        event->setStatus(static_cast<SetCredentialEndEvent::Status>(status));
        return event;
    };
    // The array takes its size from the rows, so a new case needs no count. Several numbers are
    // chosen to expose narrowing: 5000000000 and 4294967296 do not fit in 32 bits, and the latter
    // would turn into 0 if cut to them. 18446744073709551615 is the largest unsigned 64-bit value
    // and would come out as -1 if printed as signed.
    const struct {
        // Held by the base type so that events of different classes fit in one table.
        std::shared_ptr<qx::events::IEvent> event;
        std::string xml;
    } cases[] = {
        {std::make_shared<OnlinePreSyncBeginEvent>(), "<event type=\"online_pre_sync_begin\" />"},
        {std::make_shared<OnlinePreSyncInfoEvent>(0), "<event type=\"online_pre_sync_info\"><count>0</count></event>"},
        {std::make_shared<OnlinePreSyncInfoEvent>(4294967295u),
         "<event type=\"online_pre_sync_info\"><count>4294967295</count></event>"},
        {std::make_shared<OnlinePreSyncEndEvent>(), "<event type=\"online_pre_sync_end\" />"},
        {std::make_shared<OnlineBackupBeginEvent>(), "<event type=\"online_backup_begin\" />"},
        {std::make_shared<OnlineBackupInfoEvent>(42, 5000000000ull, 18446744073709551615ull, 4294967296ull, 7,
                                                 L"/Users/ann/R\u00e9sum\u00e9 1.txt"),
         "<event type=\"online_backup_info\"><percent>42</percent><bytesCompleted>5000000000</bytesCompleted>"
         "<bytesToTransfer>18446744073709551615</bytesToTransfer><usedOnlineSpace>4294967296</usedOnlineSpace>"
         "<totalOnlineSpace>7</totalOnlineSpace><fileName>/Users/ann/R\xc3\xa9sum\xc3\xa9 1.txt</fileName></event>"},
        {std::make_shared<OnlineBackupEndEvent>(OnlineBackupEndEvent::COMPLETE, "online_backup_end"),
         "<event type=\"online_backup_end\"><status>0</status></event>"},
        {std::make_shared<OnlineBackupEndEvent>(OnlineBackupEndEvent::INTERRUPTED, "online_vault_end"),
         "<event type=\"online_vault_end\"><status>1</status></event>"},
        {std::make_shared<OnlineErrorEvent>("quota", 28),
         "<event type=\"online_backup_error\"><error type=\"quota\"><code>28</code></error></event>"},
        {std::make_shared<OnlineBackupFileFailedEvent>(L"/Users/ann/\u00e9 & <b>.txt", 5),
         "<event type=\"online_backup_error\"><error type=\"filefailed\"><code>5</code><filefailed>"
         "<filepath>/Users/ann/\xc3\xa9 &amp; &lt;b&gt;.txt</filepath></filefailed></error></event>"},
        {std::make_shared<OnlineDropBeginEvent>(), "<event type=\"online_drop_begin\" />"},
        {std::make_shared<OnlineDropEndEvent>(OnlineDropEndEvent::COMPLETE),
         "<event type=\"online_drop_end\"><status>0</status></event>"},
        {std::make_shared<OnlineDropEndEvent>(OnlineDropEndEvent::INTERRUPTED),
         "<event type=\"online_drop_end\"><status>1</status></event>"},
        {std::make_shared<GetOnlineAccountSpaceEvent>(L"5000000000", L"18446744073709551615"),
         "<event type=\"online_space\"><usedonlinespace>5000000000</usedonlinespace>"
         "<totalonlinespace>18446744073709551615</totalonlinespace></event>"},
        {std::make_shared<CreateOnlineAccountBeginEvent>(), "<event type=\"create_online_account_begin_event\" />"},
        // A failure writes its code and message, never an account.
        {[&] {
             // The lambda is called on the spot, because the account has to be set between making
             // the event and placing it in the table.
             auto e = accountEnd(CreateOnlineAccountEndEvent::FAILED, -1, "Orbeli createAccount CURL say : x");
             // Without an account in the event, this row would pass even if failures did write
             // one.
             e->setAccount(std::make_shared<OnlineAccount>(L"a", L"b", 2, false));
             return e;
         }(),
         "<event type=\"create_online_account_end_event\"><status>FAILED</status><errorCode>-1</errorCode>"
         "<errorMessage>Orbeli createAccount CURL say : x</errorMessage></event>"},
        // Success without an account, and a status of no known word.
        {accountEnd(CreateOnlineAccountEndEvent::SUCCESS, 4, "ignored"),
         "<event type=\"create_online_account_end_event\"><status>SUCCESS</status></event>"},
        {accountEnd(static_cast<CreateOnlineAccountEndEvent::Status>(7), 0, ""),
         "<event type=\"create_online_account_end_event\"><status>UNKNOWN</status></event>"},
        {credentialEnd(0), "<event type=\"online_set_credential_end_event\"><status>FAILED</status></event>"},
        {credentialEnd(3), "<event type=\"online_set_credential_end_event\"><status>ACCOUNT_FULL</status></event>"},
        {credentialEnd(6), "<event type=\"online_set_credential_end_event\"><status>USED</status></event>"},
        {credentialEnd(9), "<event type=\"online_set_credential_end_event\"><status>UNKNOWN</status></event>"},
        {credentialEnd(-1), "<event type=\"online_set_credential_end_event\"><status>UNKNOWN</status></event>"},
    };
    // EXPECT_EQ does not end the test, so one run reports every row that differs.
    for (const auto& c : cases) {
        // All rows fail at the same source line; the trace adds the expected text, which tells
        // them apart.
        SCOPED_TRACE(c.xml);
        EXPECT_EQ(xmlOf(*c.event), c.xml);
    }
}

// Checks where the event puts the profile, directly after the status and with no wrapper around
// it. The profile's own format is not spelled out here, so a change to it does not break the
// comparison.
TEST(OnlineEvents, CredentialEndWithTheProfile)
{
    auto profile = std::make_shared<qx::app::Profile>(
        std::make_shared<qx::options::EmptyTargetfactory>(), std::make_shared<qx::options::FilterFactory>(),
        L"Work", std::make_shared<qx::options::HostPropertiesFactory>(L"disk-1"), nullptr, "MORVANEONLINE");
    // The account goes in before either text is made, because the login is looked for in the
    // event's text at the end.
    profile->getProfileInfo()->setOnlineAccount(std::make_shared<OnlineAccount>(L"ann@example.com", L"pw", 2, false));
    SetCredentialEndEvent event;
    event.setStatus(SetCredentialEndEvent::SUCCESS);
    event.setProfile(profile);

    // The name is given here and save fills in the rest, so it has to match the tag the event uses
    // for its profile.
    TiXmlElement own("profile");
    profile->save(own);
    TiXmlPrinter printer;
    // Stream printing leaves out indentation and line breaks; with them the printed profile could
    // not match the event's unbroken text.
    printer.SetStreamPrinting();
    own.Accept(&printer);
    const std::string text = xmlOf(event);
    EXPECT_EQ(text, "<event type=\"online_set_credential_end_event\"><status>SUCCESS</status>" + printer.Str() +
                        "</event>");
    // Both sides above come from the same save, so they would still agree if it dropped the
    // account. This literal attribute catches that.
    EXPECT_NE(text.find("<online login=\"ann@example.com\""), std::string::npos);
}

} // namespace
