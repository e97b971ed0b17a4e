// The application-services functions (qxAPP_) as the program calls them:
// their shape on the application channel (refusals, provisional errors),
// set-up and tear-down, application information over product lines and
// aliases (also while other threads translate), the proxy, the process and
// manager queries, login items, the update check and download against the
// loopback update service, and what stays out of the trace.

#include "api/ErrorChannel.h"
#include "app/Application.h"
#include "application/FrameworkApplication.h"
#include "coreres/CoreRes.h"
#include "events/EventQueue.h"
#include "platform/Env.h"
#include "platform/ProxyResolver.h"
#include "support/HttpsTestService.h"
#include "support/OnlineTestInstallation.h"
#include "support/ScopedMetaTag.h"
#include "support/ScratchFolder.h"
#include "support/TraceCapture.h"
#include "tools/FileSystemTools.h"
#include "tools/InitCurl.h"
#include "tools/ServiceManager.h"
#include "tools/Strings.h"
#include "update/UpdateManager.h"

#include <qxBackup.h>

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <functional>
#include <mutex>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

// POSIX leaves the declaration to the program. Both helpers that start a process read it.
extern char** environ;

using qx::api::ErrorChannel;
using qx::application::FrameworkApplication;
using qx::coreres::CoreRes;
using qx::test::HttpRequest;
using qx::test::HttpResponse;
using qx::test::HttpsTestService;
using qx::test::OnlineTestInstallation;
using qx::test::ScopedEnv;
using qx::test::ScopedMetaTag;
using qx::test::ScratchFolder;
namespace fs = boost::filesystem;

namespace {

// Turns a null answer into a visible text, so a comparison fails readably; building a std::wstring
// from a null pointer is undefined.
std::wstring str(const wchar_t* text)
{
    return text == nullptr ? L"(null)" : std::wstring(text);
}

// Builds the document expected on the channel, with the code fixed at 1. Only the apostrophe is
// escaped because no other special character occurs in the messages used here; an expected message
// with "<" or "&" would need its own escape.
std::wstring errorDocument(const std::wstring& criticity, const std::wstring& message)
{
    std::wstring escaped;
    for (wchar_t c : message)
        escaped += c == L'\'' ? std::wstring(L"&apos;") : std::wstring(1, c);
    return L"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\n<error code=\"1\" criticity=\"" +
           criticity + L"\">" + escaped + L"</error>\n";
}

// Runs each case with the product line MORVANEONLINE in force and a scratch folder at hand.
// Application, channel and engine facade belong to the whole process, so each case ends by taking
// them down.
class AppServices : public ::testing::Test {
  protected:
    void TearDown() override
    {
        // The first call keeps an error the case left pending away from the tear-down; the second
        // removes whatever the tear-down reports, so the next case starts with an empty channel.
        qxAPP_ClearLastError();
        qxAPP_TearDown();
        qxAPP_ClearLastError();
        // The proxy functions made the engine facade; it goes before the
        // process's static state does.
        qx::app::Application::dispose();
    }
    // Both members outlive TearDown(): the application and the facade are gone before the scratch
    // folder and the product line's scope end.
    ScopedMetaTag branding{L"BRANDING", L"MORVANEONLINE"};
    ScratchFolder scratch;
};

// A host that ends without tearing the engine down still ends cleanly: the
// engine made by the proxy function shuts down before the process-wide
// state it uses is gone.
TEST_F(AppServices, AHostThatEndsWithoutTearDownEndsCleanly)
{
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    // The threadsafe style runs the test program anew for the child, so no thread of the parent's
    // history matters. std::exit runs static destructors but neither TearDown() nor the fixture's
    // destructor, which is the ending to be tested. A crash on the way out ends the child by a
    // signal and does not count as exit code 0.
    EXPECT_EXIT(
        {
            qxAPP_SetProxySetting(false, L"proxy.example", 3128, L"", L"");
            std::exit(qxAPP_IsErrorSet() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

// What the callback heard, any thread.
struct Heard {
    // Guards the event list, which the callback fills while a test may be reading it. The tests
    // lock it too when they look at the list directly.
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::wstring> events;

    // A plain function pointer carries no object, so the registration passes the object's address
    // along and it comes back as the second argument. The object must therefore stay alive until
    // the callback is removed or the application torn down. The text is copied into the list.
    static void callback(const wchar_t* event, void* self)
    {
        Heard& heard = *static_cast<Heard*>(self);
        std::lock_guard<std::mutex> lock(heard.mutex);
        heard.events.push_back(event);
        heard.changed.notify_all();
    }
    // The first event holding the text, waited for within the bound.
    std::wstring waitFor(const std::wstring& text)
    {
        // The condition is tested before the first sleep, so an event that came before the call
        // counts. Events stay in the list: asking for the same text again answers the same first
        // match. An empty answer means 30 seconds passed without one.
        std::unique_lock<std::mutex> lock(mutex);
        std::wstring found;
        changed.wait_for(lock, std::chrono::seconds(30), [&] {
            for (const std::wstring& e : events)
                if (e.find(text) != std::wstring::npos) {
                    found = e;
                    return true;
                }
            return false;
        });
        return found;
    }
};

} // namespace

TEST_F(AppServices, SetupWorksWhateverIsPendingAndTearDownTwiceIsHarmless)
{
    qxAPP_Translate(nullptr); // leaves an error pending
    const char* argv[] = {"/opt/App.app/Contents/MacOS/App", nullptr};
    const std::wstring answer = str(qxAPP_Setup((scratch / "data").wstring().c_str(), L"App.app", 1,
                                                const_cast<char**>(argv), L"LOCKVANEMORVANE"));
    EXPECT_EQ(answer, L"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\n<engineapp>\n"
                      L"    <status started=\"true\" />\n</engineapp>\n");
    EXPECT_EQ(qxAPP_IsErrorSet(), 0);
    // The last argument of the set-up replaced the product line the fixture had put in force.
    EXPECT_EQ(CoreRes::getBranding(), L"LOCKVANEMORVANE");
    EXPECT_NE(FrameworkApplication::getInstance()->getUpdateManager(), nullptr);

    EXPECT_EQ(str(qxAPP_TearDown()), L"");
    // asInstance() answers empty when there is no application, which makes it the call for
    // checking that none is left.
    EXPECT_FALSE(FrameworkApplication::asInstance());
    // The same call now has nothing to take down: it answers the pending document, where the first
    // tear-down answered an empty text, and the error stays pending.
    qxAPP_Translate(nullptr);
    const std::wstring pending = ErrorChannel::application().text();
    EXPECT_EQ(str(qxAPP_TearDown()), pending) << "nothing to tear down: the channel as it is";
    EXPECT_EQ(ErrorChannel::application().text(), pending);
}

// A locale the system lacks, named by LANG or LC_*, is in force from the
// library's load on: the set-up and every path conversion still work, and
// the environment the program reads its language from is left as it was.
// Each case is a fresh run of this test program (the child case below)
// with that environment.
namespace {

// Names the variable that tells the child case it is the child. Its value is the child's data
// folder.
const char* const kLocaleChild = "QX_TEST_LOCALE_CHILD";

// The child's exit status, or -1 when it could not be started or did not
// end within the bound (it is then killed).
int runLocaleChild(const std::vector<std::string>& settings, const fs::path& data)
{
    // Starts from this process's environment without its language settings, so the case alone
    // decides them. "LANG=" is compared with its equals sign, which keeps LANGUAGE; "LC_" covers
    // every category. A QX_TEST_LC_ALL entry does not begin with "LC_" and is kept.
    std::vector<std::string> environment;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        if (entry.compare(0, 5, "LANG=") != 0 && entry.compare(0, 3, "LC_") != 0 &&
            entry.compare(0, std::strlen(kLocaleChild), kLocaleChild) != 0)
            environment.push_back(entry);
    }
    environment.insert(environment.end(), settings.begin(), settings.end());
    environment.push_back(std::string(kLocaleChild) + "=" + data.string());
    // The pointers lead into the strings collected above, so that vector must not change from here
    // until the child has been started.
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(&entry[0]);
    // posix_spawn finds the end of the environment by this null entry.
    envp.push_back(nullptr);
    // The child is this same executable. The filter limits it to the one child case, so it does
    // not run the parent case and start children of its own.
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    std::string filter = "--gtest_filter=LocaleChild.SetsUpAndConvertsPaths";
    char* argv[] = {const_cast<char*>(self.c_str()), &filter[0], nullptr};
    pid_t pid = -1;
    if (::posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, envp.data()) != 0)
        return -1;
    int status = 0;
    // 6000 rounds of 10 ms bound the wait to about 60 seconds. With WNOHANG, waitpid answers 0 as
    // long as the child is still running.
    for (int i = 0; i < 6000; ++i) {
        // A child that was ended by a signal has no exit status and is reported as -1 as well, so
        // a crash cannot be mistaken for success.
        if (::waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return -1;
}

} // namespace

TEST(LocaleChild, SetsUpAndConvertsPaths)
{
    const char* data = std::getenv(kLocaleChild);
    if (data == nullptr)
        GTEST_SKIP() << "run by AppServices.ALocaleTheSystemLacksStopsNothing";
    const char* argv[] = {"/opt/App.app/Contents/MacOS/App", nullptr};
    const std::wstring answer =
        str(qxAPP_Setup(fs::path(data).wstring().c_str(), L"App.app", 1, const_cast<char**>(argv), L"LOCKVANEBRELLON"));
    EXPECT_NE(answer.find(L"started=\"true\""), std::wstring::npos) << qx::tools::narrow(answer);
    // The letter U+00E9 is the two bytes C3 A9 in UTF-8. Both directions are checked, because a
    // conversion that falls back to plain ASCII could not carry it either way.
    EXPECT_EQ(fs::path(L"/d/\u00e9t\u00e9").string(), "/d/\xc3\xa9t\xc3\xa9");
    EXPECT_EQ(fs::path("/d/\xc3\xa9t\xc3\xa9").wstring(), L"/d/\u00e9t\u00e9");
    // The parent states in QX_TEST_LC_ALL what LC_ALL has to be, with "(unset)" for a missing
    // variable. Each list of settings must include it, since its value is compared without a check
    // for null.
    EXPECT_EQ(std::getenv("LC_ALL") == nullptr ? std::string("(unset)") : std::string(std::getenv("LC_ALL")),
              std::getenv("QX_TEST_LC_ALL"))
        << "the environment is the user's";
    qxAPP_TearDown();
}

TEST_F(AppServices, ALocaleTheSystemLacksStopsNothing)
{
    // Each list is the child's whole language environment, as inherited settings are stripped. The
    // unknown locale comes in through LANG, through a single category beside a usable LANG, and
    // through LC_ALL, which overrides the others.
    const std::vector<std::vector<std::string>> cases = {
        {"LANG=xx_YY.UTF-8", "QX_TEST_LC_ALL=(unset)"},
        {"LANG=C", "LC_MESSAGES=xx_YY.UTF-8", "QX_TEST_LC_ALL=(unset)"},
        {"LC_ALL=xx_YY.UTF-8", "QX_TEST_LC_ALL=xx_YY.UTF-8"},
        {"LANG=C.UTF-8", "QX_TEST_LC_ALL=(unset)"},
    };
    int n = 0;
    for (const std::vector<std::string>& settings : cases) {
        SCOPED_TRACE(settings.front());
        // Gives each child a folder of its own, data1 to data4, so none finds what an earlier one
        // left.
        const fs::path data = scratch / ("data" + std::to_string(++n));
        fs::create_directories(data);
        EXPECT_EQ(runLocaleChild(settings, data), 0);
    }
}

TEST_F(AppServices, EveryRefusingFunctionAnswersThePendingDocumentUnchangedAndDoesNothing)
{
    // Holds no apostrophe, so the document is the same with or without escaping. The functions
    // that work whatever is pending, such as the set-up, the tear-down and the translation, are
    // not in the list below.
    const std::wstring pending = errorDocument(L"ERROR", L"something earlier");
    const std::vector<std::pair<const char*, std::function<const wchar_t*()>>> calls = {
        {"Start", [] { return qxAPP_Start(L"/tmp", L"BRELLON", L"1", L"1"); }},
        {"SetEventCallBack", [] { return qxAPP_SetEventCallBack(nullptr, nullptr); }},
        {"SetMetaTag", [] { return qxAPP_SetMetaTag(L"BRANDING", L"BRELLON"); }},
        {"SetLanguage", [] { return qxAPP_SetLanguage(L"FR"); }},
        {"GetAppInfo", [] { return qxAPP_GetAppInfo(L"MorvaneBackup.app"); }},
        {"GetProxySetting", [] { return qxAPP_GetProxySetting(false); }},
        {"SetProxySetting", [] { return qxAPP_SetProxySetting(false, L"h", 1, L"u", L"p"); }},
        {"CheckForUpdate",
         [] { return qxAPP_CheckForUpdate(L"1", L"1", L"V", L"P", 0, 0, L"", L"", L"FIRSTINSTALL", false); }},
        {"StartUpdateDownload", [] { return qxAPP_StartUpdateDownload(L"/tmp"); }},
        {"StopDownload", [] { return qxAPP_StopDownload(); }},
        {"LaunchUpdate", [] { return qxAPP_LaunchUpdate(L"/a", L"/b", 1); }},
        {"XstallSoftware", [] { return qxAPP_XstallSoftware(L"MANAGER", false); }},
        {"IsManagerInstalled", [] { return qxAPP_IsManagerInstalled(); }},
        {"IsProcessRunning", [] { return qxAPP_IsProcessRunning(L"x"); }},
        {"StartButtonListener", [] { return qxAPP_StartButtonListener(L"serial"); }},
        {"ScanDevices", [] { return qxAPP_ScanDevices(); }},
    };
    // Read before the calls: one of them asks for FR, and the language must be the same
    // afterwards.
    const std::wstring language = CoreRes::getLanguage();
    for (const auto& call : calls) {
        SCOPED_TRACE(call.first);
        // Set anew in each round, so a function that wrongly emptied the channel fails under its
        // own name and does not spoil the next one.
        ErrorChannel::application().set(L"1", L"ERROR", L"something earlier");
        EXPECT_EQ(str(call.second()), pending);
        EXPECT_EQ(ErrorChannel::application().text(), pending);
    }
    // Two of the calls above, the start and the meta tag, name BRELLON as product line. The old
    // value shows that they stopped before applying anything.
    EXPECT_EQ(CoreRes::getBranding(), L"MORVANEONLINE");
    EXPECT_EQ(CoreRes::getLanguage(), language);
    // The refusal comes before the application object would be made, not after.
    EXPECT_FALSE(FrameworkApplication::asInstance()) << "nothing was made";
}

TEST_F(AppServices, ANullTextLeavesTheFunctionsOwnErrorPending)
{
    // Each entry holds a name for the failure output, a call with one required text null, and the
    // document it must leave. The messages are compared as they stand, including their spelling of
    // the function names, and the button listener is the one with criticity ERROR instead of
    // FATAL.
    const std::vector<std::tuple<const char*, std::function<const wchar_t*()>, std::wstring>> calls = {
        {"Setup", [] { return qxAPP_Setup(nullptr, L"App", 0, nullptr, L"X"); }, errorDocument(L"FATAL", L"Cant Setup APP")},
        {"Start", [] { return qxAPP_Start(L"/tmp", nullptr, L"1", L"1"); }, errorDocument(L"FATAL", L"Cant start.")},
        {"SetMetaTag", [] { return qxAPP_SetMetaTag(L"TAG", nullptr); },
         errorDocument(L"FATAL", L"[qxAPP_SetMetaTag] Error")},
        {"SetLanguage", [] { return qxAPP_SetLanguage(nullptr); }, errorDocument(L"FATAL", L"[qxAPP_SetLanguage] Error")},
        {"GetAppInfo", [] { return qxAPP_GetAppInfo(nullptr); }, errorDocument(L"FATAL", L"[qxAPP_getAppInfo] Error")},
        {"CheckForUpdate",
         [] { return qxAPP_CheckForUpdate(L"1", L"1", L"V", L"P", 0, 0, nullptr, L"", L"FIRSTINSTALL", false); },
         errorDocument(L"FATAL", L"Cant launch qxCheckUpdate")},
        {"StartUpdateDownload", [] { return qxAPP_StartUpdateDownload(nullptr); },
         errorDocument(L"FATAL", L"Can't download update: ")},
        {"LaunchUpdate", [] { return qxAPP_LaunchUpdate(L"/a", nullptr, 0); }, errorDocument(L"FATAL", L"Can't launch update")},
        {"XstallSoftware", [] { return qxAPP_XstallSoftware(nullptr, true); },
         errorDocument(L"FATAL", L"[qxAPP_XstallSoftware] Error")},
        {"IsProcessRunning", [] { return qxAPP_IsProcessRunning(nullptr); },
         errorDocument(L"FATAL", L"[qxAPP_isProcessRunning] Error")},
        {"StartButtonListener", [] { return qxAPP_StartButtonListener(nullptr); },
         errorDocument(L"ERROR", L"[qxAPP_StartButtonListener] Error")},
    };
    for (const auto& call : calls) {
        SCOPED_TRACE(std::get<0>(call));
        // Without this the error of the round before would still be pending, and most of these
        // functions would refuse and answer that older document.
        qxAPP_ClearLastError();
        EXPECT_EQ(str(std::get<1>(call)()), std::get<2>(call));
        EXPECT_EQ(ErrorChannel::application().text(), std::get<2>(call));
    }
}

TEST_F(AppServices, StartDeliversStartingThenStartedToTheCallbackAndANullCallbackRemovesIt)
{
    Heard heard;
    ASSERT_NE(str(qxAPP_Setup((scratch / "data").wstring().c_str(), L"App.app", 0, nullptr, L"MORVANEONLINE"))
                  .find(L"started=\"true\""),
              std::wstring::npos);
    EXPECT_EQ(str(qxAPP_SetEventCallBack(&Heard::callback, &heard)), L"");
    EXPECT_EQ(str(qxAPP_Start((scratch / "data").wstring().c_str(), L"MORVANEONLINE", L"1", L"2.0")), L"");
    {
        // The lock ends with this block. Held any longer, it would block a callback that arrives
        // during the calls below.
        std::lock_guard<std::mutex> lock(heard.mutex);
        // There is no waiting here: both events must have been delivered by the time the start
        // call returns.
        ASSERT_EQ(heard.events.size(), 2u);
        EXPECT_NE(heard.events[0].find(L"<event type=\"engine_starting\" />"), std::wstring::npos) << heard.events[0];
        EXPECT_NE(heard.events[1].find(L"<event type=\"engine_started\">"), std::wstring::npos) << heard.events[1];
        EXPECT_NE(heard.events[1].find(L"<start>"), std::wstring::npos);
        EXPECT_NE(heard.events[1].find(L"<drive"), std::wstring::npos);
    }
    EXPECT_EQ(str(qxAPP_SetEventCallBack(nullptr, nullptr)), L"");
    // Fetched before the tear-down, after which there is no application left to ask for it.
    const auto queue = FrameworkApplication::getInstance()->getEventQueue();
    // Each call leads to one event. With the callback removed, these two stay in the queue and the
    // list in heard keeps its earlier two.
    qxAPP_StartButtonListener(L"serial");
    qxAPP_StartButtonListener(L"other");
    EXPECT_EQ(str(qxAPP_TearDown()), L""); // every listener is joined
    const auto held = queue->pop(10);
    ASSERT_EQ(held.size(), 2u) << "events wait in the queue again";
    for (const auto& event : held)
        EXPECT_EQ(event->getType(), "button_not_implemented");
    std::lock_guard<std::mutex> lock(heard.mutex);
    EXPECT_EQ(heard.events.size(), 2u);
}

TEST_F(AppServices, MetaTagsAndLanguageReachTheTextService)
{
    // The language applies to the whole process and the fixture does not restore it, so the case
    // puts it back itself.
    const std::wstring language = CoreRes::getLanguage();
    EXPECT_EQ(str(qxAPP_SetMetaTag(L"QX_TEST_TAG", L"tagged")), L"");
    EXPECT_EQ(str(qxAPP_Translate(L"QX_TEST_TAG")), L"tagged");
    // Setting an empty text makes the key unknown again: the translation answers the marker and
    // not an empty text.
    EXPECT_EQ(str(qxAPP_SetMetaTag(L"QX_TEST_TAG", L"")), L"");
    EXPECT_EQ(str(qxAPP_Translate(L"QX_TEST_TAG")), CoreRes::getUnknownValue());
    EXPECT_EQ(str(qxAPP_SetLanguage(L"FR")), L"");
    EXPECT_EQ(CoreRes::getLanguage(), L"fr_FR");
    CoreRes::setLanguage(language);
}

TEST_F(AppServices, GetAppInfoNamesTheProductLineAndAliasOfAnApplicationName)
{
    // Differs from the BACKUP that an unmatched name gets, so the check at the end of each round
    // would notice a lookup that changed the running alias.
    ScopedMetaTag running{L"APPALIAS", L"DESKTOP"};
    struct Case {
        const wchar_t* name;
        const char* branding;
        const char* alias;
    };
    // Nothing.app shows the fallback: the current product line with the alias BACKUP. Rows with
    // another line or alias can only come from a match, and "Brellon_Button_Manager 2.app" shows
    // that the number of a copied application does not prevent one. Matches reach product lines
    // other than the current one.
    for (const Case& c : {Case{L"MorvaneBackup.app", "MORVANEONLINE", "BACKUP"},
                          Case{L"/Volumes/KEY/morvanebackup.APP", "MORVANEONLINE", "BACKUP"},
                          Case{L"Morvane_Backup_Manager.app", "MORVANEONLINE", "MANAGER"},
                          Case{L"Brellon_Button_Manager 2.app", "BRELLON", "MANAGER"},
                          Case{L"Lock_Vane_Manager.app", "LOCKVANEMORVANE", "MANAGER"},
                          Case{L"Orbeli_PCBackup.app", "ORBELI", "DESKTOP"},
                          Case{L"Nothing.app", "MORVANEONLINE", "BACKUP"},
                          Case{L"MorvaneBackup", "MORVANEONLINE", "BACKUP"}}) {
        SCOPED_TRACE(qx::tools::narrow(c.name));
        EXPECT_EQ(str(qxAPP_GetAppInfo(c.name)), qx::tools::widen(std::string("<appInfo branding=\"") + c.branding +
                                                                  "\" alias=\"" + c.alias + "\" />\n"));
        // The lookup tries names of several product lines, yet the line and alias in force must be
        // the same after it.
        EXPECT_EQ(CoreRes::getBranding(), L"MORVANEONLINE");
        EXPECT_EQ(CoreRes::getMetaTag(L"APPALIAS"), L"DESKTOP");
    }
    // A configured name without "." matches nothing.
    ScopedMetaTag dotless{L"MANAGER_NAME_MAC_MORVANEONLINE", L"Morvane_Backup_Manager"};
    // The name asked for equals the configured one exactly, so a match would answer MANAGER. The
    // alias BACKUP shows the fallback was taken.
    EXPECT_EQ(str(qxAPP_GetAppInfo(L"Morvane_Backup_Manager")), L"<appInfo branding=\"MORVANEONLINE\" alias=\"BACKUP\" />\n");
}

// Other threads never see the product lines the search goes through.
TEST_F(AppServices, GetAppInfoNeverChangesTheProductLineOtherThreadsSee)
{
    ScopedMetaTag running{L"APPALIAS", L"BACKUP"};
    // Shared between the two threads without a lock, hence atomic.
    std::atomic<bool> done{false};
    std::atomic<int> foreign{0};
    std::atomic<int> lookups{0};
    std::thread translator([&] {
        while (!done) {
            // Counts each moment at which another line shows through, either in a translated text
            // or in the branding itself.
            if (CoreRes::translate(L"APPLICATION_NAME") != L"MorvaneBackup.app" ||
                CoreRes::getBranding() != L"MORVANEONLINE")
                ++foreign;
            ++lookups;
        }
    });
    // The name belongs to a line other than the current one, so each lookup has to go beyond it
    // while the other thread keeps reading.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(str(qxAPP_GetAppInfo(L"Lock_Vane_Manager.app")),
                  L"<appInfo branding=\"LOCKVANEMORVANE\" alias=\"MANAGER\" />\n");
    done = true;
    translator.join();
    // Shows that the other thread did look at least once; otherwise a count of zero foreign values
    // would prove nothing.
    EXPECT_GT(lookups.load(), 0);
    EXPECT_EQ(foreign.load(), 0);
}

namespace {

// Takes the place of the system's proxy lookup. It answers the same list for every address and no
// proxy for a script, so the result does not depend on the machine.
class FixedProxies : public qx::platform::ProxyResolver {
  public:
    explicit FixedProxies(std::vector<std::string> urls) : urls_(std::move(urls)) {}
    std::vector<std::string> proxiesFor(const std::string&) override { return urls_; }
    std::vector<std::string> proxiesFromScript(const std::string&, const std::string&) override { return {}; }

  private:
    std::vector<std::string> urls_;
};

// The document expected from the proxy query. Nothing is escaped, so the values passed in must not
// contain XML special characters.
std::wstring proxyElement(const std::string& host, int port, const std::string& user, const std::string& password)
{
    return qx::tools::widen("<proxy>\n    <host>" + host + "</host>\n    <port>" + std::to_string(port) +
                            "</port>\n    <user>" + user + "</user>\n    <password>" + password +
                            "</password>\n</proxy>\n");
}

} // namespace

TEST_F(AppServices, ProxySettingsAreReadAndReplacedInMemory)
{
    // These settings are shared by the whole process. The loop uses only EXPECT checks, which do
    // not leave the case, so the restoring call at the end is reached after a failed comparison
    // too.
    const qx::tools::InitCurl::Settings before = qx::tools::InitCurl::getInstance()->getSettings();
    struct Case {
        const char* name;
        bool system;
        const wchar_t* host;
        int port;
        const wchar_t* user;
        const wchar_t* password;
        std::vector<std::string> systemProxies;
        // Whether the proxy must be in use afterwards. The field below it is the document of the
        // stored settings, which may hold values although the proxy is off.
        bool on;
        std::wstring stored;
    };
    const std::vector<Case> cases = {
        {"given", false, L"proxy.lan", 3128, L"ann", L"s3cr\u00e9t", {}, true, proxyElement("proxy.lan", 3128, "ann", "s3cr\xc3\xa9t")},
        {"port 0", false, L"proxy.lan", 0, L"ann", L"pw", {}, false, proxyElement("proxy.lan", 0, "ann", "pw")},
        {"null host", false, nullptr, 8080, nullptr, nullptr, {}, false, proxyElement("", 8080, "", "")},
        {"system absent", true, L"ignored", 1, L"ignored", L"ignored", {}, false, proxyElement("", 0, "", "")},
        {"system present", true, L"ignored", 1, nullptr, nullptr, {"http://bob:pw@sys.proxy:8081"}, true,
         proxyElement("sys.proxy", 8081, "bob", "pw")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Replaces the resolver for this round only, with the round's own list.
        qx::platform::Env::Scoped<qx::platform::ProxyResolver> resolver(
            std::make_shared<FixedProxies>(c.systemProxies));
        EXPECT_EQ(str(qxAPP_SetProxySetting(c.system, c.host, c.port, c.user, c.password)), L"");
        EXPECT_EQ(qx::tools::InitCurl::getInstance()->getSettings().proxyOn, c.on);
        // False reads the stored settings, true asks the system. In the first round they differ:
        // the stored host is proxy.lan while the system has none.
        EXPECT_EQ(str(qxAPP_GetProxySetting(false)), c.stored);
        EXPECT_EQ(str(qxAPP_GetProxySetting(true)),
                  c.systemProxies.empty() ? proxyElement("", 0, "", "") : proxyElement("sys.proxy", 8081, "bob", "pw"));
    }
    qx::tools::InitCurl::getInstance()->setSettings(before);
}

TEST_F(AppServices, SecretsStayOutOfTheTrace)
{
    // Must exist before the first call, so that the set-up with its arguments is captured as well.
    qx::test::TraceCapture trace;
    const char* argv[] = {"/opt/App.app/Contents/MacOS/App", "--token=argv-secret-1", nullptr};
    // The count of 2 matters: it hands over the argument that carries the secret.
    qxAPP_Setup((scratch / "data").wstring().c_str(), L"App.app", 2, const_cast<char**>(argv), L"MORVANEONLINE");
    const qx::tools::InitCurl::Settings before = qx::tools::InitCurl::getInstance()->getSettings();
    qxAPP_SetProxySetting(false, L"proxy.lan", 3128, L"ann", L"proxy-secret-2");
    qx::tools::InitCurl::getInstance()->setSettings(before);
    // Joins the cells of slots 0 to 3 into one text, so a secret is found in whichever of them it
    // was written.
    std::string all;
    for (std::size_t slot = 0; slot < 4; ++slot)
        for (const std::string& cell : trace.cells(slot))
            all += cell + "\n";
    // Checked first, because an empty trace would let the two searches below succeed without
    // showing anything.
    EXPECT_NE(all.find("qxAPP_SetProxySetting"), std::string::npos) << "the trace was written";
    EXPECT_EQ(all.find("argv-secret-1"), std::string::npos);
    EXPECT_EQ(all.find("proxy-secret-2"), std::string::npos);
}

namespace {

// Copies the sleep program to the given path, so the running process has an executable inside the
// bundle folder. Answers -1 when it cannot be started. The caller has to kill and reap the child;
// if it does not, the child ends by itself after 60 seconds.
pid_t spawnSleeper(const fs::path& executable)
{
    fs::create_directories(executable.parent_path());
    fs::copy_file("/bin/sleep", executable, fs::copy_options::overwrite_existing);
    const std::string program = executable.string();
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>("60"), nullptr};
    pid_t pid = -1;
    return ::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) == 0 ? pid : -1;
}

} // namespace

TEST_F(AppServices, IsProcessRunningCountsOtherProcessesByTheirBundle)
{
    // Also the baseline: the bundle name must not be running before the child is started.
    const std::wstring none = L"<process name=\"QxAppProbe.app\" running=\"false\" count=\"0\" />\n";
    EXPECT_EQ(str(qxAPP_IsProcessRunning(L"QxAppProbe.app")), none);
    const pid_t child = spawnSleeper(scratch / "QxAppProbe.app/Contents/MacOS/QxAppProbe");
    ASSERT_GT(child, 0);
    std::wstring answer;
    // The new process may not be visible at once, so the query is repeated up to 500 times at 10
    // ms, about 5 seconds. After that the last answer is compared and the test fails with it.
    for (int i = 0; i < 500; ++i) {
        answer = str(qxAPP_IsProcessRunning(L"QxAppProbe.app"));
        if (answer != none)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(answer, L"<process name=\"QxAppProbe.app\" running=\"true\" count=\"1\" />\n");
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // The child has been reaped by now. A process that was only killed stays in the process table
    // as a zombie until its parent waits for it.
    EXPECT_EQ(str(qxAPP_IsProcessRunning(L"QxAppProbe.app")), none);
    EXPECT_EQ(qxAPP_IsErrorSet(), 0);
}

TEST_F(AppServices, IsManagerInstalledLooksAtTheConfiguredPlace)
{
    // Moves the home folder into the scratch folder, so a manager installed for the real user has
    // no effect.
    ScopedEnv home("HOME", (scratch / "home").c_str());
    EXPECT_EQ(str(qxAPP_IsManagerInstalled()), L"<manager installed=\"false\" />\n");
    // An empty folder with the manager's name is enough to count as installed.
    fs::create_directories(scratch / "home/Applications/Morvane/Morvane_Backup_Manager.app");
    EXPECT_EQ(str(qxAPP_IsManagerInstalled()), L"<manager installed=\"true\" />\n");
    // The place depends on the product line: with another one in force, the folder just made no
    // longer counts.
    ScopedMetaTag other{L"BRANDING", L"BRELLON"};
    EXPECT_EQ(str(qxAPP_IsManagerInstalled()), L"<manager installed=\"false\" />\n");
}

TEST_F(AppServices, LoginItemFunctionsAnswerABooleanAndLeaveTheChannelAlone)
{
    // Sends the login items into the scratch folder, so the user's own autostart entries are not
    // touched.
    ScopedEnv config("XDG_CONFIG_HOME", (scratch / "config").c_str());
    const fs::path app = scratch / "Apps/Backup Manager.app";
    // The bundle has to exist: further down, the same call for Missing.app is refused.
    fs::create_directories(app / "Contents/MacOS");
    // Set before the calls to show both sides: a pending error does not make these functions
    // refuse, and neither their successes nor their failures change it.
    ErrorChannel::application().set(L"1", L"ERROR", L"pending");
    const std::wstring pending = ErrorChannel::application().text();

    EXPECT_TRUE(qxAPP_CreateDesktopLoginItem(app.wstring().c_str()));
    // An index of 0 or more means the item is registered, -1 that it is not.
    EXPECT_GE(qx::tools::ServiceManager::getAppLoginItemIndex(app.wstring()), 0);
    EXPECT_TRUE(fs::is_directory(scratch / "config/autostart"));
    EXPECT_TRUE(qxAPP_RemoveDesktopLoginItem(app.wstring().c_str()));
    EXPECT_EQ(qx::tools::ServiceManager::getAppLoginItemIndex(app.wstring()), -1);
    EXPECT_FALSE(qxAPP_RemoveDesktopLoginItem(app.wstring().c_str())) << "no item left";
    EXPECT_FALSE(qxAPP_CreateDesktopLoginItem((scratch / "Apps/Missing.app").wstring().c_str()));
    EXPECT_FALSE(qxAPP_CreateDesktopLoginItem(nullptr));
    EXPECT_EQ(ErrorChannel::application().text(), pending);
}

TEST_F(AppServices, ARefusedRemovalIsReportedOnTheChannel)
{
    ScopedEnv home("HOME", (scratch / "home").c_str());
    // Makes the home folder itself the install folder, so the removal would have to delete all of
    // it and must be refused. HOME points into the scratch folder, which keeps the user's files
    // out of reach in any case.
    ScopedMetaTag folder{L"MANAGER_INSTALL_PATH_MAC_MORVANEONLINE", L"$HOME"};
    EXPECT_EQ(str(qxAPP_XstallSoftware(L"MANAGER", false)), errorDocument(L"FATAL", L"[qxAPP_XstallSoftware] Error"));
}

// ---- Update check and download against the loopback update service -------

TEST_F(AppServices, UpdateChecksAndDownloadsReportTheirErrors)
{
    // Without set-up there is no update manager: nothing is queued.
    EXPECT_EQ(str(qxAPP_CheckForUpdate(L"1", L"1.0", L"V", L"P", 0, 0, L"", L"", L"MANUALUPDATE", false)), L"");

    OnlineTestInstallation installation;
    HttpsTestService service{installation.serverCertificate()};
    // Directs the update requests to the service on this machine, at the port it was given.
    ScopedMetaTag host{L"UPDATE_SERVICE_HOST", qx::tools::widen("127.0.0.1:" + std::to_string(service.port()))};
    // Switches the service's answer between a failure and a proposal while it is running. It is
    // atomic because the handler may run on a thread other than the test's.
    std::atomic<int> status{500};
    const std::string missing = service.baseUrl() + "files/Missing.zip";
    // Registers the same answer for both aliases, so the case does not depend on which of them the
    // check uses.
    for (const char* path : {"/logiciel/update/v18/manager/", "/logiciel/update/v18/desktop/"})
        service.handle(path, [&](const HttpRequest&) {
            if (status == 200)
                return HttpResponse::ok("<response><update><urlUpdate>" + missing +
                                        "</urlUpdate></update></response>");
            return HttpResponse::withStatus(status, "<html>down</html>");
        });

    Heard heard;
    qxAPP_Setup((scratch / "data").wstring().c_str(), L"App.app", 0, nullptr, L"MORVANEONLINE");
    qxAPP_SetEventCallBack(&Heard::callback, &heard);
    // No address for a download is known yet, so the error is reported at once on the channel and
    // not as an event.
    EXPECT_EQ(str(qxAPP_StartUpdateDownload((scratch / "dl").wstring().c_str())),
              errorDocument(L"FATAL", L"Can't download update: "))
        << "no check has been answered";
    // The error from the refused download would otherwise make the next check refuse as well.
    qxAPP_ClearLastError();

    // The service fails: the manual check says so.
    EXPECT_EQ(str(qxAPP_CheckForUpdate(L"7", L"1.0", L"V", L"P", 0, 0, L"en", L"", L"MANUALUPDATE", false)), L"");
    EXPECT_NE(heard.waitFor(L"error"), L"");
    // The failed check was sent once and not repeated, so the first request is the one to look at.
    ASSERT_EQ(service.requests().size(), 1u);
    const HttpRequest request = service.requests().front();
    // The serial sent is the system disk's id, converted to the narrow text of a request
    // parameter.
    EXPECT_EQ(request.parameter("serial"), qx::tools::narrow(qx::tools::FileSystemTools::getSystemDiskId()));
    EXPECT_EQ(request.parameter("product"), "7");
    EXPECT_EQ(FrameworkApplication::getInstance()->getUpdateManager()->getMode(), qx::update::UpdateManager::MANUALUPDATE);

    // The mode words are compared exactly.
    status = 200;
    // A word that is not recognised is no error: the call answers an empty text as usual and the
    // mode becomes FIRSTINSTALL.
    EXPECT_EQ(str(qxAPP_CheckForUpdate(L"7", L"1.0", L"V", L"P", 0, 0, L"en", L"", L"manager", false)), L"");
    EXPECT_EQ(FrameworkApplication::getInstance()->getUpdateManager()->getMode(), qx::update::UpdateManager::FIRSTINSTALL);

    // It proposes a version whose archive is missing: the download fails.
    ASSERT_NE(heard.waitFor(L"update_proposedownload"), L"") << [&] {
        // This text is put together only when the assertion fails. waitFor() has released the
        // mutex by then, so it can be locked again here.
        std::lock_guard<std::mutex> lock(heard.mutex);
        std::string all = std::to_string(service.requests().size()) + " requests\n";
        for (const auto& r : service.requests())
            all += r.target + "\n";
        for (const std::wstring& e : heard.events)
            all += qx::tools::narrow(e);
        return all;
    }();
    // The same call that failed earlier now answers an empty text, because the check supplied an
    // address. That the archive is missing shows only later, as an event.
    EXPECT_EQ(str(qxAPP_StartUpdateDownload((scratch / "dl").wstring().c_str())), L"");
    EXPECT_NE(heard.waitFor(L"update_download_error"), L"");
    // The download has already failed by now, and stopping it then is not an error.
    EXPECT_EQ(str(qxAPP_StopDownload()), L"");
    // Done here and not left to the fixture: heard and the service are local to this case and must
    // still exist while the application shuts down.
    EXPECT_EQ(str(qxAPP_TearDown()), L"");
}
