// ctest-label: integration
// The events of a run as the host reads them, the item triple, the type
// predicate of sync actions, and how an action's events replace each other.
#include "actions/ActionIs.h"
#include "actions/ActionTestSupport.h"
#include "actions/EventEmitterAction.h"
#include "actions/TransactionBeginAction.h"
#include "actions/TransactionEndAction.h"
#include "actions/TransactionFinalEndAction.h"
#include "app/DaoRegistry.h"
#include "backup/BackupAction01.h"
#include "backup/BackupAction10.h"
#include "backup/BackupAction11.h"
#include "engine/PreSyncInfoEvent.h"
#include "engine/SafeSyncAction.h"
#include "engine/SyncEndEvent.h"
#include "engine/SyncItemEvent.h"
#include "engine/TransactedSyncEngine.h"
#include "engine/ListDao.h"
#include "engine/RunSupport.h"
#include "filedao/File.h"
#include "sync/SyncAction100.h"
#include "sync/SyncAction111.h"
#include "sync/SyncEventFactory.h"

#include <gtest/gtest.h>

using namespace qxtest;
using qx::engine::AbstractSyncItemEvent;
using qx::engine::ItemTriple;
using qx::test::xmlOf;

// These tests check the XML and words of sync events, the registry that DAOs are looked up in, the
// checks that sync actions make on their host, snapshot and device slots, and the merging of an
// action's events in the queue. None of them starts a worker: factories and actions are called
// directly, so results can be read right after each call. Where real items are needed, a
// TestProfile registers its three DAOs in the shared registry and the item comes from a walk of
// its host DAO.
TEST(SyncEvents, WriteWhatTheHostParses)
{
    qx::sync::SyncEventFactory factory;
    // Status numbers past the known ones, 2 for the end and 16 for an item, must come out as
    // UNKNOWN. The deviceId element appears only in the case that passes a fourth argument, and
    // markup characters in ids and URIs must be escaped.
    struct Case {
        std::shared_ptr<qx::events::IEvent> event;
        std::string xml;
    } cases[] = {
        {factory.preSyncBeginEvent(), "<event type=\"presync_begin\" />"},
        {factory.preSyncInfoEvent(12), "<event type=\"presync_info\"><count>12</count></event>"},
        {factory.preSyncEndEvent(), "<event type=\"presync_end\" />"},
        {factory.syncBeginEvent(), "<event type=\"sync_begin\" />"},
        {factory.syncEndEvent(), "<event type=\"sync_end\"><status>COMPLETE</status></event>"},
        {std::make_shared<qx::engine::SyncEndEvent>(static_cast<qx::engine::SyncEndEvent::Status>(2)),
         "<event type=\"sync_end\"><status>UNKNOWN</status></event>"},
        {factory.syncItemEvent("X:/A/", AbstractSyncItemEvent::BACKEDUP, "/a"),
         "<event type=\"sync_item\"><id>X:/A/</id><status>BACKEDUP</status><uri>/a</uri></event>"},
        {factory.syncItemEvent("X:/A/", AbstractSyncItemEvent::UPDATED, "/a", "S:/A/"),
         "<event type=\"sync_item\"><id>X:/A/</id><deviceId>S:/A/</deviceId><status>UPDATED</status>"
         "<uri>/a</uri></event>"},
        {factory.syncItemEvent("X:/&/", static_cast<AbstractSyncItemEvent::Status>(16), "/<&>"),
         "<event type=\"sync_item\"><id>X:/&amp;/</id><status>UNKNOWN</status><uri>/&lt;&amp;&gt;</uri></event>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.xml, xmlOf(*c.event));
    // The factory keeps this state and uses it for the end event made next; the COMPLETE one in
    // the table was built before this call.
    factory.setInterrupted();
    EXPECT_EQ("<event type=\"sync_end\"><status>INTERRUPTED</status></event>", xmlOf(*factory.syncEndEvent()));
    // Listed in the numeric order of the enum, since the loop below casts the index to a status.
    // The sixteen words cover 0 to 15, which is why 16 serves as the unknown value above.
    const char* words[] = {"ERROR",    "NOP",        "BACKINGUP",          "BACKEDUP",     "UPDATING",   "UPDATED",
                           "DELETING", "DELETED",    "FILTERED",           "MOVING",       "MOVED",      "ERROR_DISK_FULL",
                           "ERROR_HASH", "ERROR_HASH_EXCEEDED", "HASH_DIFFERS", "INTERRUPTED"};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(words[i], AbstractSyncItemEvent::getStatusStringEvent(static_cast<AbstractSyncItemEvent::Status>(i)));
}

// The size is taken when the event is made, from the registered file DAO's
// cached item; folders, unknown items, unknown DAOs and ids without a colon
// have none.
TEST(SyncEvents, CarryTheSizeOfARegisteredFileAsItWasWhenMade)
{
    // Its constructor registers the DAO under "HPFS" in the shared registry, and that name is the
    // prefix of the ids below.
    TestProfile profile;
    writeFile(profile.home + "/a.txt", "12345");
    boost::filesystem::create_directories(profile.home + "/d");
    const std::string fileId = walkId(*profile.host, profile.home + "/a.txt");
    const std::string folderId = walkId(*profile.host, profile.home + "/d");
    qx::sync::SyncEventFactory factory;
    // Made while the file holds 5 bytes. The rewrite to 10 bytes follows, so a size read only on
    // saving would show up as 10 instead of 5.
    const auto made = factory.syncItemEvent("HPFS:" + fileId, AbstractSyncItemEvent::BACKEDUP, "u");
    writeFile(profile.home + "/a.txt", "1234567890"); // later changes do not reach the event
    // The "NOPE" case uses the id of a real file, so only the unknown DAO name can be the reason
    // for the missing size.
    struct Case {
        std::string id;
        std::string dataSize;
    } cases[] = {{"HPFS:" + folderId, ""},
                 {"HPFS:/NOT/THERE/", ""},
                 {"NOPE:" + fileId, ""},
                 {"HPFS", ""}};
    // Only the tail is compared, because the id holds the path of a temporary folder that differs
    // from run to run.
    EXPECT_NE(std::string::npos, xmlOf(*made).find("<uri>u</uri><dataSize>5</dataSize></event>"));
    for (const Case& c : cases)
        EXPECT_EQ(std::string::npos, xmlOf(*factory.syncItemEvent(c.id, AbstractSyncItemEvent::NOP, "u")).find("dataSize"))
            << c.id;
}

TEST(SyncEvents, TheRegistryHoldsOneDaoPerIdentifier)
{
    // A registry of its own, apart from the shared instance that the profile registers in. That is
    // why "HPFS" is not found at first although the profile already exists.
    qx::app::DaoRegistry registry;
    TestProfile profile;
    EXPECT_FALSE(registry.getDao(L"HPFS"));
    registry.registerDao(profile.host);
    EXPECT_EQ(profile.host, registry.getDao(L"HPFS"));
    // A second DAO with the same identifier takes the place of the first without an error, and one
    // unregister then leaves nothing under that name.
    auto other = std::make_shared<qx::diskfiledao::HostFileDao>(L"HPFS", profile.rule, false, false);
    registry.registerDao(other);
    EXPECT_EQ(other, registry.getDao(L"HPFS"));
    registry.unregisterDao(L"HPFS");
    EXPECT_FALSE(registry.getDao(L"HPFS"));
    EXPECT_THROW(registry.registerDao(nullptr), std::invalid_argument);
}

TEST(SyncItems, OneEmptyValueFillsAllThreeSlots)
{
    // The pointer type is spelled out so that a single empty value is passed, not three separate
    // ones.
    const ItemTriple empty{std::shared_ptr<qx::dao::IBusinessObject>()};
    EXPECT_FALSE(empty.host);
    EXPECT_FALSE(empty.snapshot);
    EXPECT_FALSE(empty.device);
}

TEST(SyncItems, TheSyncActionPredicateTakesWrappedAndBackupActionsOnly)
{
    TestProfile profile;
    writeFile(profile.home + "/a", "a");
    const auto item = walkItem(*profile.host, profile.home + "/a");
    const auto events = std::make_shared<qx::events::EventQueue>();
    const auto factory = std::make_shared<qx::sync::SyncEventFactory>();
    const auto daos = profile.daos();
    // The same host item also fills the snapshot slot. That is enough here, because the actions
    // are only constructed, never executed, and their constructors look at which slots are filled.
    const ItemTriple hostOnly(item, nullptr, nullptr), both(item, item, nullptr), mirrorOnly(nullptr, item, nullptr);
    const qx::actions::ActionIs<qx::engine::ISyncAction> isSync;
    // The last entry wraps a plain action; it counts as a sync action through its wrapper.
    const std::shared_ptr<qx::actions::IAction> yes[] = {
        std::make_shared<qx::backup::BackupAction10>(events, factory, hostOnly, daos, true, 1),
        std::make_shared<qx::backup::BackupAction11>(events, factory, both, daos, true, 1),
        std::make_shared<qx::backup::BackupAction01>(events, factory, mirrorOnly, daos, false, 0),
        std::make_shared<qx::engine::SafeSyncAction>(events, factory, std::make_shared<qx::actions::ActionQueue>(),
                                                     qx::test::action([] {}))};
    // The end event's emitter and the transaction marks are actions too, but the predicate must
    // turn them down.
    const std::shared_ptr<qx::actions::IAction> no[] = {
        factory->syncEndEventEmitter({}), std::make_shared<qx::actions::TransactionBeginAction>(),
        std::make_shared<qx::actions::TransactionEndAction>(),
        std::make_shared<qx::actions::TransactionFinalEndAction>()};
    for (const auto& a : yes)
        EXPECT_TRUE(isSync(a));
    for (const auto& a : no)
        EXPECT_FALSE(isSync(a));
}

TEST(SyncItems, ActionsRefuseEntriesThatDoNotFit)
{
    TestProfile profile;
    writeFile(profile.home + "/a", "a");
    const auto i = walkItem(*profile.host, profile.home + "/a");
    const auto events = std::make_shared<qx::events::EventQueue>();
    const auto f = std::make_shared<qx::sync::SyncEventFactory>();
    const auto d = profile.daos();
    // A typed null for the empty slots, which keeps the triples below short.
    const std::shared_ptr<qx::dao::IBusinessObject> n;
    // Each constructor call is wrapped in a function so that it throws inside the try block, not
    // while the table is built. In these cases a 1 in the class name means that the slot must be
    // filled and a 0 that it must be empty, in the order host, snapshot, device. With all slots
    // empty, BackupAction01 gets past its host check and fails on the snapshot.
    struct Case {
        std::function<void()> make;
        std::string message;
    } cases[] = {
        {[&] { qx::backup::BackupAction01(events, f, ItemTriple(i, i, n), d, false, 0); }, "SyncItem host must be null"},
        {[&] { qx::backup::BackupAction01(events, f, ItemTriple(n, n, n), d, false, 0); },
         "SyncItem snapshot must not be null"},
        {[&] { qx::backup::BackupAction10(events, f, ItemTriple(n, n, n), d, false, 0); },
         "SyncItem host must not be null"},
        {[&] { qx::backup::BackupAction10(events, f, ItemTriple(i, i, n), d, false, 0); },
         "SyncItem snapshot must be null"},
        {[&] { qx::backup::BackupAction11(events, f, ItemTriple(i, n, n), d, false, 0); },
         "SyncItem snapshot must not be null"},
        {[&] { qx::sync::SyncAction100(events, f, ItemTriple(i, n, i), d, false, 0); },
         "SyncItem device must be null"},
        {[&] { qx::sync::SyncAction111(events, f, ItemTriple(i, i, n), d, false, 0); },
         "SyncItem device must not be null"},
    };
    for (const Case& c : cases) {
        try {
            c.make();
            // Reached only when the constructor did not throw. An exception of another type is not
            // caught here and fails the test by itself.
            ADD_FAILURE() << "accepted: " << c.message;
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(c.message, e.what());
        }
    }
}

// An action's later events replace its own last one while it is last and
// not fetched; its first never replaces another action's.
TEST(SyncItems, AnActionsLaterEventsReplaceItsOwnLastOne)
{
    TestProfile profile;
    writeFile(profile.home + "/a", "a");
    const auto i = walkItem(*profile.host, profile.home + "/a");
    const auto events = std::make_shared<qx::events::EventQueue>();
    const auto f = std::make_shared<qx::sync::SyncEventFactory>();
    // Two actions over the same item, so what keeps their events apart is the action that fires
    // them, not the item.
    qx::backup::BackupAction10 first(events, f, ItemTriple(i, nullptr, nullptr), profile.daos(), false, 0);
    qx::backup::BackupAction10 second(events, f, ItemTriple(i, nullptr, nullptr), profile.daos(), false, 0);
    // The second event of the first action replaces its BACKINGUP, leaving "BACKEDUP a". The
    // second action's BACKINGUP is then appended, although the last event in the queue is another
    // action's.
    first.fireEvent("A", AbstractSyncItemEvent::BACKINGUP, "a");
    first.fireEvent("A", AbstractSyncItemEvent::BACKEDUP, "a");
    second.fireEvent("B", AbstractSyncItemEvent::BACKINGUP, "b");
    // Pushed in between so that "BACKINGUP b" is no longer last; the BACKEDUP that follows is
    // therefore added behind it and both remain.
    events->push(f->preSyncBeginEvent());
    second.fireEvent("B", AbstractSyncItemEvent::BACKEDUP, "b");
    std::string seen;
    // Ten is more than the four events expected, so a surplus event would show up in the text. A
    // Recorder without a root leaves the URIs as they are.
    for (const auto& e : events->pop(10))
        seen += Recorder().describe(*e) + ";";
    EXPECT_EQ("BACKEDUP a;BACKINGUP b;presync_begin;BACKEDUP b;", seen);
}

// The three-way actions that no factory makes: same age, nothing but "NOP"
// under the device's id.
TEST(SyncItems, AThreeWayActionOverItemsOfTheSameAgeOnlyReportsNop)
{
    // Each list holds the single entry "x", so the first item of each walk fills its slot of the
    // triple.
    const auto h = std::make_shared<ListDao>(L"H", std::vector<std::string>{"x"}),
               s = std::make_shared<ListDao>(L"S", std::vector<std::string>{"x"}),
               d = std::make_shared<ListDao>(L"D", std::vector<std::string>{"x"});
    const auto events = std::make_shared<qx::events::EventQueue>();
    const auto f = std::make_shared<qx::sync::SyncEventFactory>();
    qx::sync::SyncAction111 action(events, f, ItemTriple(*h->begin(), *s->begin(), *d->begin()),
                                   qx::engine::DaoTriple(h, s, d), false, 0);
    action.execute();
    const auto all = events->pop(10);
    // Stops the test here if the count is wrong, since front() on an empty result would be
    // undefined.
    ASSERT_EQ(1u, all.size());
    // The prefix "D:" shows that the id was taken from the device's item and not from the host's,
    // which would give "H:x".
    EXPECT_NE(std::string::npos, xmlOf(*all.front()).find("<id>D:x</id><status>NOP</status>"));
}
