// The engine's application object on a data path in a temporary folder, with
// the volumes injected: start and its events, stop, start again, disposal;
// capabilities per product line; profiles on real files: creation, opening
// with and without password, damaged and newer files, updates, log-off,
// deletion; a load on the worker while this thread changes the profile.

#include "app/AppFixture.h"

// Drives the process-wide application through its public calls and checks the events it sends, the
// state it reports and the files it leaves below the data path. The usual course is to start the
// engine, create a profile, open it and wait for "profile_loaded", because opening is finished on
// the main worker, while creation, updates and log-off have taken effect when the call returns.
// waitFor() and pending() give the names of the events gathered since the last look, and m_last
// keeps the latest document of each type, so a compared string also fixes the order of events and
// rules out extra ones.
TEST_F(AppFixture, OneInstanceUntilDisposed)
{
    Application::dispose(); // nothing to dispose
    EXPECT_FALSE(Application::asInstance());
    Application& first = Application::getInstance();
    EXPECT_TRUE(Application::asInstance());
    EXPECT_EQ(&Application::getInstance(), &first);
    EXPECT_FALSE(first.isUsable());
    EXPECT_FALSE(first.isDataPathProvided());
    EXPECT_FALSE(first.getProfileDao());
    // A new application already carries a profile object named "Default", so getProfile() can be
    // called before start() although there is no ProfileDao yet.
    EXPECT_EQ(qx::tools::narrow(first.getProfile().getProfileName()), "Default");
    Application::dispose();
    EXPECT_FALSE(Application::asInstance());
}

TEST_F(AppFixture, StartAnnouncesTheEngineWithItsStartDocument)
{
    ASSERT_EQ(start(), "engine_starting engine_started");
    EXPECT_TRUE(app().isUsable());
    EXPECT_TRUE(qxtest::exists(appPath()));
    EXPECT_TRUE(app().getProfileDao());
    // The two local DAOs belong to the engine and exist as soon as it has started. HPFS belongs to
    // a profile, so it is absent until one is open.
    EXPECT_TRUE(app().getDao(L"LHOSTPFS"));
    EXPECT_TRUE(app().getDao(L"OLHOSTPFS"));
    EXPECT_FALSE(app().getDao(L"HPFS"));
    EXPECT_TRUE(app().isLogicalDriveFound());

    // Only the beginning of the document is compared, up to the path of the drive. The serial is
    // looked for on its own, so other drive attributes may change without breaking this test.
    std::string expected =
        "<event type=\"engine_started\"><start><roots><dao type=\"FILE\"><local>LHOSTPFS</local>"
        "<host>HPFS</host><device>SPFS</device></dao></roots><host><property key=\"systemDiskId\">" +
        qx::tools::narrow(qx::tools::FileSystemTools::getSystemDiskId()) + "</property></host><drive path=\"" +
        m_data + "\"";
    EXPECT_EQ(m_last["engine_started"].substr(0, expected.size()), expected) << m_last["engine_started"];
    EXPECT_NE(m_last["engine_started"].find("serial=\"SER-1\""), std::string::npos) << m_last["engine_started"];

    // stop() does not dispose the application: a second start must give the same two events and
    // make it usable again.
    app().stop();
    EXPECT_FALSE(app().isUsable());
    ASSERT_EQ(start(), "engine_starting engine_started");
    EXPECT_TRUE(app().isUsable());

    // Disposal ends every worker within a bound, with work still queued.
    struct Nothing : qx::actions::IAction {
        void execute() override {}
    };
    for (int i = 0; i < 100; ++i)
        app().getNetActionQueue()->push(std::make_shared<Nothing>());
    // Disposal runs on a thread of its own, so a worker that does not end shows as a failed join
    // after 60 seconds instead of blocking this thread inside dispose().
    qx::test::BoundedThread disposal([] { Application::dispose(); });
    EXPECT_TRUE(disposal.join(std::chrono::seconds(60)));
    EXPECT_FALSE(Application::asInstance());
}

TEST_F(AppFixture, AnOlderLayoutIsMigratedBeforeTheStartIsAnnounced)
{
    ::mkdir((m_data + "/.qxData").c_str(), 0755);
    // The number 7 is a marker followed through the migration: it must turn up both in the options
    // in memory and in the file written for the profile "Default".
    writeFile(m_data + "/.qxData/qxOptions.xml",
              "<options><engine nbRevisionToKeep=\"7\" /><syncRules><syncRule type=\"FILE\" location=\"LOCAL\">"
              "<targets /><filters /></syncRule></syncRules></options>");
    ::mkdir((appPath()).c_str(), 0755);
    // The two migration events come between the start events, so whoever acts on "engine_started"
    // finds the older settings already converted.
    ASSERT_EQ(start(), "engine_starting migration_begin migration_end engine_started");
    // The older options became the default profile, which is open.
    EXPECT_EQ(qx::tools::narrow(app().getCurrentProfileName()), "Default");
    EXPECT_EQ(app().getOptions()->getEngine()->getNbRevisionToKeep(), 7u);
    EXPECT_EQ(app().listProfiles(), std::vector<std::wstring>{L"Default"});
    EXPECT_NE(readFile(profileFile("Default")).find("nbRevisionToKeep=\"7\""), std::string::npos);
    // SPFS is one of the DAOs that a start without a profile does not provide, so its presence
    // shows that the migrated profile was really opened, not only listed.
    EXPECT_TRUE(app().getDao(L"SPFS"));
}

// An older layout whose options file does not parse: its backup is still
// the default profile's and listed, the unread file is kept, the user is
// told, and nothing is converted a second time at the next start.
TEST_F(AppFixture, AnOlderLayoutWhoseOptionsDoNotParseStaysListed)
{
    // The text breaks off inside an attribute, so it cannot be parsed. It is kept in a variable
    // because the file must later be found unchanged, character for character, after both starts.
    const std::string unreadable = "<options><engine nbRevisionToKeep=";
    ::mkdir((m_data + "/.qxData").c_str(), 0755);
    writeFile(m_data + "/.qxData/qxOptions.xml", unreadable);
    ::mkdir((m_data + "/.qxData/snapshot").c_str(), 0755);
    ::mkdir((m_data + "/.qxData/snapshot/Documents").c_str(), 0755);
    writeFile(m_data + "/.qxData/snapshot/Documents/a.txt.1", "older");
    ::mkdir(appPath().c_str(), 0755);
    ::mkdir((appPath() + "/Documents").c_str(), 0755);
    writeFile(appPath() + "/Documents/a.txt", "backed up");

    // The unreadable settings are reported inside the migration, which still reaches its end and
    // lets the engine start.
    ASSERT_EQ(start(), "engine_starting migration_begin exception migration_end engine_started");
    EXPECT_NE(m_last["exception"].find("The settings of the older backup could not be read"), std::string::npos)
        << m_last["exception"];
    EXPECT_EQ(app().listProfiles(), std::vector<std::wstring>{L"Default"});
    EXPECT_EQ(readFile(m_data + "/.qxData.migrated/qxOptions.xml"), unreadable);
    // The older snapshot becomes the revisions folder of the profile, so
    // snapshot/Documents/a.txt.1 ends as Default/.FILES/Documents/a.txt.1. The plain backup
    // Documents/a.txt moves below Default/FILES, and the profile gets an options file of its own.
    // The vectors are compared whole, so a file left at its former place would fail the test.
    const std::vector<std::string> moved = {"Default/.FILES/Documents/a.txt.1", "Default/FILES/Documents/a.txt",
                                            "Default/qxOptions.xml"};
    EXPECT_EQ(filesBelow(appPath()), moved);
    EXPECT_EQ(filesBelow(m_data + "/.qxData.migrated"), std::vector<std::string>{"qxOptions.xml"});

    app().stop();
    // No migration events may appear this time. For the profile folder only the file names are
    // compared again, for the old options file its contents.
    ASSERT_EQ(start(), "engine_starting engine_started");
    EXPECT_EQ(filesBelow(appPath()), moved);
    EXPECT_EQ(readFile(m_data + "/.qxData.migrated/qxOptions.xml"), unreadable);
    EXPECT_EQ(app().listProfiles(), std::vector<std::wstring>{L"Default"});
}

TEST_F(AppFixture, CapabilitiesFollowTheProductLine)
{
    // The columns are the branding, the provider chosen, and the two expected answers. The OSTRIK
    // rows differ only in the choice, which moves the provider from 2 to 0 while online support
    // stays true. CUBEFORGE shows the reverse: its provider is still 2 although online support is
    // false.
    const struct {
        const wchar_t* branding;
        qx::app::online_provider_t chosen;
        bool online;
        int provider;
    } cases[] = {
        {L"TALVOR", qx::app::ONLINE_PROVIDER_1, true, 3},
        {L"CUBEFORGE", qx::app::ONLINE_PROVIDER_2, false, 2},
        {L"OSTRIK", qx::app::ONLINE_PROVIDER_2, true, 2},
        {L"OSTRIK", qx::app::ONLINE_PROVIDER_NONE, true, 0},
    };
    for (const auto& c : cases) {
        // Branding and provider must be in place before start(). Each round disposes the
        // application so that the next row begins with a new one, and the branding, destroyed at
        // the end of the loop body, outlasts that disposal.
        ScopedBranding branding(c.branding);
        app().setOnlineProvider(c.chosen);
        app().start(W(m_data), L"PID", L"1.0");
        const qx::app::ApplicationCapabilities capabilities = app().getCapabilities();
        EXPECT_EQ(capabilities.supportOnline, c.online) << qx::tools::narrow(c.branding);
        EXPECT_EQ(capabilities.provider, c.provider) << qx::tools::narrow(c.branding);
        EXPECT_EQ(capabilities.mode, qx::app::ENGINE_MODE_BACKUP);
        Application::dispose();
    }
}

TEST_F(AppFixture, ProfilesAreCreatedWithAndWithoutPasswordAndHint)
{
    ASSERT_EQ(start(), "engine_starting engine_started");
    EXPECT_TRUE(app().createProfile(L"Plain", L"", L""));
    EXPECT_TRUE(app().createProfile(L"Hinted", L"", L"the usual"));
    EXPECT_TRUE(app().createProfile(L"Safe", L"secret", L"my cat"));
    EXPECT_TRUE(app().createProfile(L"SafeNoHint", L"secret", L""));

    const std::string before = readFile(profileFile("Safe"));
    // A name already taken is answered with false, whether or not the existing profile has a
    // password, and the stored file must stay as it was. A name that cannot be a folder name, such
    // as "a/b", throws instead.
    EXPECT_FALSE(app().createProfile(L"Safe", L"other", L"other hint"));
    EXPECT_FALSE(app().createProfile(L"Plain", L"secret", L""));
    EXPECT_EQ(readFile(profileFile("Safe")), before);
    EXPECT_THROW(app().createProfile(L"a/b", L"", L""), std::invalid_argument);

    std::vector<std::wstring> names = app().listProfiles();
    // Sorted here so that the test does not depend on the order in which the profiles are listed.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::wstring>{L"Hinted", L"Plain", L"Safe", L"SafeNoHint"}));

    const struct {
        const wchar_t* name;
        bool crypt;
        const char* recovery;
    } expected[] = {{L"Plain", false, ""}, {L"Hinted", false, "the usual"}, {L"Safe", true, "my cat"},
                    {L"SafeNoHint", true, ""}};
    for (const auto& e : expected) {
        const Profile stored = app().getProfile(e.name);
        const qx::app::ProfileInfo& info = *stored.getProfileInfo();
        EXPECT_EQ(info.getDoCrypt(), e.crypt) << qx::tools::narrow(e.name);
        // The control value goes with encipherment: "Safe" must have one and "Hinted" must not. A
        // hint alone therefore does not make a profile enciphered.
        EXPECT_EQ(info.getControl().empty(), !e.crypt) << qx::tools::narrow(e.name);
        EXPECT_EQ(qx::tools::narrow(info.getRecovery()), e.recovery) << qx::tools::narrow(e.name);
    }
    // A profile is not made current by its creation.
    EXPECT_EQ(app().getCurrentProfileName(), L"");
}

TEST_F(AppFixture, OpeningAnswersWithOneEventEach)
{
    ASSERT_EQ(start(), "engine_starting engine_started");
    ASSERT_TRUE(app().createProfile(L"Plain", L"", L""));
    ASSERT_TRUE(app().createProfile(L"Safe", L"secret", L""));

    // Only the case of the first letter differs from the right password. The call does not throw:
    // a password that does not match is answered with an event, and no profile becomes current.
    app().setCurrentProfile(L"Safe", L"Secret");
    EXPECT_EQ(waitFor("wrong_password"), "wrong_password");
    app().setCurrentProfile(L"Safe", L"");
    EXPECT_EQ(waitFor("wrong_password"), "wrong_password");
    EXPECT_EQ(app().getCurrentProfileName(), L"");

    app().setCurrentProfile(L"Plain", L"");
    EXPECT_EQ(waitFor("profile_loaded"), "profile_loaded");
    EXPECT_EQ(app().getCurrentProfileName(), L"Plain");
    EXPECT_NE(m_last["profile_loaded"].find("<login name=\"Plain\""), std::string::npos) << m_last["profile_loaded"];
    // Opening completes the set to five ids, three of them added to the two local ones that the
    // start provides.
    for (const char* id : {"HPFS", "DPFS", "SPFS", "LHOSTPFS", "OLHOSTPFS"})
        EXPECT_TRUE(app().getDao(qx::dao::DaoId(std::string(id)))) << id;
    EXPECT_EQ(qx::tools::narrow(app().getBackupPath()), appPath() + "/Plain/FILES");
    EXPECT_EQ(qx::tools::narrow(app().getRevisionsPath()), appPath() + "/Plain/.FILES");
    EXPECT_EQ(qx::tools::narrow(app().getXmlOptionsPath(L"")), profileFile("Plain"));
    const std::list<std::wstring> excluded = app().getExcludedPaths();
    // With a profile open there are two excluded paths, the application's own folder first. After
    // a log-off only one is left, which the log-off test checks.
    ASSERT_EQ(excluded.size(), 2u);
    EXPECT_EQ(qx::tools::narrow(excluded.front()), appPath());

    // A wrong password leaves the open profile open.
    app().setCurrentProfile(L"Safe", L"wrong");
    EXPECT_EQ(waitFor("wrong_password"), "wrong_password");
    EXPECT_EQ(app().getCurrentProfileName(), L"Plain");

    // Unknown and damaged files throw before anything is queued.
    EXPECT_THROW(app().setCurrentProfile(L"Nobody", L""), std::invalid_argument);
    const std::string plain = readFile(profileFile("Plain"));
    writeFile(profileFile("Plain"), "<profile version=\"1\"><profileinfo");
    EXPECT_THROW(app().setCurrentProfile(L"Plain", L""), std::runtime_error);
    // A newer file: "engine_need_update" at once.
    std::string newer = plain;
    // Only the version number changes from 1 to 2, so the different answer can come from nothing
    // else in the file.
    boost::replace_first(newer, "version=\"1\"", "version=\"2\"");
    writeFile(profileFile("Plain"), newer);
    app().setCurrentProfile(L"Plain", L"");
    // The event is looked for without waiting, so it must have been sent before the call returned.
    // Draining the worker afterwards shows that no load was queued behind it.
    EXPECT_EQ(pending(), "engine_need_update");
    drainMain();
    EXPECT_EQ(pending(), "");

    // A file damaged between the reading and the loading.
    writeFile(profileFile("Plain"), plain);
    std::promise<void> gate;
    // The main worker is held so that the order is certain: the call reads a good file and queues
    // the load, the file is then overwritten, and only then may the worker go on. Without the gate
    // the load could finish before the overwrite.
    holdMain(gate.get_future().share());
    app().setCurrentProfile(L"Plain", L"");
    writeFile(profileFile("Plain"), "garbage");
    gate.set_value();
    EXPECT_EQ(waitFor("Options_File_Missing"), "Options_File_Missing");
    EXPECT_EQ(app().getCurrentProfileName(), L"Plain");
}

TEST_F(AppFixture, AnUpdateRebuildsTheDaosOnlyWhenTheBackupChanged)
{
    ASSERT_EQ(start(), "engine_starting engine_started");
    ASSERT_TRUE(app().createProfile(L"Plain", L"", L""));
    app().setCurrentProfile(L"Plain", L"");
    ASSERT_EQ(waitFor("profile_loaded"), "profile_loaded");
    // The DAOs are compared by identity. Holding the old pointers keeps the old objects alive, so
    // a new DAO cannot be given the same address and pass for the old one.
    const auto snapshot = app().getDao(L"SPFS");
    const auto host = app().getDao(L"HPFS");

    app().updateCurrentProfile(edited([](qx::options::Options&) {}));
    EXPECT_EQ(app().getDao(L"SPFS"), snapshot);
    EXPECT_EQ(app().getDao(L"HPFS"), host);

    // A change of the revision count replaces HPFS as well as SPFS: the DAOs are rebuilt as a set
    // and not one by one.
    app().updateCurrentProfile(edited([](qx::options::Options& o) { o.getEngine()->setNbRevisionToKeep(9); }));
    EXPECT_NE(app().getDao(L"SPFS"), snapshot);
    EXPECT_NE(app().getDao(L"HPFS"), host);
    EXPECT_EQ(app().getOptions()->getEngine()->getNbRevisionToKeep(), 9u);
    EXPECT_NE(readFile(profileFile("Plain")).find("nbRevisionToKeep=\"9\""), std::string::npos);

    // Opening the same profile again with unchanged settings keeps the set.
    const auto rebuilt = app().getDao(L"SPFS");
    app().setCurrentProfile(L"Plain", L"");
    ASSERT_EQ(waitFor("profile_loaded"), "profile_loaded");
    EXPECT_EQ(app().getDao(L"SPFS"), rebuilt);
}

TEST_F(AppFixture, AFailedChangeLeavesTheOpenProfileWhole)
{
    ASSERT_EQ(start(), "engine_starting engine_started");
    ASSERT_TRUE(app().createProfile(L"Plain", L"", L""));
    ASSERT_TRUE(app().createProfile(L"NoRule", L"", L""));
    app().setCurrentProfile(L"Plain", L"");
    ASSERT_EQ(waitFor("profile_loaded"), "profile_loaded");
    const auto daos = app().getDaos();
    const std::wstring dataPath = app().getDataPath();
    const std::string file = readFile(profileFile("Plain"));

    // An update whose DAO set cannot be built: nothing changes, not the file.
    const Profile broken = edited([](qx::options::Options& o) {
        // The count of 4 is a marker that would show in getOptions() if part of the refused update
        // had been kept. The emptied rules are what makes the update fail.
        o.getEngine()->setNbRevisionToKeep(4);
        o.getSyncRules().clear();
    });
    // The failure has to come before anything is replaced: name, DAO set, data path, file and
    // options are each compared with their state before the call. An update must therefore build
    // its new DAOs before it writes the file.
    EXPECT_THROW(app().updateCurrentProfile(broken), std::invalid_argument);
    EXPECT_EQ(app().getCurrentProfileName(), L"Plain");
    EXPECT_EQ(app().getDaos(), daos);
    EXPECT_EQ(app().getDataPath(), dataPath);
    EXPECT_EQ(readFile(profileFile("Plain")), file);
    EXPECT_NE(app().getOptions()->getEngine()->getNbRevisionToKeep(), 4u);

    // A load whose profile cannot be made current answers
    // "Options_File_Missing", after the cause as an "exception", and leaves
    // the open profile open.
    std::string noRule = readFile(profileFile("NoRule"));
    const auto rules = noRule.find("<syncRules>");
    ASSERT_NE(rules, std::string::npos);
    // The 12 is the length of the closing tag, so the replaced span runs from the start of the
    // opening tag to the end of the closing one. The file stays well-formed and readable but has
    // no rule to build DAOs from, so the failure comes in the load and not in the call.
    noRule.replace(rules, noRule.find("</syncRules>") + 12 - rules, "<syncRules />");
    writeFile(profileFile("NoRule"), noRule);
    app().setCurrentProfile(L"NoRule", L"");
    EXPECT_EQ(waitFor("Options_File_Missing"), "exception Options_File_Missing");
    EXPECT_EQ(app().getCurrentProfileName(), L"Plain");
    EXPECT_EQ(app().getDaos(), daos);
}

TEST_F(AppFixture, LogOffEmptiesTheDaosAndKeepsTheirNames)
{
    ASSERT_EQ(start(), "engine_starting engine_started");
    ASSERT_TRUE(app().createProfile(L"Plain", L"", L""));
    app().setCurrentProfile(L"Plain", L"");
    ASSERT_EQ(waitFor("profile_loaded"), "profile_loaded");
    const auto local = app().getDao(L"LHOSTPFS");

    app().logOffCurrentProfile();
    // No waiting is needed: both events are there when the call returns, so the log-off is done in
    // the calling thread.
    EXPECT_EQ(pending(), "logoff_begin_event logoff_end_event");
    EXPECT_EQ(app().getCurrentProfileName(), L"");
    // After a log-off getProfile() still gives the last profile. Only the empty current name tells
    // that none is open.
    EXPECT_EQ(qx::tools::narrow(app().getProfile().getProfileName()), "Plain");
    std::string map;
    for (const auto& entry : app().getDaos())
        map += qx::tools::narrow(entry.first.getId()) + (entry.second ? "=dao " : "=empty ");
    // The three DAOs of the profile keep their keys with an empty pointer, so code that walks the
    // set must test each entry. The two local ones are filled, and the next check shows that
    // LHOSTPFS is a new object.
    EXPECT_EQ(map, "DPFS=empty HPFS=empty LHOSTPFS=dao OLHOSTPFS=dao SPFS=empty ");
    EXPECT_NE(app().getDao(L"LHOSTPFS"), local);
    // What needs an open profile now throws, but not with one type: the engine and the DAO set
    // give logic_error, the backup path invalid_argument.
    EXPECT_THROW(app().createSyncEngine(), std::logic_error);
    EXPECT_THROW(app().createDaos(), std::logic_error);
    EXPECT_THROW(app().getBackupPath(), std::invalid_argument);
    EXPECT_EQ(app().getExcludedPaths().size(), 1u);
}

TEST_F(AppFixture, TheOpenProfileIsNeverDeleted)
{
    ASSERT_EQ(start(), "engine_starting engine_started");
    for (const wchar_t* name : {L"Plain", L"Other", L"Third"})
        ASSERT_TRUE(app().createProfile(name, L"", L""));
    app().setCurrentProfile(L"Plain", L"");
    ASSERT_EQ(waitFor("profile_loaded"), "profile_loaded");

    app().deleteProfile(L"Plain");
    // The refusal is not thrown. The deletion is announced first and then ends with an error event
    // that carries the reason.
    EXPECT_EQ(waitFor("deleteprofile_error"), "deleteprofile_begin deleteprofile_error");
    EXPECT_EQ(m_last["deleteprofile_error"], "<event type=\"deleteprofile_error\" message=\"The profile is open\" />");
    EXPECT_TRUE(qxtest::exists(profileFile("Plain")));

    // Opened by a load queued before the deletion.
    std::promise<void> gate;
    // While the worker is held, "Plain" is still the open profile, so a check made when the
    // deletion is asked for would let "Other" go. The worker then takes the load first, and the
    // deletion finds "Other" open. The test for an open profile therefore has to be made when the
    // deletion runs.
    holdMain(gate.get_future().share());
    app().setCurrentProfile(L"Other", L"");
    app().deleteProfile(L"Other");
    gate.set_value();
    EXPECT_EQ(waitFor("deleteprofile_error"), "profile_loaded deleteprofile_begin deleteprofile_error");
    EXPECT_TRUE(qxtest::exists(profileFile("Other")));

    app().deleteProfile(L"Third");
    EXPECT_EQ(waitFor("deleteprofile_end"), "deleteprofile_begin deleteprofile_end");
    EXPECT_EQ(m_last["deleteprofile_end"], "<event type=\"deleteprofile_end\" />");
    EXPECT_FALSE(qxtest::exists(appPath() + "/Third"));

    app().deleteProfile(L"Nobody");
    EXPECT_EQ(waitFor("deleteprofile_error"), "deleteprofile_begin deleteprofile_error");
    // The message stands in an XML attribute, so its apostrophe appears as an entity in the event
    // document.
    EXPECT_NE(m_last["deleteprofile_error"].find("Profile doesn&apos;t exist"), std::string::npos)
        << m_last["deleteprofile_error"];
}

TEST_F(AppFixture, APasswordChangeNeedsAnOpenProfileWithAPassword)
{
    ASSERT_EQ(start(), "engine_starting engine_started");
    EXPECT_THROW(app().changeCurrentProfilePassword(L"new", L""), std::logic_error);
    ASSERT_TRUE(app().createProfile(L"Plain", L"", L""));
    app().setCurrentProfile(L"Plain", L"");
    ASSERT_EQ(waitFor("profile_loaded"), "profile_loaded");
    const std::string file = readFile(profileFile("Plain"));
    // An open profile without a password is refused with the same exception as no open profile at
    // all, and its file is not rewritten.
    EXPECT_THROW(app().changeCurrentProfilePassword(L"new", L"hint"), std::logic_error);
    EXPECT_EQ(readFile(profileFile("Plain")), file);
}

TEST_F(AppFixture, ProfilePathsTakeOnlyNamesTheStoreAccepts)
{
    ASSERT_EQ(start(), "engine_starting engine_started");
    EXPECT_THROW(app().getProfilePath(L""), std::invalid_argument);
    EXPECT_THROW(app().getProfilePath(L".."), std::invalid_argument);
    EXPECT_THROW(app().getProfilePath(L"a/../../etc"), std::invalid_argument);
    // Spaces around the name are dropped before the path is built. The profile need not exist: no
    // "Work" was created here.
    EXPECT_EQ(qx::tools::narrow(app().getProfilePath(L" Work ")), appPath() + "/Work");
    EXPECT_EQ(qx::tools::narrow(app().getXmlOptionsPath(W(m_data))), m_data + "/qxOptions.xml");
}

// The main worker loads profiles while this thread updates, logs off and
// reads the DAOs: no data race, and every state seen is whole.
TEST_F(AppFixture, ALoadRacesUpdatesLogOffsAndReaders)
{
    ASSERT_EQ(start(), "engine_starting engine_started");
    ASSERT_TRUE(app().createProfile(L"Plain", L"", L""));
    ASSERT_TRUE(app().createProfile(L"Other", L"", L""));
    app().setCurrentProfile(L"Plain", L"");
    ASSERT_EQ(waitFor("profile_loaded"), "profile_loaded");
    for (int round = 0; round < 20; ++round) {
        // Even rounds open "Other" and odd rounds "Plain", so each load asks for a different
        // profile than the one before.
        app().setCurrentProfile(round % 2 ? L"Plain" : L"Other", L"");
        app().updateCurrentProfile(edited([round](qx::options::Options& o) {
            // The count runs 1, 2, 3, 1 and so on, so two successive updates carry different
            // settings and do not settle for the existing DAO set.
            o.getEngine()->setNbRevisionToKeep(1 + round % 3);
        }));
        // The results are dropped on purpose, since a log-off may just have emptied the set. The
        // calls are here to read while the worker may be replacing it.
        for (const char* id : {"HPFS", "SPFS", "LHOSTPFS"})
            app().getDao(qx::dao::DaoId(std::string(id)));
        (void)app().getProfile().getProfileName();
        // True in rounds 2, 7, 12 and 17. Two more loads are queued after the last log-off, so a
        // profile must be open once the worker is drained.
        if (round % 5 == 2)
            app().logOffCurrentProfile();
    }
    drainMain();
    const std::wstring name = app().getCurrentProfileName();
    EXPECT_FALSE(name.empty());
    EXPECT_EQ(app().getProfile().getProfileName(), name);
    EXPECT_TRUE(app().getDao(L"SPFS"));
    // Takes the gathered events without comparing them, because their order depends on how the
    // threads interleaved.
    pending();
}

TEST(EventsObserver, CallsBackForItsTypeOnly)
{
    int calls = 0;
    qx::events::EventQueue queue;
    queue.addObserver(std::make_shared<qx::app::EventsObserver>("sync_end", [&] { ++calls; }));
    // One type is longer and one shorter than "sync_end", which rules out a match by prefix. Only
    // the first and the last event count, and they are counted without waiting, so observers are
    // called within push().
    for (const char* type : {"sync_end", "sync_end_", "sync_en", "presync_begin", "sync_end"})
        queue.push(std::make_shared<qx::events::BasicEvent>(type));
    EXPECT_EQ(calls, 2);
}

TEST_F(AppFixture, AnEncipheredProfileStoresThroughItsCatalogueAndChangesItsPassword)
{
    ASSERT_EQ(start(), "engine_starting engine_started");
    ASSERT_TRUE(app().createProfile(L"Safe", L"secret", L"old hint"));
    app().setCurrentProfile(L"Safe", L"secret");
    ASSERT_EQ(waitFor("profile_loaded"), "profile_loaded") << m_last["exception"];
    // An enciphered profile has its SPFS wrapped in the catalogue's decorator. The same check
    // after the password change shows that the wrapping is still in use.
    EXPECT_TRUE(std::dynamic_pointer_cast<qx::filedao::CatalogDecorator>(app().getDao(L"SPFS")));
    EXPECT_TRUE(qxtest::exists(appPath() + "/Safe/database.db"));

    // A backup stores numbered, enciphered contents; names and words stay in
    // the enciphered catalogue.
    const std::string source = m_dir / "private letters";
    ::mkdir(source.c_str(), 0755);
    writeFile(source + "/letter to Zoé.txt", "words nobody else reads");
    backUpOnly(source);
    EXPECT_EQ(runBackup(), "COMPLETE");
    const std::vector<std::string> stored = filesBelow(appPath() + "/Safe/FILES");
    EXPECT_EQ(stored.size(), 1u) << ::testing::PrintToString(stored);
    // Both the source folder and the file have "letter" in their names, so either name would be
    // noticed in a stored path. The search for the words covers the whole profile folder, the
    // catalogue and revisions included.
    for (const std::string& file : stored)
        EXPECT_EQ(file.find("letter"), std::string::npos) << file;
    EXPECT_FALSE(anyFileHolds(appPath() + "/Safe", "words nobody else reads"));

    app().changeCurrentProfilePassword(L"newer", L"new hint");
    EXPECT_EQ(qx::tools::narrow(app().getProfile(L"Safe").getProfileInfo()->getRecovery()), "new hint");
    // The profile is closed first, because a wrong password would otherwise leave it open and the
    // refusal would say nothing about the stored password.
    app().logOffCurrentProfile();
    EXPECT_EQ(pending(), "logoff_begin_event logoff_end_event");
    app().setCurrentProfile(L"Safe", L"secret");
    EXPECT_EQ(waitFor("wrong_password"), "wrong_password");
    app().setCurrentProfile(L"Safe", L"newer");
    EXPECT_EQ(waitFor("profile_loaded"), "profile_loaded");
    // The catalogue written under the master key opens again: the key stayed.
    EXPECT_TRUE(std::dynamic_pointer_cast<qx::filedao::CatalogDecorator>(app().getDao(L"SPFS")));
}

// The engine built for the open profile backs up over its DAOs, marks the
// backup running from its pre-sync begin to its end, and a stop asked
// before it runs ends it interrupted, with nothing copied.
TEST_F(AppFixture, TheManualBackupRunsOverTheProfilesDaos)
{
    ASSERT_EQ(start(), "engine_starting engine_started");
    ASSERT_TRUE(app().createProfile(L"Plain", L"", L""));
    app().setCurrentProfile(L"Plain", L"");
    ASSERT_EQ(waitFor("profile_loaded"), "profile_loaded");
    const std::string source = m_dir / "source";
    ::mkdir(source.c_str(), 0755);
    ::mkdir((source + "/sub dir").c_str(), 0755);
    writeFile(source + "/a.txt", "first");
    writeFile(source + "/sub dir/b été.txt", "second");
    backUpOnly(source);

    Application* application = &app();
    // Starts at -1 so that three cases can be told apart: -1 if the observer was not called, 0 if
    // no backup was running then, 1 if one was. It is shared and atomic because the observer keeps
    // its own hold on it and may be called from another thread.
    auto runningAtBegin = std::make_shared<std::atomic<int>>(-1);
    app().getEventQueue()->addObserver(std::make_shared<qx::app::EventsObserver>(
        "presync_begin", [application, runningAtBegin] { *runningAtBegin = application->isBackupRunning(); }));
    EXPECT_FALSE(app().isBackupRunning());
    EXPECT_EQ(runBackup(), "COMPLETE");
    EXPECT_EQ(runningAtBegin->load(), 1);
    // The result of the run can arrive before the running mark is taken back, so the mark is
    // polled, for at most 60 seconds.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (app().isBackupRunning() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(app().isBackupRunning());
    const std::vector<std::string> copied = filesBelow(appPath() + "/Plain/FILES");
    // The size is asserted first because the next lines index the list. Only the contents are
    // compared, not the names under which the copies are kept.
    ASSERT_EQ(copied.size(), 2u) << ::testing::PrintToString(copied);
    EXPECT_EQ(readFile(appPath() + "/Plain/FILES/" + copied[0]), "first");
    EXPECT_EQ(readFile(appPath() + "/Plain/FILES/" + copied[1]), "second");

    writeFile(source + "/c.txt", "third");
    // The stop is given after the engine is created and before the run begins, and must still hold
    // then. The new c.txt makes a run that ignored it visible as a third file.
    app().createSyncEngine();
    app().stopManualSync();
    EXPECT_EQ(runBackup(), "INTERRUPTED");
    EXPECT_EQ(filesBelow(appPath() + "/Plain/FILES").size(), 2u);
}

// The process-wide registry that the run's item events ask holds what the
// application holds, and forgets what it drops.
TEST_F(AppFixture, TheDaoRegistryFollowsTheDaoSet)
{
    qx::app::DaoRegistry& registry = qx::app::DaoRegistry::getInstance();
    const auto registered = [&] {
        std::string map;
        for (const char* id : {"HPFS", "DPFS", "SPFS", "LHOSTPFS", "OLHOSTPFS"}) {
            const qx::dao::DaoId daoId{std::string(id)};
            const auto dao = registry.getDao(daoId);
            // Tells three cases apart: no DAO registered, the very object the application holds,
            // or a different one, which would be a leftover of an earlier set.
            map += std::string(id) + (!dao ? "=none " : dao == app().getDao(daoId) ? "=held " : "=other ");
        }
        return map;
    };
    ASSERT_EQ(start(), "engine_starting engine_started");
    EXPECT_EQ(registered(), "HPFS=none DPFS=none SPFS=none LHOSTPFS=held OLHOSTPFS=held ");
    ASSERT_TRUE(app().createProfile(L"Plain", L"", L""));
    app().setCurrentProfile(L"Plain", L"");
    ASSERT_EQ(waitFor("profile_loaded"), "profile_loaded");
    EXPECT_EQ(registered(), "HPFS=held DPFS=held SPFS=held LHOSTPFS=held OLHOSTPFS=held ");
    const auto snapshot = registry.getDao(L"SPFS");

    app().updateCurrentProfile(edited([](qx::options::Options& o) { o.getEngine()->setNbRevisionToKeep(5); }));
    EXPECT_NE(registry.getDao(L"SPFS"), snapshot);
    // Creating the set by hand must also leave the registry with the application's own objects,
    // not with those from before the call.
    app().createDaos();
    EXPECT_EQ(registered(), "HPFS=held DPFS=held SPFS=held LHOSTPFS=held OLHOSTPFS=held ");

    app().logOffCurrentProfile();
    EXPECT_EQ(pending(), "logoff_begin_event logoff_end_event");
    EXPECT_EQ(registered(), "HPFS=none DPFS=none SPFS=none LHOSTPFS=held OLHOSTPFS=held ");

    Application::dispose();
    // The registry outlives the application, so disposal has to take out the local DAOs too, which
    // a log-off leaves registered.
    for (const wchar_t* id : {L"LHOSTPFS", L"OLHOSTPFS"})
        EXPECT_FALSE(registry.getDao(id)) << qx::tools::narrow(id);
}

// A password change whose profile write fails (a read-only view of the
// profiles' tmpfs) leaves the old password in force, also after a later
// update writes the profile. The view is a read-only bind mount: the
// catalogue the open profile holds open for writing would keep a remount of
// the volume itself from succeeding.
TEST_F(AppFixture, AFailedPasswordChangeKeepsTheOldPassword)
{
    // The mounts are made in a child process with private mounts, so they stay out of the test
    // process. The child joins the result of each step into one text, and an early return gives a
    // text that cannot match the expected one.
    QX_RUN_IN_CHILD(child, kPrivateMounts, [&]() -> std::string {
        mountTmpfs(m_data, "size=64m");
        std::string out = start();
        if (!app().createProfile(L"Safe", L"secret", L"old hint"))
            return "not created";
        app().setCurrentProfile(L"Safe", L"secret");
        out += " | " + waitFor("profile_loaded");
        const std::string profiles = appPath();
        // Two calls are needed: the first binds the folder onto itself, and the second makes that
        // mount read-only, because a plain bind does not apply the read-only flag.
        if (::mount(profiles.c_str(), profiles.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
            ::mount(nullptr, profiles.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0)
            return "no read-only view: " + std::string(std::strerror(errno));
        const std::string changed = outcome([&] { app().changeCurrentProfilePassword(L"newer", L"new hint"); });
        out += std::string(" | ") + (changed == "ok" ? "changed" : "refused");
        // Detaching lets the unmount succeed even if something in the view is still in use. The
        // profiles can be written again from here on.
        if (::umount2(profiles.c_str(), MNT_DETACH) != 0)
            return "no way back: " + std::string(std::strerror(errno));
        // This update writes the whole profile. If the refused change had left the new password or
        // hint in memory, it would reach the file now, which the hint and the two openings below
        // would show.
        app().updateCurrentProfile(edited([](qx::options::Options& o) { o.getEngine()->setNbRevisionToKeep(6); }));
        out += " | " + qx::tools::narrow(app().getProfile(L"Safe").getProfileInfo()->getRecovery());
        app().logOffCurrentProfile();
        out += " | " + pending();
        app().setCurrentProfile(L"Safe", L"newer");
        out += " | " + waitFor("wrong_password");
        app().setCurrentProfile(L"Safe", L"secret");
        out += " | " + waitFor("profile_loaded");
        // The 6 proves that the later update was really written and read back, so the old password
        // was not kept merely because nothing was stored.
        out += " | " + std::to_string(app().getOptions()->getEngine()->getNbRevisionToKeep());
        return out + " | " + changed;
    });
    // The last part is the outcome text of the refused change, which can vary with the system, so
    // it is cut off at the last separator and only shown on failure. A text without a separator,
    // such as "not created", is compared whole.
    EXPECT_EQ(child.text.substr(0, child.text.rfind(" | ")),
              "engine_starting engine_started | profile_loaded | refused | old hint | "
              "logoff_begin_event logoff_end_event | wrong_password | profile_loaded | 6")
        << child.text;
}
