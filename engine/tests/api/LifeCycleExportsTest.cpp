// unity-build: off
// The life-cycle functions of the backup engine: set-up and its provider,
// start, status, stop and tear-down, capabilities, the drive-root test, and
// the delivery of events by polling and by callback.

#include "api/ApiFixture.h"

#include "api/Export.h"
#include "app/Application.h"
#include "events/BasicEvent.h"
#include "events/EventQueue.h"
#include "live/LiveSupport.h"
#include "platform/ApplicationLocation.h"
#include "platform/Env.h"
#include "platform/VolumesEnv.h"
#include "support/QuietWatch.h"
#include "tools/DriveList.h"

#include <qxBackup.h>

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using qx::app::Application;
using namespace qxtest;

namespace {

// The event documents carry a shorter declaration without "standalone", so the tests on events
// spell theirs out.
const std::wstring kDeclaration = L"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\n";

class LifeCycle : public ApiFixture {};

class ThrowingEvent : public qx::events::BasicEvent {
  public:
    ThrowingEvent() : BasicEvent("unwritable") {}
    // Fails at the moment the event is turned into XML, by an exception.
    void save(TiXmlElement&) const override { throw std::runtime_error("cannot write"); }
};

class BadBytesEvent : public qx::events::BasicEvent {
  public:
    BadBytesEvent() : BasicEvent("bad_bytes") {}
    // The counterpart of ThrowingEvent: save returns normally, and the trouble lies in what it
    // wrote. The bytes 0xFF and 0xFE cannot occur in UTF-8, so the finished text cannot be
    // decoded.
    void save(TiXmlElement& element) const override
    {
        BasicEvent::save(element);
        element.SetAttribute("name", "\xff\xfe");
    }
};

std::shared_ptr<qx::events::EventQueue> queue()
{
    // The queue belongs to the current application and is asked for on each call, so tests run
    // qxBackup_Setup before they push.
    return Application::getInstance().getEventQueue();
}

void push(const std::string& type, bool front = false)
{
    // With front set, the event goes ahead of those already waiting; otherwise it joins the end.
    queue()->push(std::make_shared<qx::events::BasicEvent>(type), front);
}

struct Heard {
    // Guards events, since the callback may run on another thread than the test. Both hear and the
    // test bodies take it.
    std::mutex mutex;
    std::vector<std::wstring> events;
};

void hear(const wchar_t* event, void* userData)
{
    // The user data must be a Heard that lives until the callback is taken back. The event text is
    // copied into the vector, so the pointer is not needed after the return.
    Heard* heard = static_cast<Heard*>(userData);
    std::lock_guard<std::mutex> lock(heard->mutex);
    heard->events.push_back(event);
}

} // namespace

TEST_F(LifeCycle, SetupChecksTheProviderAndKeepsOneApplication)
{
    // "01" is refused although its number would be 1, so the text itself is compared. The cast
    // gives the null the same type as the other elements, which the braced list needs.
    for (const wchar_t* provider : {L"3", L"", L"01", static_cast<const wchar_t*>(nullptr)}) {
        EXPECT_EQ(str(qxBackup_Setup(provider)), L"");
        EXPECT_EQ(qxBackup_IsErrorSet(), 1);
        EXPECT_EQ(errorMessage(qxBackup_GetLastError(nullptr)), L"Invalid parameter: bad 'onlineProvider'");
        // A refused set-up must not leave an application behind.
        EXPECT_FALSE(Application::asInstance());
    }
    // The error of the last refusal is still pending here; a good set-up goes through all the same
    // and clears it.
    EXPECT_EQ(str(qxBackup_Setup(L"1")),
              kDeclaration + L"<engine>\n    <status started=\"true\" />\n</engine>\n");
    EXPECT_EQ(qxBackup_IsErrorSet(), 0);
    Application* first = &Application::getInstance();
    EXPECT_EQ(first->getCapabilities().provider, qx::app::ONLINE_PROVIDER_1);
    qxBackup_Setup(L"2");
    // The address is compared, so a second set-up changes the provider on the existing object
    // instead of making a new one.
    EXPECT_EQ(&Application::getInstance(), first);
    EXPECT_EQ(first->getCapabilities().provider, qx::app::ONLINE_PROVIDER_2);
}

TEST_F(LifeCycle, StatusFollowsTheLifeAndStartClearsAPendingError)
{
    const std::wstring none = kDeclaration + L"<engine>\n    <status setup=\"false\" started=\"false\" />\n</engine>\n";
    EXPECT_EQ(str(qxBackup_GetEngineStatus()), none);
    // Asking for the status must not create the application as a side effect.
    EXPECT_FALSE(Application::asInstance());

    qxBackup_Setup(L"1");
    EXPECT_EQ(str(qxBackup_GetEngineStatus()),
              kDeclaration + L"<engine>\n    <status setup=\"true\" started=\"false\" />\n</engine>\n");
    qxBackup_Setup(L"9"); // leaves an error pending
    ASSERT_EQ(qxBackup_IsErrorSet(), 1);
    // The call returns before the engine runs. Only the engine_started event tells that the status
    // may be expected to say started="true".
    EXPECT_EQ(str(qxBackup_Start(wdataPath().c_str(), nullptr, nullptr, nullptr)),
              L"Please wait 'engine_started' event");
    EXPECT_EQ(qxBackup_IsErrorSet(), 0);
    ASSERT_FALSE(waitForEvent(L"engine_started").empty());
    EXPECT_EQ(str(qxBackup_GetEngineStatus()),
              kDeclaration + L"<engine>\n    <status setup=\"true\" started=\"true\" />\n</engine>\n");
    EXPECT_EQ(str(qxBackup_IsBackupRunning()),
              kDeclaration + L"<engine>\n    <backup isRunning=\"false\" />\n    <liveSync isRunning=\"false\" />\n"
                             L"    <onlineSync isRunning=\"false\" />\n</engine>\n");

    // Stopping takes back the start but not the set-up; only the tear-down brings the first status
    // back.
    EXPECT_EQ(str(qxBackup_Stop()), L"");
    EXPECT_EQ(str(qxBackup_GetEngineStatus()),
              kDeclaration + L"<engine>\n    <status setup=\"true\" started=\"false\" />\n</engine>\n");
    EXPECT_EQ(str(qxBackup_TearDown()), L"");
    // Repeated on purpose: with nothing left to tear down the answer is still empty.
    EXPECT_EQ(str(qxBackup_TearDown()), L"");
    EXPECT_EQ(str(qxBackup_GetEngineStatus()), none);
}

TEST_F(LifeCycle, StopBeforeAnythingMakesTheApplicationAndStopsIt)
{
    // Sets an error directly, so the test shows that the call itself clears it and needs no
    // failing function first.
    qx::api::setLastError(L"1", L"FATAL", L"earlier failure");
    EXPECT_EQ(str(qxBackup_Stop()), L"");
    EXPECT_TRUE(Application::asInstance());
    EXPECT_EQ(qxBackup_IsErrorSet(), 0);
    EXPECT_FALSE(Application::getInstance().isUsable());
}

TEST_F(LifeCycle, CapabilitiesAndLiveSupportAnswerAsText)
{
    // Live support depends on where the test runs, so the expected texts are built from it. One
    // function writes it as true or false, the other as 1 or 0.
    const bool live = qx::live::isLiveSupported();
    qx::api::setLastError(L"1", L"FATAL", L"earlier failure");
    EXPECT_EQ(str(qxBackup_IsLiveBackupSupported()), live ? L"true" : L"false");
    EXPECT_EQ(qxBackup_IsErrorSet(), 0);
    EXPECT_EQ(str(qxBackup_EngineCapabilities()),
              kDeclaration + L"<capabilities>\n    <engineMode>backup</engineMode>\n    <supportLive>" +
                  (live ? L"1" : L"0") + L"</supportLive>\n    <supportOnline>1</supportOnline>\n</capabilities>\n");
}

TEST_F(LifeCycle, GetEventsTakesAtMostTheCountOldestFirst)
{
    qxBackup_Setup(L"1");
    // With the urgent one there are 301 events. The first 250 are "urgent" and e0 to e248, which
    // leaves e249 to e299, that is 51.
    for (int i = 0; i < 300; ++i)
        push("e" + std::to_string(i));
    push("urgent", true);
    // A count of 0 gives an empty list and removes nothing, as the full 250 of the next call show.
    EXPECT_EQ(str(qxBackup_GetEvents(0)), L"<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<events />\n");
    const std::vector<std::wstring> first = eventTypes(qxBackup_GetEvents(250));
    ASSERT_EQ(first.size(), 250u);
    EXPECT_EQ(first.front(), L"urgent");
    EXPECT_EQ(first.back(), L"e248");
    const std::vector<std::wstring> rest = eventTypes(qxBackup_GetEvents(250));
    ASSERT_EQ(rest.size(), 51u);
    EXPECT_EQ(rest.front(), L"e249");
    EXPECT_EQ(rest.back(), L"e299");
    EXPECT_TRUE(eventTypes(qxBackup_GetEvents(250)).empty());
}

TEST_F(LifeCycle, AnEventThatCannotBeWrittenIsLeftOutAndTheOthersDelivered)
{
    qxBackup_Setup(L"1");
    push("before");
    // Both bad events stand between two good ones, so a failure that ended the delivery early
    // would lose "after".
    queue()->push(std::make_shared<ThrowingEvent>());
    queue()->push(std::make_shared<BadBytesEvent>());
    push("after");
    EXPECT_EQ(eventTypes(qxBackup_GetEvents(250)), (std::vector<std::wstring>{L"before", L"after"}));
    EXPECT_EQ(qxBackup_IsErrorSet(), 0);
}

TEST_F(LifeCycle, ACallbackTakesTheEventsAndANullOneGivesThemBack)
{
    Heard heard;
    qxBackup_Setup(L"1");
    EXPECT_EQ(str(qxBackup_SetEventCallBack(&hear, &heard)), L"");
    push("called");
    // The event went to the callback, so polling must not deliver it a second time. No wait
    // follows: by the time this call has answered, the callback must have had its event.
    EXPECT_TRUE(eventTypes(qxBackup_GetEvents(250)).empty());
    {
        // The lock ends with this block, so it is not held while the callback is changed or the
        // next event is pushed, since hear takes the same mutex.
        std::lock_guard<std::mutex> lock(heard.mutex);
        ASSERT_EQ(heard.events.size(), 1u);
        // A callback gets one event as the root element, without the "events" list around it that
        // polling gives.
        EXPECT_EQ(heard.events[0],
                  L"<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<event type=\"called\" />\n");
    }
    // This also has to happen before heard goes out of scope, as the engine holds its address
    // until then.
    EXPECT_EQ(str(qxBackup_SetEventCallBack(nullptr, nullptr)), L"");
    push("polled");
    EXPECT_EQ(eventTypes(qxBackup_GetEvents(250)), std::vector<std::wstring>{L"polled"});
    std::lock_guard<std::mutex> lock(heard.mutex);
    EXPECT_EQ(heard.events.size(), 1u);
}

namespace {

class FixedLocation : public qx::platform::ApplicationLocation {
  public:
    explicit FixedLocation(std::string path) : m_path(std::move(path)) {}
    // Answers the given path in place of that of the running test program.
    std::string executablePath() override { return m_path; }

  private:
    std::string m_path;
};

using qx::test::QuietWatch;

class Mounted : public qx::platform::Volumes {
  public:
    explicit Mounted(std::vector<std::string> roots) : m_roots(std::move(roots)) {}
    std::vector<qx::platform::VolumeDescription> mountedVolumes() override
    {
        // Every root is reported as a removable volume, so the cases differ only in where the
        // bundle lies and not in the kind of drive.
        std::vector<qx::platform::VolumeDescription> volumes;
        for (const std::string& root : m_roots) {
            qx::platform::VolumeDescription volume;
            volume.mountPath = root;
            volume.type = qx::platform::VolumeType::Removable;
            volume.fileSystem = "vfat";
            volumes.push_back(volume);
        }
        return volumes;
    }
    int space(const std::string&, std::uint64_t& capacity, std::uint64_t& available) override
    {
        // Both figures are 2 to the power of 30 bytes, that is 1 GiB, whatever path is asked.
        capacity = available = 1ull << 30;
        return 0;
    }
    int isReadOnly(const std::string&, bool& readOnly) override
    {
        readOnly = false;
        return 0;
    }
    std::unique_ptr<qx::platform::VolumeWatch> watch() override { return std::make_unique<QuietWatch>(); }

  private:
    std::vector<std::string> m_roots;
};

} // namespace

// The bundle's folder is compared with each drive's root as the same
// file-system object, whatever the names.
TEST_F(LifeCycle, LaunchedFromADriveRootWhenTheBundleLiesDirectlyInIt)
{
    const std::string drive = dir() / "drive";
    ::mkdir(drive.c_str(), 0755);
    ::mkdir((drive + "/sub").c_str(), 0755);
    const std::string link = dir() / "drive-link";
    // The second and third cases reach the drive through this link, so the test cannot go on
    // without it.
    ASSERT_EQ(::symlink(drive.c_str(), link.c_str()), 0);
    // From the program, MacOS, Contents and Name.app lie between it and the folder that must be a
    // drive root. In the fourth case that folder is "sub", and in the fifth there is no bundle at
    // all. A root that does not exist is passed over, as "/nowhere" shows.
    const struct {
        std::string executable;
        std::vector<std::string> roots;
        const wchar_t* answer;
    } cases[] = {
        {drive + "/Name.app/Contents/MacOS/Name", {"/nowhere", drive}, L"true"},
        {link + "/Name.app/Contents/MacOS/Name", {drive}, L"true"},
        {drive + "/Name.app/Contents/MacOS/Name", {link}, L"true"},
        {drive + "/sub/Name.app/Contents/MacOS/Name", {drive}, L"false"},
        {drive + "/Name", {drive}, L"false"},
        {drive + "/Name.app/Contents/MacOS/Name", {}, L"false"},
    };
    // The question must be answered while an error is pending and must leave that error as it is;
    // the last line compares the two texts.
    qx::api::setLastError(L"1", L"FATAL", L"earlier failure");
    const std::wstring pending = qxBackup_GetLastError(nullptr);
    for (const auto& c : cases) {
        // Both replacements hold for one pass of the loop and end with it, so the cases cannot
        // affect each other.
        qx::platform::Env::Scoped<qx::platform::ApplicationLocation> location(
            std::make_shared<FixedLocation>(c.executable));
        qx::platform::VolumesEnv::Scoped volumes(std::make_shared<Mounted>(c.roots));
        // The drive list is read anew only on request, so this must come after the volumes are
        // replaced and before the question.
        qx::tools::DriveList::refreshLogicalDrives();
        EXPECT_EQ(str(qxBackup_IsLaunchedFromDriveRoot()), c.answer) << c.executable;
    }
    // The replaced volumes are gone by now. Without this refresh the list would keep the drives of
    // the last pass for whatever runs next.
    qx::tools::DriveList::refreshLogicalDrives();
    EXPECT_EQ(str(qxBackup_GetLastError(nullptr)), pending);
}
