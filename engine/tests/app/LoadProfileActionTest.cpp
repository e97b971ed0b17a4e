// unity-build: off
// Opening a profile on the worker: one table of profile file, password,
// outcome and the event the GUI program receives; the events of profile
// loading and of the last backup as XML.

#include "app/LoadProfileAction.h"
#include "app/LoadProfileEvent.h"
#include "app/LoadProfileObserver.h"
#include "app/ProfileInfo.h"
#include "app/ProfileLoadedEvent.h"
#include "app/UpdateProfileBackupDateEvent.h"
#include "app/UpdateProfileBackupSummary.h"
#include "events/IEvent.h"
#include "events/IObserver.h"
#include "tools/Strings.h"

#include "ProfileStoreSupport.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <boost/algorithm/string/replace.hpp>

using qx::app::LoadProfileAction;
using qx::app::LoadProfileEvent;
using qx::app::Profile;
using namespace qxtest;

namespace {

// Runs the load action on real profile files and looks at the outcomes its observers are given.
// The first test goes through a table of files and passwords and joins status, event type and
// profile name into one string for each row. The next two put the application's own observer on
// the action, to see which callbacks run and what becomes of an exception thrown in one. The last
// compares the events themselves as XML text.
class Collector : public qx::events::IObserver<LoadProfileEvent> {
  public:
    void notify(std::shared_ptr<LoadProfileEvent> item) override { outcomes.push_back(item); }
    std::vector<std::shared_ptr<LoadProfileEvent>> outcomes;
};

// Throws on whatever outcome it is given, so it fails on the loaded outcome and again on the
// failed one that follows it.
class Thrower : public qx::events::IObserver<LoadProfileEvent> {
  public:
    void notify(std::shared_ptr<LoadProfileEvent>) override
    {
        throw std::runtime_error("cannot make it current");
    }
};

// Writes the event into an element made here and prints that, so the answer includes what save()
// adds to the element itself, such as the type attribute.
std::string printed(const qx::events::IEvent& event)
{
    TiXmlElement element("event");
    event.save(element);
    TiXmlPrinter printer;
    // Stream printing leaves out indentation and line breaks, so the expected text can be one
    // line.
    printer.SetStreamPrinting();
    element.Accept(&printer);
    return printer.Str();
}

// The type of what the GUI program receives for an outcome.
std::string eventFor(const LoadProfileEvent& outcome)
{
    // A loaded outcome has its event built from the profile; any other status goes through the
    // factory function, whose null answer is turned into "nothing" here.
    if (outcome.getStatus() == LoadProfileEvent::LOADED)
        return qx::app::ProfileLoadedEvent(outcome.getProfile()).getType();
    const auto event = qx::app::makeProfileLoadingErrorEvent(outcome.getStatus());
    return event ? event->getType() : "nothing";
}

} // namespace

TEST(LoadProfileAction, EachFileAndPasswordGivesOneStatusAndOneEvent)
{
    StoreFixture f;
    ASSERT_TRUE(f.store().create(L"Plain", nullptr));
    ASSERT_TRUE(f.store().create(L"Safe", creatingManager(L"secret")));
    const std::string plain = readFile(f / "Plain/qxOptions.xml");
    const std::string safe = readFile(f / "Safe/qxOptions.xml");
    // Takes the text by value, so the pristine copy stays usable for later rows. If the searched
    // text were not found, the row would run on an unchanged profile and its expected failure
    // would not come.
    const auto with = [](std::string text, const std::string& from, const std::string& to) {
        boost::replace_first(text, from, to);
        return text;
    };
    // Builds 302 open elements in all: profile, profileinfo and 300 more inside them.
    std::string deep = "<profile><profileinfo>";
    for (int i = 0; i < 300; ++i)
        deep += "<a>";

    // The expected string is the status number, the event type and the name of the profile in the
    // outcome. The name tells which profile came back: "Plain" or "Safe" was read from the file,
    // "Handed" is the one passed in. The number matters too, since statuses 1 and 3 give the same
    // event type.
    const struct {
        const char* what;
        std::string file; // "-" for no file
        const wchar_t* password;
        const char* expected;
    } cases[] = {
        {"plain", plain, L"", "0 profile_loaded Plain"},
        {"enciphered, right password", safe, L"secret", "0 profile_loaded Safe"},
        {"enciphered, wrong password", safe, L"Secret", "4 wrong_password Handed"},
        {"enciphered, no password", safe, L"", "4 wrong_password Handed"},
        {"a password on a plain profile", plain, L"secret", "4 wrong_password Handed"},
        {"version 2", with(plain, "version=\"1\"", "version=\"2\""), L"", "2 engine_need_update Handed"},
        {"not XML", "this is not XML", L"", "3 Options_File_Missing Handed"},
        {"no root", "<?xml version=\"1.0\" ?>\n", L"", "3 Options_File_Missing Handed"},
        {"another root", "<options />", L"", "3 Options_File_Missing Handed"},
        {"no profileinfo", "<profile version=\"1\"><options /></profile>", L"",
         "3 Options_File_Missing Handed"},
        {"nested too deeply", deep, L"", "3 Options_File_Missing Handed"},
        {"a count \"abc\"", with(plain, "fileCount=\"0\"", "fileCount=\"abc\""), L"",
         "1 Options_File_Missing Handed"},
        {"a missing file", "-", L"", "3 Options_File_Missing Handed"},
    };
    // Its name occurs in none of the files, so a failed loading can be told from a profile that
    // was really read.
    const Profile handed(
        std::make_shared<qx::options::EmptyTargetfactory>(), std::make_shared<qx::options::FilterFactory>(),
        L"Handed", std::make_shared<qx::options::HostPropertiesFactory>(L"d"), nullptr, "MORVANEONLINE");
    ::mkdir((f / "Case").c_str(), 0755);
    for (const auto& c : cases) {
        // All rows share this path, so the file is removed first; otherwise the row without a file
        // would read what the row before it wrote.
        const std::string path = f / "Case/qxOptions.xml";
        ::unlink(path.c_str());
        if (c.file != "-")
            writeFile(path, c.file);
        // No password means no manager at all, which is a different case from a manager holding a
        // wrong password, though both end in status 4.
        const auto manager = std::wstring(c.password).empty() ? nullptr : openingManager(c.password);
        LoadProfileAction action(handed, W(path), manager);
        const auto collector = std::make_shared<Collector>();
        action.addObserver(collector);
        ASSERT_NO_THROW(action.execute()) << c.what;
        // Has to be an assertion that stops the test, because front() on an empty vector is
        // undefined.
        ASSERT_EQ(collector->outcomes.size(), 1u) << c.what;
        const LoadProfileEvent& outcome = *collector->outcomes.front();
        EXPECT_EQ(std::to_string(outcome.getStatus()) + " " + eventFor(outcome) + " " +
                      qx::tools::narrow(outcome.getProfile().getProfileName()),
                  c.expected)
            << c.what;
        if (outcome.getStatus() == LoadProfileEvent::LOADED) {
            // Compares pointers: the loaded profile must hold the very manager passed in, or null
            // for a plain profile.
            EXPECT_EQ(outcome.getProfile().getPasswordManager(), manager) << c.what;
            EXPECT_EQ(outcome.getProfile().getEdition(), "MORVANEONLINE");
            if (manager) {
                EXPECT_EQ(manager->getDecryptedMasterKey().size(), 32u);
            }
        }
    }
    // Neither success nor an unknown number such as 9 is a loading error, so both give a null
    // event that callers must test for.
    EXPECT_FALSE(qx::app::makeProfileLoadingErrorEvent(LoadProfileEvent::LOADED));
    EXPECT_FALSE(qx::app::makeProfileLoadingErrorEvent(9));
}

TEST(LoadProfileAction, TheFacadesObserverMakesTheProfileCurrentOrReportsTheStatus)
{
    StoreFixture f;
    ASSERT_TRUE(f.store().create(L"Plain", nullptr));
    ASSERT_TRUE(f.store().create(L"Safe", creatingManager(L"secret")));
    std::string calls;
    // One observer serves both runs below, and its callbacks append to the same string, so the
    // order of all calls can be compared at once.
    const auto observer = std::make_shared<qx::app::LoadProfileObserver>(
        [&](const Profile& p) { calls += "loaded " + qx::tools::narrow(p.getProfileName()) + ";"; },
        [&] { calls += "done;"; }, [&](int status) { calls += "error " + std::to_string(status) + ";"; });
    // Both profiles are opened without a password manager. Plain loads; Safe is enciphered and
    // ends in status 4, with no "done" after it.
    for (const char* name : {"Plain", "Safe"}) {
        LoadProfileAction action(f.store().read(qx::tools::widen(name)), W(f / name + "/qxOptions.xml"),
                                 nullptr);
        action.addObserver(observer);
        action.execute();
    }
    EXPECT_EQ(calls, "loaded Plain;done;error 4;");
}

TEST(LoadProfileAction, AProfileThatCannotBeMadeCurrentIsAFailedLoading)
{
    StoreFixture f;
    ASSERT_TRUE(f.store().create(L"Plain", nullptr));
    LoadProfileAction action(f.store().read(L"Plain"), W(f / "Plain/qxOptions.xml"), nullptr);
    std::string calls;
    // The callback notes its call before it throws, which proves that the loading had succeeded up
    // to that point. The action then reports status 1 to the same observer, and "done" is never
    // called.
    action.addObserver(std::make_shared<qx::app::LoadProfileObserver>(
        [&](const Profile&) {
            calls += "loaded;";
            throw std::runtime_error("cannot make it current");
        },
        [&] { calls += "done;"; }, [&](int status) { calls += "error " + std::to_string(status) + ";"; }));
    EXPECT_NO_THROW(action.execute());
    EXPECT_EQ(calls, "loaded;error 1;");

    // What an observer throws on the failed outcome reaches the worker.
    LoadProfileAction again(f.store().read(L"Plain"), W(f / "Plain/qxOptions.xml"), nullptr);
    // The first throw turns the loading into a failed one; the second comes while that failure is
    // being reported and is not caught by the action.
    again.addObserver(std::make_shared<Thrower>());
    EXPECT_THROW(again.execute(), std::runtime_error);
}

TEST(LoadProfileAction, EventsOfLoadingAndOfTheLastBackupAsXml)
{
    StoreFixture f;
    ASSERT_TRUE(f.store().create(L"Plain", nullptr));
    const Profile profile = f.store().read(L"Plain");
    const qx::app::ProfileLoadedEvent loaded(profile);
    // Changes the profile after the event was built, to show that the event does not look at the
    // profile again when it is saved.
    profile.getProfileInfo()->setLastBackupDate(L"later"); // the event was written when made
    const std::string text = printed(loaded);
    // Comparing the result of rfind at position 0 with 0 is a test for a prefix. The profile tag
    // closes right after its name, so an attribute on it would fail here.
    EXPECT_EQ(text.rfind("<event type=\"profile_loaded\"><profile><profileinfo ", 0), 0u)
        << text; // no version
    EXPECT_EQ(text.find("later"), std::string::npos);
    EXPECT_NE(text.find("</profileinfo><options>"), std::string::npos);

    EXPECT_EQ(printed(*qx::app::makeProfileLoadingErrorEvent(LoadProfileEvent::WRONG_PASSWORD)),
              "<event type=\"wrong_password\" />");
    EXPECT_EQ(printed(*qx::app::makeProfileLoadingErrorEvent(LoadProfileEvent::VERSION_MISMATCH)),
              "<event type=\"engine_need_update\" />");
    EXPECT_EQ(printed(*qx::app::makeProfileLoadingErrorEvent(LoadProfileEvent::BAD_PROFILE_FILE)),
              "<event type=\"Options_File_Missing\" />");
    // The accented letter must come out as its two UTF-8 bytes, C3 A9, and not as a character
    // reference.
    EXPECT_EQ(printed(qx::app::UpdateProfileBackupDateEvent(L"Caf\u00e9", L"20240102T030405")),
              "<event type=\"profile_last_backup_date\"><profileName>Caf\xc3\xa9</profileName>"
              "<date>20240102T030405</date></event>");
    EXPECT_EQ(printed(qx::app::UpdateProfileBackupSummary(L"Work", 3, 10)),
              "<event type=\"profile_last_backup_summary\"><profileName>Work</profileName>"
              "<fileCount>3</fileCount><dataSize>10</dataSize></event>");
}
