// The online backup's event factory and its item events as the GUI reads
// them: one golden XML text per event, the vault's end, the interrupted end.

#include "online/OnlineBackupEventFactory.h"
#include "online/OnlineBackupItemEvent.h"
#include "online/OnlineDropItemEvent.h"
#include "OnlineTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

using qx::engine::AbstractSyncItemEvent;
using qx::online::OnlineBackupEventFactory;
using qx::online::OnlineBackupItemEvent;
using qx::online::OnlineDropItemEvent;
using qx::test::xmlOf;

namespace {

// Asks OnlineBackupEventFactory for its events and compares their XML with literal texts. The
// first test takes two factories through the events of a run, then interrupts both and asks again;
// the order of its lines matters, since setInterrupted changes what later end events say. The
// second test checks item events in a table, some made by a factory and some built directly.
TEST(OnlineSyncEvents, FactoryGoldens)
{
    // The flag picks the type word of the end event, online_backup_end for false and
    // online_vault_end for true. The pre-sync begin event is expected to be the same for both.
    OnlineBackupEventFactory backup(false), vault(true);
    EXPECT_EQ(xmlOf(*backup.preSyncBeginEvent()), "<event type=\"online_pre_sync_begin\" />");
    EXPECT_EQ(xmlOf(*backup.preSyncInfoEvent(0)), "<event type=\"online_pre_sync_info\"><count>0</count></event>");
    EXPECT_EQ(xmlOf(*backup.preSyncEndEvent()), "<event type=\"online_pre_sync_end\" />");
    EXPECT_EQ(xmlOf(*backup.syncBeginEvent()), "<event type=\"online_backup_begin\" />");
    // Has to stand before setInterrupted, after which a new end event carries status 1.
    EXPECT_EQ(xmlOf(*backup.syncEndEvent()), "<event type=\"online_backup_end\"><status>0</status></event>");
    EXPECT_EQ(xmlOf(*vault.syncEndEvent()), "<event type=\"online_vault_end\"><status>0</status></event>");
    EXPECT_EQ(xmlOf(*vault.preSyncBeginEvent()), "<event type=\"online_pre_sync_begin\" />");
    // An emitter made before the stop keeps its event; one made after says 1.
    const auto before = backup.syncEndEventEmitter({});
    backup.setInterrupted();
    vault.setInterrupted();
    EXPECT_EQ(xmlOf(*before->getEvent()), "<event type=\"online_backup_end\"><status>0</status></event>");
    EXPECT_EQ(xmlOf(*backup.syncEndEventEmitter({})->getEvent()),
              "<event type=\"online_backup_end\"><status>1</status></event>");
    // The interrupted status is checked by both routes: through an emitter for the backup, by the
    // direct call for the vault.
    EXPECT_EQ(xmlOf(*vault.syncEndEvent()), "<event type=\"online_vault_end\"><status>1</status></event>");
    // A begin event has no status, so the stop must leave its text as it was.
    EXPECT_EQ(xmlOf(*backup.syncBeginEventEmitter({})->getEvent()), "<event type=\"online_backup_begin\" />");
}

// The deviceId element is expected only when a fourth argument is given, and then between id and
// status. Drop items carry no id and put the uri before the status.
TEST(OnlineSyncEvents, ItemGoldens)
{
    OnlineBackupEventFactory factory(false);
    const struct {
        std::shared_ptr<qx::events::IEvent> event;
        // Text arguments are already UTF-8 here, so the bytes C3 A9 pass through unchanged while &
        // and < become entities. The last row casts 16, which has no status word, and expects
        // UNKNOWN.
        std::string xml;
    } cases[] = {
        {factory.syncItemEvent("OHRFS:/A.TXT/", AbstractSyncItemEvent::BACKINGUP, "/a.txt"),
         "<event type=\"online_backup_item_event\"><id>OHRFS:/A.TXT/</id><status>BACKINGUP</status>"
         "<uri>/a.txt</uri></event>"},
        {factory.syncItemEvent("OHRFS:/A.TXT/", AbstractSyncItemEvent::BACKEDUP, "/a.txt", "OSRFS:/A.TXT/"),
         "<event type=\"online_backup_item_event\"><id>OHRFS:/A.TXT/</id><deviceId>OSRFS:/A.TXT/</deviceId>"
         "<status>BACKEDUP</status><uri>/a.txt</uri></event>"},
        {std::make_shared<OnlineBackupItemEvent>("OHRFS:/\xc3\x89/", AbstractSyncItemEvent::HASH_DIFFERS,
                                                 "/\xc3\xa9 & <x>"),
         "<event type=\"online_backup_item_event\"><id>OHRFS:/\xc3\x89/</id><status>HASH_DIFFERS</status>"
         "<uri>/\xc3\xa9 &amp; &lt;x&gt;</uri></event>"},
        {std::make_shared<OnlineDropItemEvent>("/Drop/a b.txt", AbstractSyncItemEvent::ERROR_DISK_FULL),
         "<event type=\"online_drop_item_event\"><uri>/Drop/a b.txt</uri><status>ERROR_DISK_FULL</status></event>"},
        {std::make_shared<OnlineDropItemEvent>("/x", AbstractSyncItemEvent::INTERRUPTED),
         "<event type=\"online_drop_item_event\"><uri>/x</uri><status>INTERRUPTED</status></event>"},
        {std::make_shared<OnlineDropItemEvent>("/x", static_cast<AbstractSyncItemEvent::Status>(16)),
         "<event type=\"online_drop_item_event\"><uri>/x</uri><status>UNKNOWN</status></event>"},
    };
    for (const auto& c : cases) {
        // Names the failing row, as the rows share one assertion.
        SCOPED_TRACE(c.xml);
        EXPECT_EQ(xmlOf(*c.event), c.xml);
    }
}

} // namespace
